/*
 * These tests turn stored server frames into verified FlatBuffers content and check what the
 * readers hand out, plus one client answer on its way out. On the way in, fixture bytes become a
 * ServerFrame, OpenServerContent yields the service's union table, and a content_as accessor picks
 * the member. On the way out, a table is finished in a pooled builder, wrapped by ClientEnvelope
 * and opened again layer by layer. The tests share no state, but each keeps its frame or bytes in
 * a local while the content is being read.
 */
#include <gtest/gtest.h>

#include "ProtocolTestSupport.h"
#include "protocol/ClientEnvelope.h"
#include "protocol/ClientMetadataValues.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Notification_generated.h"
#include "protocol/ProtocolException.h"
#include "protocol/OpenServerContent.h"
#include "protocol/SessionSnapshot.h"

namespace ql {
namespace {

namespace system = fbs::networking::socket::system;
namespace notification = fbs::networking::socket::notification;

// Takes the compressed fixture through ServerFrame::Read, while the other frame tests here give
// plain bytes to FromInflated. It then walks from the frame header to the event, the inventory and
// the user snapshot.
TEST(SessionMetadataTest, EventOpensEverySnapshotAndTheInventory) {
    const auto frame = ServerFrame::Read(test::LoadFixture("server_session.bin.gz"));
    EXPECT_EQ(frame.Type(), fbs::networking::socket::ServerServiceType::System);
    EXPECT_EQ(frame.Sequence(), 42u);
    const auto content = OpenServerContent<system::ServerContent>(frame, "System");
    const auto* event = content->content_as_SessionMetadataEvent();
    // A content_as accessor returns null when the union tag names another member, so this has to
    // stop the test before the event is dereferenced below.
    ASSERT_NE(event, nullptr);

    const auto metadata = SessionSnapshot::Parse(*event);
    ASSERT_NE(metadata.Inventory, nullptr);
    const auto* shirt = metadata.Inventory->clothing()->Get(0);
    EXPECT_EQ(shirt->descriptor_id()->str(), "shirt_1");
    EXPECT_EQ(shirt->owned_amount(), 2u);
    EXPECT_EQ(shirt->account_bound_amount(), 1u);
    EXPECT_EQ(shirt->updated_at(), 1700000000);
    EXPECT_EQ(metadata.Inventory->emotes()->Get(0)->updated_at(), 0);
    // A vector that is not in the buffer reads as null, not as an empty vector, so code that walks
    // the inventory has to test the pointer first.
    EXPECT_EQ(metadata.Inventory->furniture(), nullptr);
    // Each descriptor entry is a buffer of its own, rooted at its first byte.
    const auto descriptor = VerifiedBuffer<fbs::item::GameItemDescriptor>::Open(
        metadata.Inventory->descriptors()->Get(0)->content(), "descriptor");
    EXPECT_EQ(descriptor->descriptor_as_clothing_ClothingDescriptor()->name()->str(), "Striped shirt");

    const auto* user = metadata.User.Root();
    EXPECT_EQ(user->local_user()->username()->str(), "ann");
    EXPECT_EQ(user->local_user()->privilege(), fbs::user::Privilege::Verified);
    // The field is signed: -300 has to come back as it is and not as a huge unsigned number.
    EXPECT_EQ(user->local_user()->last_active_in(), -300);
    EXPECT_EQ(user->local_user()->outfit()->entities()->Get(0)->active_palette(), -1);
    EXPECT_EQ(user->wallet()->gold(), 120u);
    EXPECT_EQ(user->wallet()->bubbles(), 0u);
    EXPECT_EQ(user->wallet()->custom_currencies()->Get(0)->id()->str(), "gems");
    EXPECT_EQ(user->wallet()->custom_currencies()->Get(0)->amount(), 5);
    EXPECT_EQ(user->available_content_languages()->size(), 2u);
    EXPECT_EQ(user->registration_status()->phone_number()->str(), "+15550100");
    EXPECT_TRUE(user->pin_enabled());
    EXPECT_FALSE(user->show_enable_pin_warning());
    EXPECT_TRUE(user->is_adult());
    EXPECT_EQ(user->features()->Get(0)->content_type(),
              fbs::user::UserFeatureContent::LeaveRoomIndicatorsFeature);
    // An entry whose union tag is NONE still takes its place in the vector, so readers have to
    // look at the type before they ask for the content.
    EXPECT_EQ(user->features()->Get(1)->content_type(), fbs::user::UserFeatureContent::NONE);
    EXPECT_EQ(user->descriptors()->Get(0)->descriptor_as_clothing_ClothingDescriptor()->id()->str(), "hat_2");
    EXPECT_EQ(user->feature_flags()->Get(0)->value()->str(), "on");
    // For the remaining snapshots only their presence is checked; their fields are not read here.
    EXPECT_TRUE(metadata.Room);
    EXPECT_TRUE(metadata.Event);
    EXPECT_TRUE(metadata.Inbox);
    EXPECT_TRUE(metadata.Crew);
    EXPECT_TRUE(metadata.Feed);
}

// The order in which Parse opens the parts decides which name the error carries when several are
// bad. The cases fix inventory first, room and event before user, and user before inbox, so
// reordering the steps in Parse changes the reported part and fails here.
TEST(SessionMetadataTest, PartsAreOpenedInOrderAndTheFirstMissingOneIsNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"system_session_no_inventory.bin", "Inventory"},         // inventory first, before any snapshot
        {"system_session_no_room.bin", "RoomSessionMetadata"},    // room before the also missing user
        {"system_session_no_event.bin", "EventSessionMetadata"},  // event before the also missing user
        {"system_session_bad_user.bin", "UserSessionMetadata"},   // malformed user before the missing inbox
    };
    for (const auto& [fixture, part] : cases) {
        const auto bytes = test::LoadFixture(fixture);
        // These fixtures hold the content table alone, so they are opened directly without going
        // through a ServerFrame.
        const auto content = VerifiedBuffer<system::ServerContent>::Open(bytes, "content");
        try {
            SessionSnapshot::Parse(*content->content_as_SessionMetadataEvent());
            // Reached only when Parse returned normally. The failure is not fatal, so the
            // remaining fixtures still run.
            ADD_FAILURE() << fixture << ": no exception";
        } catch (const ProtocolException& e) {
            // Only the name of the part is looked for, which leaves the rest of the message free
            // to change. An exception of another type is not caught here and fails the test.
            EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << fixture << ": " << e.what();
        }
    }
}

