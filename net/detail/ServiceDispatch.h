#pragma once

#include <flatbuffers/flatbuffers.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

#include "core/Signal.h"
#include "protocol/ProtocolException.h"
#include "protocol/ServerMessage.h"
#include "protocol/detail/UnionTag.h"

namespace ql::detail {

// What the dispatcher knows of one content service: how to open its
// payload, and the raise function of every member by tag (null for tags
// without a member). Each service's table is defined in a source file of
// its own (net/dispatch/), which alone includes that service's generated
// header and instantiates its members' signals, so the hundreds of signal
// types build in parallel and no file parses every schema.

using PayloadOwner = std::shared_ptr<const uint64_t[]>;
using RaiseFn = void (*)(const std::optional<std::string_view>& id, const PayloadOwner& owner,
                         const void* table);

struct OpenedPayload {
    const void* Root = nullptr;
    const void* Content = nullptr;
    const flatbuffers::String* RoomId = nullptr;
    uint8_t ContentType = 0;
};

struct ServiceDispatch {
    std::array<RaiseFn, 256> Members{};
    std::array<const std::type_info*, 256> Tables{};
    const char* (*MemberName)(uint8_t) = nullptr;
    OpenedPayload (*Open)(const uint8_t* data, size_t size) = nullptr;
};

// The one piece of code per member table.
template <class T>
void RaiseServerMessage(const std::optional<std::string_view>& id, const PayloadOwner& owner,
                        const void* table) {
    using Payload = ServerMessage<T>;
    if (!Signal<Payload>::HasListeners())
        return;
    Signal<Payload>::Dispatch(Payload{id, TableView<T>(owner, table)});
}

template <class Root>
const Root* VerifyPayload(const uint8_t* data, size_t size, const char* what) {
    flatbuffers::Verifier verifier(data, size);
    if (size < sizeof(flatbuffers::uoffset_t) || !verifier.VerifyBuffer<Root>(nullptr)) {
        throw ProtocolException(std::string(what) + " is not a valid buffer (" + std::to_string(size) +
                                " bytes).");
    }
    return flatbuffers::GetRoot<Root>(data);
}

template <class Content>
OpenedPayload OpenContent(const uint8_t* data, size_t size, const char* what) {
    const auto* content = VerifyPayload<Content>(data, size, what);
    OpenedPayload opened;
    opened.Root = content;
    opened.Content = content->content();
    opened.ContentType = static_cast<uint8_t>(content->content_type());
    if constexpr (requires { content->room_id(); }) {
        opened.RoomId = content->room_id();
    }
    return opened;
}

template <class Union>
const char* MemberNameOf(uint8_t tag) {
    return EnumNameAnyServerContent(static_cast<Union>(tag));
}

template <class Union, template <class> class Traits, class... T>
constexpr ServiceDispatch ServiceOf(OpenedPayload (*open)(const uint8_t*, size_t)) {
    ServiceDispatch service;
    ((service.Members[UnionTagOf<Traits, T>()] = &RaiseServerMessage<T>,
      service.Tables[UnionTagOf<Traits, T>()] = &typeid(T)),
     ...);
    service.MemberName = &MemberNameOf<Union>;
    service.Open = open;
    return service;
}

extern const ServiceDispatch kUserDispatch;
extern const ServiceDispatch kSystemDispatch;
extern const ServiceDispatch kFeedDispatch;
extern const ServiceDispatch kInboxDispatch;
extern const ServiceDispatch kNotificationDispatch;
extern const ServiceDispatch kIsoRoomDispatch;
extern const ServiceDispatch kRoomDispatch;
extern const ServiceDispatch kShopDispatch;
extern const ServiceDispatch kCrewDispatch;
extern const ServiceDispatch kEventDispatch;
extern const ServiceDispatch kWorldDispatch;

}  // namespace ql::detail
