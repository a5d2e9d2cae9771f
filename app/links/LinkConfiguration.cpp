/*
 * Keeps one process-wide configuration that Current hands out by reference, so a later SetCurrent
 * also changes what earlier callers of Current see through theirs.
 */
#include "app/links/LinkConfiguration.h"

#include <algorithm>
#include <utility>

namespace ql {

namespace {

LinkConfiguration& Stored() {
    static LinkConfiguration configuration;
    return configuration;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

const LinkConfiguration& LinkConfiguration::Current() {
    return Stored();
}

void LinkConfiguration::SetCurrent(LinkConfiguration configuration) {
    Stored() = std::move(configuration);
}

bool LinkConfiguration::IsProductHost(const std::string& host) const {
    return std::any_of(ProductHosts.begin(), ProductHosts.end(), [&host](const std::string& product) {
        // Equal sizes are required first because std::equal reads as many characters of host as
        // product has.
        return product.size() == host.size() &&
               std::equal(product.begin(), product.end(), host.begin(),
                          [](char a, char b) { return Lower(a) == Lower(b); });
    });
}

}  // namespace ql
