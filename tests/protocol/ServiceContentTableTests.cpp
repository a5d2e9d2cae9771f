// The client content tables of the six room and social services, built with
// their generated builders.
#include <gtest/gtest.h>

#include <functional>

#include "ProtocolTestSupport.h"
#include "protocol/Crew_generated.h"
#include "protocol/Events_generated.h"
#include "protocol/Feed_generated.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/Inbox_generated.h"
#include "protocol/Room_generated.h"

namespace ql {
namespace {

namespace socket = fbs::networking::socket;

// Turns a service's generated CreateClientContent into a callable that writes the content with the
// union tag NONE and a value offset of 0. The unnamed second argument only lets the compiler
// deduce the service's own tag type, so a default-constructed tag is enough.
template <class Create, class Tag>
std::function<flatbuffers::Offset<void>(flatbuffers::FlatBufferBuilder&)> WithoutValue(Create create, Tag) {
    return [create](flatbuffers::FlatBufferBuilder& b) {
        // The six creators return differently typed offsets, so the raw position is rewrapped as
        // Offset<void> to fit one std::function type.
        return flatbuffers::Offset<void>(create(b, Tag::NONE, 0).o);
    };
}

TEST(ServiceContentTableTest, OnlyFeedEventsAndCrewRefuseAContentWithoutValue) {
    struct Case {
        const char* Service;
        std::function<flatbuffers::Offset<void>(flatbuffers::FlatBufferBuilder&)> Build;
        bool Refused;
    };
    const Case cases[] = {
        {"room", WithoutValue(&socket::room::CreateClientContent, socket::room::AnyClientContent{}), false},
        {"iso room", WithoutValue(&socket::room::iso::CreateClientContent, socket::room::iso::AnyClientContent{}),
         false},
        {"inbox", WithoutValue(&socket::inbox::CreateClientContent, socket::inbox::AnyClientContent{}), false},
        {"feed", WithoutValue(&socket::feed::CreateClientContent, socket::feed::AnyClientContent{}), true},
        {"events", WithoutValue(&socket::events::CreateClientContent, socket::events::AnyClientContent{}), true},
        {"crew", WithoutValue(&socket::crew::CreateClientContent, socket::crew::AnyClientContent{}), true},
    };
    // The builder is made anew for each service, so a build that throws leaves nothing behind for
    // the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Service);
        flatbuffers::FlatBufferBuilder builder;
        if (c.Refused) {
            EXPECT_THROW(c.Build(builder), FlatBufferCheckException);
            // A refused build yields no offset, so there is nothing to finish or read.
            continue;
        }
        builder.Finish(c.Build(builder));
        // A valid table with neither the tag nor the value.
        const auto* table = flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
        // Vtable slots start at byte 4 and take two bytes each, so 4 is the first field and 6 the
        // second. FlatBuffers leaves out a scalar at its default and an offset of 0.
        EXPECT_FALSE(table->CheckField(4)) << "tag written";
        EXPECT_FALSE(table->CheckField(6)) << "value written";
    }
}

}  // namespace
}  // namespace ql
