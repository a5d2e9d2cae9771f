// The session-metadata event assembled from fixture buffers.
#include "tests/support/MainServer.h"

#include <flatbuffers/flatbuffers.h>
#include <flatbuffers/reflection.h>
#include <flatbuffers/util.h>

#include <stdexcept>
#include <string>

#include "protocol/Models_generated.h"
#include "protocol/System_generated.h"

namespace ql::test {

namespace system = fbs::networking::socket::system;

namespace {

// Builds a finished buffer whose root table has no field set, so a reader gets the schema's
// default for a scalar and null for a string, vector or table. The bytes are copied out because
// the builder frees its own on return.
template <class TBuilder>
std::vector<std::uint8_t> EmptyRoot() {
    flatbuffers::FlatBufferBuilder builder;
    TBuilder table(builder);
    builder.Finish(table.Finish());
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

// The returned reference points into the static string, so the bytes stay loaded for the rest of
// the process. A throw while loading leaves the static unset, and the next call tries the file
// again.
const reflection::Schema& ModelsSchema() {
    static const std::string bytes = [] {
        std::string loaded;
        const std::string path = std::string(QL_PROTOCOL_REFLECTION_DIR) + "/Models.bfbs";
        if (!flatbuffers::LoadFile(path.c_str(), true, &loaded))
            throw std::runtime_error("cannot read " + path);
        return loaded;
    }();
    return *reflection::GetSchema(bytes.data());
}

}  // namespace

// An empty part is replaced by an empty root table; inbox, feed and room are always empty. Six
// parts go in as nested byte vectors, while the inventory is a real table of the event and has to
// be rebuilt in this builder.
std::vector<std::uint8_t> MainServer::SessionMetadataContent(const SessionParts& parts) {
    const auto user = parts.user.empty() ? EmptyRoot<fbs::user::UserSessionMetadataBuilder>() : parts.user;
    const auto event = parts.event.empty() ? EmptyRoot<fbs::events::EventSessionMetadataBuilder>() : parts.event;
    const auto inventory = parts.inventory.empty() ? EmptyRoot<fbs::user::InventoryBuilder>() : parts.inventory;
    const auto inbox = EmptyRoot<fbs::inbox::InboxSessionMetadataBuilder>();
    const auto crew = parts.crew.empty() ? EmptyRoot<fbs::crew::CrewSessionMetadataBuilder>() : parts.crew;
    const auto feed = EmptyRoot<fbs::feed::FeedSessionMetadataBuilder>();
    const auto room = EmptyRoot<fbs::room::RoomSessionMetadataBuilder>();

    flatbuffers::FlatBufferBuilder builder;
    // Nested buffers are read in place, so each starts at an address fit
    // for its widest scalar.
    const auto nested = [&](const std::vector<std::uint8_t>& bytes) {
        // Must come right before CreateVector: it pads for exactly this many bytes, and anything
        // written in between would shift them.
        builder.ForceVectorAlignment(bytes.size(), sizeof(std::uint8_t), alignof(flatbuffers::largest_scalar_t));
        return builder.CreateVector(bytes);
    };
    // FlatBuffers cannot start a vector or table inside an unfinished table, so each child is
    // written before the event that refers to it.
    const auto userOffset = nested(user);
    const auto inboxOffset = nested(inbox);
    const auto crewOffset = nested(crew);
    const auto feedOffset = nested(feed);
    const auto eventOffset = nested(event);
    const auto roomOffset = nested(room);
    const auto& schema = ModelsSchema();
    const auto* object = schema.objects()->LookupByKey("fbs.user.Inventory");
    if (!object)
        throw std::runtime_error("fbs.user.Inventory is not in the reflection schema");
    // Offsets are relative to their own buffer, so the inventory's bytes cannot simply be pointed
    // at. CopyTable walks the fields the schema lists and writes them anew; its offset is untyped
    // and is wrapped again below.
    const auto copied = flatbuffers::CopyTable(builder, schema, *object,
                                               *flatbuffers::GetAnyRoot(inventory.data()));
    const auto metadata = system::CreateSessionMetadataEvent(
        builder, userOffset, inboxOffset, crewOffset, flatbuffers::Offset<fbs::user::Inventory>(copied.o),
        feedOffset, eventOffset, roomOffset);
    // Union() drops the type of the offset, so the tag passed beside it must name the same table.
    builder.Finish(
        system::CreateServerContent(builder, system::AnyServerContent::SessionMetadataEvent, metadata.Union()));
    return {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()};
}

}  // namespace ql::test
