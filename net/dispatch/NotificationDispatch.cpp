/*
 * Joins the notification envelope, its union and ten event types into one constant, with Open as
 * the way in for raw bytes.
 */
#include "net/detail/ServiceDispatch.h"
#include "protocol/Notification_generated.h"

namespace ql::detail {

namespace notification = fbs::networking::socket::notification;

namespace {

OpenedPayload Open(const uint8_t* data, size_t size) {
    return OpenContent<notification::ServerContent>(data, size, "A notification message");
}

}  // namespace

// Each entry is an event, with no responses; NewMessageEvent and TradeUpdateEvent are different
// types from the V2 events in the inbox list.
constinit const ServiceDispatch kNotificationDispatch =
    ServiceOf<notification::AnyServerContent, notification::AnyServerContentTraits,
              notification::LocationChangeEvent, notification::NewMessageEvent,
              notification::PushTokenPopupEvent, notification::ReceivedKarmaEvent,
              notification::TradeUpdateEvent, notification::LevelUpEvent, notification::StartedPartyEvent,
              notification::InventoryChangeEventV2, notification::SpamDetectedEventV2,
              notification::MarketplaceItemSoldEvent>(&Open);

}  // namespace ql::detail