// FlatBuffers returns the schema default for a scalar that is not in the buffer, so a missing flag
// has to read as false and must not look like a restored connection.
TEST(SystemServiceTest, ConnectionInfoWithoutFlagIsNotRestored) {
    const auto frame = ServerFrame::FromInflated(test::LoadFixture("server_connection_info.bin"));
    const auto content = OpenServerContent<system::ServerContent>(frame, "System");
    // The tag is compared as a number because that number is what travels. Renumbering the union
    // would keep code that uses the enum name compiling but would fail here.
    ASSERT_EQ(static_cast<int>(content->content_type()), 4);
    EXPECT_FALSE(content->content_as_ConnectionInfoEvent()->is_restored());
}

TEST(SystemServiceTest, MetadataAnswerTravelsAsSystemTagTwo) {
    ClientMetadataValues values;
    values.Os = "Android";
    values.OsVersion = "14";
    values.DeviceName = "Pixel";
    values.DeviceModel = "Pixel 8";
    values.BundleId = "com.example.quillmar";
    values.VendorId = "vendor-1";
    values.Locale = "de";
    auto builder = FlatBufferBuilderPool::Get();
    // The metadata is written while the arguments are evaluated, so its table is complete before
    // the answer's table is started. FlatBuffers does not allow one table to be begun inside
    // another.
    const auto answer = system::CreateUpdateClientMetadataAnswer(*builder, values.Write(*builder));
    builder->Finish(system::CreateClientContent(
        *builder, system::AnyClientContent::UpdateClientMetadataAnswer, answer.Union()));
    // The builder is given up here and must not be used afterwards; content is what the envelope
    // is made from.
    const auto content = FlatBufferBuilderPool::ReleaseSizedByteArray(std::move(builder));
    const auto request = ClientEnvelope::Create(fbs::networking::socket::ClientServiceType::System, content,
                                                typeid(system::ClientContent));

    const auto message =
        VerifiedBuffer<fbs::networking::socket::ClientMessage>::Open(request.Payload, "message");
    // The request has two layers, each with its own number: the message type 3 selects the
    // service, and the union tag 2 inside the payload selects the answer.
    EXPECT_EQ(static_cast<int>(message->type()), 3);
    // The payload is a byte vector holding a separate buffer with its own root, so it has to be
    // verified on its own before it is read.
    const auto sent = VerifiedBuffer<system::ClientContent>::Open(message->payload(), "content");
    EXPECT_EQ(static_cast<int>(sent->content_type()), 2);
    EXPECT_EQ(sent->content_as_UpdateClientMetadataAnswer()->metadata()->locale()->str(), "de");
}

// Both events come from the same service union and are told apart by their tag, the first through
// the typed accessor and the second also by its number.
TEST(NotificationServiceTest, InventoryChangeAndSpamEvents) {
    const auto inventoryFrame =
        ServerFrame::FromInflated(test::LoadFixture("server_notification_inventory.bin"));
    const auto inventory = OpenServerContent<notification::ServerContent>(inventoryFrame, "Notification");
    const auto* change = inventory->content_as_InventoryChangeEventV2();
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->source(), notification::InventoryChangeSource::Offerwall);
    EXPECT_EQ(change->rewards()->size(), 2u);
    EXPECT_TRUE(change->should_update_inventory());

    const auto spamFrame = ServerFrame::FromInflated(test::LoadFixture("server_notification_spam.bin"));
    const auto spam = OpenServerContent<notification::ServerContent>(spamFrame, "Notification");
    EXPECT_EQ(static_cast<int>(spam->content_type()), 9);
    EXPECT_EQ(spam->content_as_SpamDetectedEventV2()->seconds_left(), 30u);
}

}  // namespace
}  // namespace ql
