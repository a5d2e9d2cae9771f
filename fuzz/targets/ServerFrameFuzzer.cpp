// A server frame as the session reads it: gunzip under its cap, the
// envelope's verification, the service's content (OpenServerContent), the
// session-metadata snapshot, the error classification and the asset-version
// choice. The first byte picks the road: gzip or already inflated.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/Exceptions.h"
#include "protocol/AssetVersions.h"
#include "protocol/Asset_generated.h"
#include "protocol/Crew_generated.h"
#include "protocol/ErrorResponseKind.h"
#include "protocol/Events_generated.h"
#include "protocol/Feed_generated.h"
#include "protocol/Gzip.h"
#include "protocol/Inbox_generated.h"
#include "protocol/Networking_generated.h"
#include "protocol/Notification_generated.h"
#include "protocol/OpenServerContent.h"
#include "protocol/Room_generated.h"
#include "protocol/ServerFrame.h"
#include "protocol/SessionSnapshot.h"
#include "protocol/Shop_generated.h"
#include "protocol/System_generated.h"
#include "protocol/User_generated.h"
#include "protocol/World_generated.h"

namespace {

namespace socket = fbs::networking::socket;
using ql::OpenServerContent;
using ql::ServerFrame;

// Small enough that the fuzzer meets it often, as a bomb would.
constexpr size_t kCap = 1 << 20;

// Inventory and User are dereferenced without a test, so this relies on Parse throwing rather than
// handing back a snapshot with either one null. What the tables themselves may leave out, the
// clothing list, the local user and the name, is tested first.
void ReadSnapshot(const socket::system::SessionMetadataEvent& event) {
    const auto snapshot = ql::SessionSnapshot::Parse(event);
    if (const auto* clothing = snapshot.Inventory->clothing())
        for (const auto* item : *clothing)
            (void)item->owned_amount();
    if (const auto* user = snapshot.User->local_user())
        if (user->username() != nullptr)
            (void)user->username()->size();
}

// The values read are thrown away: the test is that reading them neither crashes nor throws
// anything but a ql::base::Exception, which both calls below catch.
void ReadContent(const ServerFrame& frame) {
    (void)frame.Id();
    (void)frame.Sequence();
    switch (frame.Type()) {
        case socket::ServerServiceType::Error: {
            // One payload is classified under both values of the flag, so a single input covers
            // both answers.
            const auto error = frame.OpenPayload<fbs::networking::ErrorResponse>("Error");
            (void)ql::ClassifyErrorResponse(*error.Root(), false);
            (void)ql::ClassifyErrorResponse(*error.Root(), true);
            return;
        }
        case socket::ServerServiceType::System: {
            const auto content = OpenServerContent<socket::system::ServerContent>(frame, "System");
            // The union accessor gives null when the content holds another event type, so only a
            // metadata event goes on to the snapshot.
            if (const auto* event = content->content_as_SessionMetadataEvent())
                ReadSnapshot(*event);
            return;
        }
        case socket::ServerServiceType::User:
            (void)OpenServerContent<socket::user::ServerContent>(frame, "User");
            return;
        case socket::ServerServiceType::Feed:
            (void)OpenServerContent<socket::feed::ServerContent>(frame, "Feed");
            return;
        case socket::ServerServiceType::Inbox:
            (void)OpenServerContent<socket::inbox::ServerContent>(frame, "Inbox");
            return;
        case socket::ServerServiceType::Notification:
            (void)OpenServerContent<socket::notification::ServerContent>(frame, "Notification");
            return;
        // IsRoomEvent is asked only once the content has opened; a payload that is refused throws
        // past it.
        case socket::ServerServiceType::IsoRoom:
            (void)OpenServerContent<socket::room::iso::ServerContent>(frame, "IsoRoom");
            (void)frame.IsRoomEvent();
            return;
        case socket::ServerServiceType::Room:
            (void)OpenServerContent<socket::room::ServerContent>(frame, "Room");
            (void)frame.IsRoomEvent();
            return;
        case socket::ServerServiceType::Shop:
            (void)OpenServerContent<socket::shop::ServerContent>(frame, "Shop");
            return;
        case socket::ServerServiceType::Crew:
            (void)OpenServerContent<socket::crew::ServerContent>(frame, "Crew");
            return;
        case socket::ServerServiceType::Event:
            (void)OpenServerContent<socket::events::ServerContent>(frame, "Event");
            return;
        case socket::ServerServiceType::World:
            (void)OpenServerContent<socket::world::ServerContent>(frame, "World");
            return;
        // The type is a number out of the input, so it may also be one that no case names. Such a
        // frame is only asked for its handling and its payload stays unopened.
        default:
            (void)frame.Handling();
            return;
    }
}

// The same bytes as an asset's version list, the way descriptors carry it.
void ChooseVersion(std::span<const uint8_t> bytes) {
    // Buffers are read at an aligned address, as the readers copy them.
    std::vector<uint64_t> storage(bytes.size() / 8 + 1);
    // One word more than size / 8 always holds the copy: 17 bytes get 3 words, or 24 bytes, and an
    // empty input still gets one word.
    auto* aligned = reinterpret_cast<uint8_t*>(storage.data());
    std::copy(bytes.begin(), bytes.end(), aligned);
    // The verifier is given the true length, not the rounded storage, so an offset into the zero
    // padding counts as out of bounds.
    flatbuffers::Verifier verifier(aligned, bytes.size());
    // Null means no file identifier is asked for. This test must come before GetRoot, which
    // follows the offsets without checking them.
    if (!verifier.VerifyBuffer<fbs::asset::AssetInfo>(nullptr))
        return;
    const auto* info = flatbuffers::GetRoot<fbs::asset::AssetInfo>(aligned);
    for (int minimum : {ql::AssetVersions::ClothingMinimumFormat, ql::AssetVersions::CharacterMinimumFormat})
        (void)ql::AssetVersions::Choose(info, minimum);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without this test data[0] would be read from an empty input and size - 1 would wrap round to
    // a huge length.
    if (size == 0)
        return 0;
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    // Only the lowest bit counts: 0 and 2 take the inflated road, 1 and 3 the gzip road.
    if ((data[0] & 1) == 0) {
        // Stands outside the try on purpose of the check: choosing a version has no exception it
        // may throw, so one that escapes ends the run.
        ChooseVersion(bytes);
        try {
            ReadContent(ServerFrame::FromInflated(std::vector<uint8_t>(bytes.begin(), bytes.end())));
        } catch (const ql::base::Exception&) {
        }
        return 0;
    }
    // The connection's inflater and the one-shot gunzip must agree, and a
    // failed message must leave the inflater ready for the next.
    static ql::GzipInflater inflater(kCap);
    // An empty optional stands for a refusal. Two refusals compare equal, a refusal and a result
    // do not, and two results compare byte by byte.
    std::optional<std::vector<uint8_t>> once;
    std::optional<std::vector<uint8_t>> kept;
    try {
        once = ql::Gzip::Decompress(bytes, kCap);
    } catch (const ql::base::Exception&) {
    }
    try {
        const auto inflated = inflater.Inflate(bytes);
        // Filled only after Inflate has returned, so a throw leaves kept empty.
        kept.emplace(inflated.begin(), inflated.end());
    } catch (const ql::base::Exception&) {
    }
    // Checking the size of once is enough, since kept is equal to it by then. Exactly 1048576
    // bytes still fit.
    if (once != kept || (once && once->size() > kCap))
        __builtin_trap();
    try {
        // The same inflater runs again straight after the comparison, perhaps after a failure. As
        // it is static it also carries over from earlier inputs, so a trap may depend on what ran
        // before.
        ReadContent(ServerFrame::Read(inflater, bytes));
    } catch (const ql::base::Exception&) {
    }
    return 0;
}
