/*
 * Reads the tables that room answers and room events depend on, and settles what happens when one
 * is absent. Both paths rest on RequirePresent: the answer readers let its exception travel on to
 * their caller, while the event readers go through PresentOrDropped, which turns it into a warning
 * and a null pointer. The references, pointers and views handed out point into the received
 * buffer, so they hold only while that buffer lives.
 */
#include "protocol/rooms/RoomAnswers.h"

#include <string>

#include "core/Log.h"
#include "protocol/ProtocolException.h"
#include "protocol/RequirePresent.h"

namespace ql::rooms {

namespace {

// Catches ProtocolException alone, so another kind of exception still reaches the caller. Callers
// must test the result for null.
template <class T>
const T* PresentOrDropped(const T* value, const char* event, const char* field) {
    try {
        return &RequirePresent(value, event, field);
    } catch (const ProtocolException& e) {
        Log::Warning(std::string("Dropped a room event: ") + e.Message());
        return nullptr;
    }
}

}  // namespace

const fbs::room::RoomProfile& RoomAnswers::Profile(const room_fbs::GetRoomProfileResponse& answer) {
    return RequirePresent(answer.profile(), "GetRoomProfileResponse", "Profile");
}

const fbs::room::RoomProfile& RoomAnswers::Profile(const room_fbs::UpdateRoomProfileResponse& answer) {
    return RequirePresent(answer.profile(), "UpdateRoomProfileResponse", "Profile");
}

const fbs::user::Wallet& RoomAnswers::Wallet(const room_fbs::BoostRoomResponse& answer) {
    return RequirePresent(answer.wallet(), "BoostRoomResponse", "Wallet");
}

const fbs::room::TipJar& RoomAnswers::TipJar(const room_fbs::tip_jar::GetTipJarResponse& answer) {
    return RequirePresent(answer.tip_jar(), "GetTipJarResponse", "TipJar");
}

std::optional<std::string_view> RoomAnswers::NextPage(const room_fbs::GetDirectorySectionResponse& answer) {
    // Only an absent id gives nullopt; one that is present but empty comes back as an engaged,
    // empty view.
    const auto* next = answer.next_page_id();
    return next ? std::optional<std::string_view>(next->string_view()) : std::nullopt;
}

const fbs::room::RoomAddress* RoomEvents::Read(const room_fbs::ChangeRoomEvent& event) {
    return PresentOrDropped(event.address(), "ChangeRoomEvent", "Address");
}

const fbs::avatar::Avatar* RoomEvents::Read(const room_fbs::AvatarJoinedEvent& event) {
    return PresentOrDropped(event.avatar(), "AvatarJoinedEvent", "Avatar");
}

const fbs::item::CurrencyCost* RoomEvents::Read(const room_fbs::tip_jar::TipJarOwnerUpdateEvent& event) {
    return PresentOrDropped(event.gold_earned(), "TipJarOwnerUpdateEvent", "GoldEarned");
}

std::string_view RoomEvents::EmoteTarget(const room_fbs::AvatarEmoteEvent& event) {
    const auto* target = event.target_avatar_id();
    // Without the size test a present but empty target would win over the client id.
    if (target != nullptr && target->size() > 0)
        return target->string_view();
    const auto* client = event.client_id();
    return client ? client->string_view() : std::string_view();
}

}  // namespace ql::rooms
