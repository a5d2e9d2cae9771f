#pragma once

#include <string>

namespace ql {

// URI helpers. Pure functions.
class UriExtensions {
public:
    // The URI with query appended to its query ("&" between the two when it
    // has one), before any fragment.
    static std::string AddQuery(const std::string& uri, const std::string& query) {
        const size_t hash = uri.find('#');
        std::string base = uri.substr(0, hash);
        const std::string fragment = hash == std::string::npos ? std::string() : uri.substr(hash);
        const size_t question = base.find('?');
        if (question == std::string::npos) {
            base += "?" + query;
        } else if (question + 1 == base.size()) {
            base += query;
        } else {
            base += "&" + query;
        }
        return base + fragment;
    }
};

}  // namespace ql
