#pragma once

#include <string>
#include <utility>

#include "platform/analytics/AnalyticsEvent.h"

namespace ql {

// A link opened the app or was handed to it. Url is the link without its
// query; LinkType its route ("inbox"), "unknown" when it was no app link.
class OpenedDeepLink final : public AnalyticsEvent {
public:
    OpenedDeepLink(std::string url, std::string linkType)
        : Url(std::move(url)), LinkType(std::move(linkType)) {}

    std::string Name() const override { return "OpenedDeepLink"; }
    Parameters GetParameters() const override { return {{"url", Url}, {"link_type", LinkType}}; }

    const std::string Url;
    const std::string LinkType;
};

}  // namespace ql
