/*
 * Tries a link first as it stands and then in rewritten form, and passes the parsed result to
 * DeepLinkProcessor. Failure leaves Process as an exception, which TryProcess turns into false.
 */
#include "app/links/InternalLinkProcessor.h"

#include "app/links/DeepLinkParser.h"
#include "app/links/DeepLinkProcessor.h"
#include "app/links/LegacyLinkRewriter.h"
#include "app/links/UnsupportedLinkException.h"
#include "core/Log.h"

namespace ql {

std::optional<DeepLink> InternalLinkProcessor::ParseLink(const std::string& link) {
    if (auto parsed = DeepLinkParser::Parse(link))
        return parsed;
    const auto rewritten = LegacyLinkRewriter::Rewrite(link);
    if (!rewritten)
        return std::nullopt;
    Log::Warning("Rewriting legacy link " + link + " to " + *rewritten);
    // The rewritten text gets one parse and no second rewrite, so this can still give nothing.
    return DeepLinkParser::Parse(*rewritten);
}

void InternalLinkProcessor::Process(const std::string& link) {
    const auto parsed = ParseLink(link);
    if (!parsed || !DeepLinkProcessor::Process(*parsed))
        throw UnsupportedLinkException(link);
}

bool InternalLinkProcessor::TryProcess(const std::string& link) {
    try {
        Process(link);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace ql
