#pragma once

#include <optional>
#include <span>
#include <string>

#include "platform/analytics/AnalyticsEvent.h"

namespace ql {

class ContainerItem;
class GameItem;
class UserManager;

// A gift container was opened for its recipient. Every field is taken when
// the event is made: the recipient's name only when the user cache already
// holds the recipient (nothing is fetched for it).
class GiftSent final : public AnalyticsEvent {
public:
    static constexpr const char* EventName = "Gift_Sent";

    GiftSent(const ContainerItem& gift, const std::optional<std::string>& recipientId,
             std::span<const GameItem> items, UserManager* users);

    std::string Name() const override { return EventName; }
    Parameters GetParameters() const override;

private:
    std::string _giftId;
    std::string _giftName;
    std::string _recipientId;
    std::optional<std::string> _recipientName;
    std::string _content;
    std::string _rarity;
};

}  // namespace ql
