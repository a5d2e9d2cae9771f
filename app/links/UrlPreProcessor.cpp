/*
 * Takes links from the launch address, the command line and the running app through one handler,
 * which logs, routes and reports them.
 */
#include "app/links/UrlPreProcessor.h"

#include "app/links/DeepLinkParser.h"
#include "app/links/DeepLinkProcessor.h"
#include "core/Log.h"
#include "platform/analytics/AnalyticsManager.h"
#include "platform/analytics/OpenedDeepLink.h"

namespace ql {

std::optional<std::string> UrlPreProcessor::CmdArgsDeepLink(const std::vector<std::string>& arguments) {
    // Comparing i + 1 with the size keeps the following argument in range and handles an empty
    // list, where size() - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == DeepLinkOptionName)
            return arguments[i + 1];
    return std::nullopt;
}

void UrlPreProcessor::ProcessStartupLinks(const std::optional<std::string>& launchAddress,
                                          const std::vector<std::string>& arguments) {
    OnDeepLinkActivated(launchAddress);
    OnDeepLinkActivated(CmdArgsDeepLink(arguments));
}

void UrlPreProcessor::OnDeepLinkActivated(const std::optional<std::string>& url) {
    if (!url || url->empty())
        return;
    // Logging and analytics get this redacted form, while parsing below needs the whole text.
    const std::string redacted = DeepLinkParser::Redact(*url);
    Log::Info("Activated deep link: " + redacted);
    const auto link = DeepLinkParser::Parse(*url);
    if (link && !link->IsAttributionLink)
        DeepLinkProcessor::Process(*link);
    // Links that do not parse are still reported, as "unknown".
    AnalyticsManager::Log(OpenedDeepLink(redacted, link ? link->Path.substr(1) : std::string("unknown")));
}

}  // namespace ql
