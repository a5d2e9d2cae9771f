#pragma once

#include <optional>
#include <string>

#include "app/links/DeepLink.h"

namespace ql {

// Links met inside the app: in labels and chat text, over furniture, in
// tip jars and quests. Links of the older scheme are rewritten first.
// Main thread.
class InternalLinkProcessor {
public:
    // The link read as an app link, or as a rewritten legacy link (with a
    // warning naming both); nothing when neither reads.
    static std::optional<DeepLink> ParseLink(const std::string& link);
    // Hands the link's command over; throws UnsupportedLinkException with
    // the link as given when nothing came of it.
    static void Process(const std::string& link);
    // Process, true when it succeeded; any failure is swallowed.
    static bool TryProcess(const std::string& link);
};

}  // namespace ql
