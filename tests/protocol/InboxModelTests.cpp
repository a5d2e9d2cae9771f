/*
 * Checks the inbox and streak models from raw slots up to the rules built on them. InboxTables
 * describes the tables row by row, and InboxSlotTest runs that list twice, once with values
 * written at the slots and once with no fields at all. The remaining tests use stored fixtures or
 * small buffers built on the spot to exercise InboxModels and StreakRules. Accessors return
 * pointers into the buffer, so a buffer has to outlive what is read from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ModelTables.h"
#include "ProtocolTestSupport.h"
#include "protocol/ProtocolException.h"
#include "protocol/VerifiedBuffer.h"
#include "protocol/inbox/InboxModels.h"

namespace ql {
namespace {

namespace inbox = fbs::inbox;
namespace streak = fbs::streak;
using test::ModelTable;
using test::SlotRow;

// The inbox, streak and reaction model tables, slot by slot, as the
// protocol gives them.
std::vector<ModelTable> InboxTables() {
    using C = inbox::Conversation;
    using M = inbox::Message;
    using R = inbox::RepliedMessage;
    using MM = inbox::MessageMedia;
    using G = inbox::Gift;
    using T = inbox::Trade;
    using V = inbox::VoiceCall;
    using Q = inbox::MessageMediaRequest;
    using A = inbox::MessageMediaResponse;
    using N = inbox::InAppNotification;
    using NC = inbox::InAppNotificationRichComponent;
    using S = streak::StreakInfo;
    using RM = streak::RestoreMetadata;
    using MD = streak::MessageMetadata;
    using RS = fbs::reaction::ReactionStatus;
    // A row gives the slot, its wire type, the accessor and the text expected when the field is
    // absent; max_member_count is the one scalar here whose default is not 0. Slot n sits at
    // vtable offset 4 + 2n, so slot 17 is at 38. Reserved rows keep the numbering in step where a
    // slot has no accessor. A union takes two slots, the tag and then the value, as content_type
    // and content do. A nullptr at the end of a table skips its verification step.
    return {
        {"Conversation",
         {QL_STRING_ROW(C, 0, id),
          QL_SCALAR_ROW(C, 1, Int8, type, "0"),
          QL_SCALAR_ROW(C, 2, Bool, did_join, "0"),
          QL_SCALAR_ROW(C, 3, Bool, has_active_trade, "0"),
          QL_SCALAR_ROW(C, 4, Int32, unread_count, "0"),
          QL_TABLE_ROW(C, 5, Vector, recent_members),
          QL_SCALAR_ROW(C, 6, Int32, member_count, "0"),
          QL_TABLE_ROW(C, 7, Table, last_message),
          QL_SCALAR_ROW(C, 8, Bool, muted, "0"),
          QL_TABLE_ROW(C, 9, Vector, member_ids),
          QL_STRING_ROW(C, 10, name),
          QL_TABLE_ROW(C, 11, Table, crew),
          QL_STRING_ROW(C, 12, owner_id),
          QL_TABLE_ROW(C, 13, Vector, admin_ids),
          QL_STRING_ROW(C, 14, active_voice_call_id),
          QL_TABLE_ROW(C, 15, Table, latest_pinned_message),
          QL_SCALAR_ROW(C, 16, Bool, is_pinned, "0"),
          QL_SCALAR_ROW(C, 17, Int32, max_member_count, "50"),
          QL_TABLE_ROW(C, 18, Vector, invited_ids),
          QL_TABLE_ROW(C, 19, Table, streak_info)},
         test::VerifyAs<C>},
        {"Message",
         {QL_STRING_ROW(M, 0, id),
          QL_STRING_ROW(M, 1, content),
          QL_STRING_ROW(M, 2, sender_id),
          QL_SCALAR_ROW(M, 3, Int8, type, "0"),
          QL_STRING_ROW(M, 4, media_url),
          QL_RESERVED_ROW(5),
          QL_STRING_ROW(M, 6, caption),
          QL_STRING_ROW(M, 7, url),
          QL_RESERVED_ROW(8),
          QL_RESERVED_ROW(9),
          QL_STRING_ROW(M, 10, whisper_room_name),
          QL_TABLE_ROW(M, 11, Vector, trade_changes),
          QL_TABLE_ROW(M, 12, Table, tip),
          QL_TABLE_ROW(M, 13, Table, room_info),
          QL_RESERVED_ROW(14),
          QL_SCALAR_ROW(M, 15, Int64, deleted_at, "0"),
          QL_SCALAR_ROW(M, 16, Int32, edit_count, "0"),
          QL_STRING_ROW(M, 17, call_id),
          QL_TABLE_ROW(M, 18, Table, pin_status),
          QL_TABLE_ROW(M, 19, Table, world_info),
          QL_TABLE_ROW(M, 20, Vector, media),
          QL_TABLE_ROW(M, 21, Vector, reactions),
          QL_TABLE_ROW(M, 22, Table, replied_message),
          QL_TABLE_ROW(M, 23, Vector, contacts),
          QL_TABLE_ROW(M, 24, Table, streak_metadata),
          QL_STRING_ROW(M, 25, language)},
         test::VerifyAs<M>},
        {"RepliedMessage",
         {QL_STRING_ROW(R, 0, id), QL_STRING_ROW(R, 1, content), QL_STRING_ROW(R, 2, sender_id),
          QL_SCALAR_ROW(R, 3, Int8, type, "0"), QL_SCALAR_ROW(R, 4, Bool, is_deleted, "0")},
         test::VerifyAs<R>},
        {"MessageMedia",
         {QL_STRING_ROW(MM, 0, id), QL_SCALAR_ROW(MM, 1, Int8, type, "0"), QL_STRING_ROW(MM, 2, media_url),
          QL_STRING_ROW(MM, 3, thumbnail_url), QL_SCALAR_ROW(MM, 4, UInt32, width, "0"),
          QL_SCALAR_ROW(MM, 5, UInt32, height, "0"), QL_SCALAR_ROW(MM, 6, UInt32, media_size_in_bytes, "0"),
          QL_SCALAR_ROW(MM, 7, UInt32, duration_in_seconds, "0")},
         test::VerifyAs<MM>},
        {"MessageContact",
         {QL_STRING_ROW(inbox::MessageContact, 0, user_id),
          QL_STRING_ROW(inbox::MessageContact, 1, contact_name)},
         test::VerifyAs<inbox::MessageContact>},
        {"PinStatus",
         {QL_STRING_ROW(inbox::PinStatus, 0, pinned_by_user_id),
          QL_SCALAR_ROW(inbox::PinStatus, 1, Int64, pinned_at, "0")},
         test::VerifyAs<inbox::PinStatus>},
        {"Tip",
         {QL_TABLE_ROW(inbox::Tip, 0, Table, item), QL_SCALAR_ROW(inbox::Tip, 1, Bool, is_anonymous, "0"),
          QL_STRING_ROW(inbox::Tip, 2, custom_message), QL_SCALAR_ROW(inbox::Tip, 3, UInt8, type, "0")},
         test::VerifyAs<inbox::Tip>},
        {"TradeChange",
         {QL_SCALAR_ROW(inbox::TradeChange, 0, UInt8, type, "0"),
          QL_TABLE_ROW(inbox::TradeChange, 1, Table, item)},
         test::VerifyAs<inbox::TradeChange>},
        {"Gift",
         {QL_STRING_ROW(G, 0, id), QL_TABLE_ROW(G, 1, Table, sender), QL_STRING_ROW(G, 2, title),
          QL_STRING_ROW(G, 3, icon_url), QL_STRING_ROW(G, 4, subtitle),
          QL_SCALAR_ROW(G, 5, Bool, has_expiration, "0"), QL_SCALAR_ROW(G, 6, Int32, expires_in, "0"),
          QL_SCALAR_ROW(G, 7, Bool, redeemed, "0"), QL_TABLE_ROW(G, 8, Vector, rewards),
          QL_STRING_ROW(G, 9, icon_opened_url), QL_STRING_ROW(G, 10, wrapping_paper_url)},
         nullptr},
        {"Trade",
         {QL_STRING_ROW(T, 0, trader_one_id), QL_STRING_ROW(T, 1, trader_two_id),
          QL_TABLE_ROW(T, 2, Vector, trader_one_offers), QL_TABLE_ROW(T, 3, Vector, trader_two_offers),
          QL_SCALAR_ROW(T, 4, UInt8, trader_one_state, "0"),
          QL_SCALAR_ROW(T, 5, UInt8, trader_two_state, "0")},
         test::VerifyAs<T>},
        {"VoiceCall",
         {QL_STRING_ROW(V, 0, id), QL_SCALAR_ROW(V, 1, UInt64, created_at, "0"), QL_STRING_ROW(V, 2, host_id),
          QL_SCALAR_ROW(V, 3, UInt8, type, "0"), QL_TABLE_ROW(V, 4, Vector, participants),
          QL_TABLE_ROW(V, 5, Vector, invited), QL_TABLE_ROW(V, 6, Vector, muted_participant_ids),
          QL_TABLE_ROW(V, 7, Table, ended_at), QL_STRING_ROW(V, 8, conversation_id)},
         test::VerifyAs<V>},
        {"MessageMediaRequest",
         {QL_SCALAR_ROW(Q, 0, Int8, type, "0"), QL_SCALAR_ROW(Q, 1, UInt32, width, "0"),
          QL_SCALAR_ROW(Q, 2, UInt32, height, "0"), QL_SCALAR_ROW(Q, 3, UInt32, media_size_in_bytes, "0"),
          QL_SCALAR_ROW(Q, 4, UInt32, duration_in_seconds, "0"), QL_STRING_ROW(Q, 5, media_url),
          QL_SCALAR_ROW(Q, 6, UInt32, thumbnail_size_in_bytes, "0")},
         test::VerifyAs<Q>},
        {"MessageMediaResponse",
         {QL_TABLE_ROW(A, 0, Table, media), QL_STRING_ROW(A, 1, upload_url),
          QL_STRING_ROW(A, 2, thumbnail_upload_url)},
         test::VerifyAs<A>},
        {"InAppNotification",
         {QL_STRING_ROW(N, 0, identifier), QL_STRING_ROW(N, 1, message),
          QL_TABLE_ROW(N, 2, Vector, rich_components), QL_STRING_ROW(N, 3, title),
          QL_STRING_ROW(N, 4, deeplink_url)},
         test::VerifyAs<N>},
        {"InAppNotificationRichComponent",
         {QL_SCALAR_ROW(NC, 0, UInt8, position, "0"), QL_SCALAR_ROW(NC, 1, UInt8, content_type, "0"),
          QL_TABLE_ROW(NC, 2, Table, content)},
         nullptr},
        {"InAppNotificationUser", {QL_TABLE_ROW(inbox::InAppNotificationUser, 0, Vector, users)}, nullptr},
        {"InAppNotificationMedia", {QL_TABLE_ROW(inbox::InAppNotificationMedia, 0, Vector, urls)}, nullptr},
        {"InAppNotificationItem", {QL_TABLE_ROW(inbox::InAppNotificationItem, 0, Vector, items)}, nullptr},
        {"StreakInfo",
         {QL_STRING_ROW(S, 0, active_streak_id), QL_SCALAR_ROW(S, 1, Int8, status, "0"),
          QL_SCALAR_ROW(S, 2, Int64, started_at, "0"), QL_SCALAR_ROW(S, 3, Int64, last_update_at, "0"),
          QL_SCALAR_ROW(S, 4, Int32, count, "0"), QL_SCALAR_ROW(S, 5, Int32, next_streak_update_in, "0"),
          QL_TABLE_ROW(S, 6, Table, restore)},
         test::VerifyAs<S>},
        {"RestoreMetadata",
         {QL_STRING_ROW(RM, 0, streak_id), QL_SCALAR_ROW(RM, 1, Int32, time_left, "0"),
          QL_SCALAR_ROW(RM, 2, Int32, free_restores_left, "0"), QL_TABLE_ROW(RM, 3, Table, price)},
         test::VerifyAs<RM>},
        {"MessageMetadata",
         {QL_STRING_ROW(MD, 0, streak_id), QL_SCALAR_ROW(MD, 1, Int8, status, "0"),
          QL_SCALAR_ROW(MD, 2, Int32, count, "0")},
         test::VerifyAs<MD>},
        {"ReactionStatus",
         {QL_STRING_ROW(RS, 0, id), QL_SCALAR_ROW(RS, 1, Int32, count, "0"),
          QL_SCALAR_ROW(RS, 2, Bool, local_user_reacted, "0")},
         test::VerifyAs<RS>},
    };
}

// Parameterized by one ModelTable, so each test body below runs once per table and a failure names
// the table it came from.
class InboxSlotTest : public ::testing::TestWithParam<ModelTable> {};

// Values written at the raw slots come back through the accessors, so each
// accessor reads the slot the protocol gives it; strings in the server's
// reserved slots do not disturb the rest.
TEST_P(InboxSlotTest, EachFieldReadsItsSlot) {
    const auto& table = GetParam();
    // All rows go into one buffer, so an accessor bound to a neighbouring slot would return that
    // neighbour's value and fail the comparison.
    const auto bytes = test::BuildAtSlots(table.Rows);
    if (table.Verify) {
        EXPECT_TRUE(table.Verify(bytes));
    }
    // The root is taken as the untyped Table because one body serves all the models; the row's
    // reader deals with the concrete type.
    const auto& root = *flatbuffers::GetRoot<flatbuffers::Table>(bytes.data());
    for (const auto& row : table.Rows) {
        // A row without a reader has nothing to compare, but its slot was still filled when the
        // buffer was built.
        if (row.Read) {
            EXPECT_EQ(row.Read(root), test::ExpectedAtSlot(row))
                << table.Name << " slot " << row.Slot << " " << row.Field;
        }
    }
}

// flatc's table without fields reads every default, 50 members included.
TEST_P(InboxSlotTest, ATableWithNoFieldsReadsTheDefaults) {
    const auto& table = GetParam();
    // One fixture serves all the models, because a table with no fields looks the same whatever
    // its type. Where verification runs, it succeeds only while the model has no required field,
    // so marking one as required breaks this test.
    const auto bytes = test::LoadFixture("model_no_fields.bin");
    if (table.Verify) {
        EXPECT_TRUE(table.Verify(bytes));
    }
    const auto& root = *flatbuffers::GetRoot<flatbuffers::Table>(bytes.data());
    for (const auto& row : table.Rows) {
        if (row.Read) {
            EXPECT_EQ(row.Read(root), row.Absent) << table.Name << " slot " << row.Slot << " " << row.Field;
        }
    }
}

// The generator replaces the numeric suffix with the table name, giving
// Models/InboxSlotTest.EachFieldReadsItsSlot/Conversation. GoogleTest accepts only unique names
// made of letters, digits and underscores, so a new entry in InboxTables has to follow that.
INSTANTIATE_TEST_SUITE_P(Models, InboxSlotTest, ::testing::ValuesIn(InboxTables()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(InboxModelTest, AConversationWithEveryFieldReadsThem) {
    const auto bytes = test::LoadFixture("inbox_conversation_full.bin");
    const auto conversation = VerifiedBuffer<inbox::Conversation>::Open(bytes, "Conversation");
    EXPECT_EQ(conversation->type(), inbox::ConversationType::Group);
    EXPECT_EQ(conversation->recent_members()->Get(1)->username()->str(), "bo");
    EXPECT_EQ(conversation->member_count(), 3);
    // The value differs from the default of 50, so it can only have come from the buffer.
    EXPECT_EQ(conversation->max_member_count(), 20);
    EXPECT_NE(conversation->crew(), nullptr);
    EXPECT_EQ(conversation->latest_pinned_message()->type(), inbox::MessageType::Streak);

    const auto& message = *conversation->last_message();
    EXPECT_EQ(message.type(), inbox::MessageType::Trade);
    EXPECT_TRUE(InboxModels::IsDeleted(message));
    EXPECT_TRUE(InboxModels::IsEdited(message));
    // The first change takes two items away and the second adds one; the sign comes from the
    // change type, as the table of cases in ARemovedItemCountsNegative shows.
    EXPECT_EQ(InboxModels::TradeChangeAmount(*message.trade_changes()->Get(0)), -2);
    EXPECT_EQ(InboxModels::TradeChangeAmount(*message.trade_changes()->Get(1)), 1);
    EXPECT_EQ(InboxModels::TipItem(*message.tip()).amount(), 50);
    EXPECT_EQ(message.tip()->type(), inbox::TipType::TipJar);
    EXPECT_EQ(message.pin_status()->pinned_at(), 638000000000000000);
    EXPECT_EQ(message.world_info()->icon_url()->str(), "https://cdn.example/w.png");
    EXPECT_EQ(message.media()->Get(0)->type(), inbox::MessageMediaType::Video);
    EXPECT_EQ(message.media()->Get(0)->media_size_in_bytes(), 123456u);
    EXPECT_TRUE(message.reactions()->Get(0)->local_user_reacted());
    EXPECT_TRUE(message.replied_message()->is_deleted());
    EXPECT_EQ(message.contacts()->Get(0)->contact_name()->str(), "Mum");
    EXPECT_EQ(message.streak_metadata()->status(), streak::StreakStatus::Lost);
    EXPECT_EQ(message.language()->str(), "pt");

    const auto& info = *conversation->streak_info();
    EXPECT_EQ(info.status(), streak::StreakStatus::AtRisk);
    EXPECT_EQ(info.last_update_at(), 1700086400);
    EXPECT_EQ(info.restore()->price()->type(), fbs::item::CurrencyType::Gold);
    // The offer also carries a price, yet the result is Free: remaining free restores win over a
    // price.
    EXPECT_EQ(StreakRules::RestoreKind(*info.restore()), StreakRules::Restore::Free);
}

TEST(InboxModelTest, GiftTradeCallAndMediaAnswerWithEveryFieldReadThem) {
    const auto gift = VerifiedBuffer<inbox::Gift>::Open(test::KeptFixture("inbox_gift_full.bin"), "Gift");
    EXPECT_EQ(gift->sender()->id()->str(), "u1");
    EXPECT_TRUE(gift->has_expiration());
    EXPECT_EQ(gift->expires_in(), 86400);
    EXPECT_EQ(gift->rewards()->Get(1)->amount(), 100);
    EXPECT_EQ(gift->wrapping_paper_url()->str(), "https://cdn.example/paper.png");

    const auto trade = VerifiedBuffer<inbox::Trade>::Open(test::KeptFixture("inbox_trade_full.bin"), "Trade");
    EXPECT_EQ(trade->trader_two_offers()->size(), 2u);
    EXPECT_EQ(trade->trader_one_state(), inbox::TraderState::Locked);
    EXPECT_EQ(trade->trader_two_state(), inbox::TraderState::Collected);

    const auto call =
        VerifiedBuffer<inbox::VoiceCall>::Open(test::KeptFixture("inbox_voice_call_full.bin"), "VoiceCall");
    EXPECT_EQ(call->created_at(), 1700000000u);
    EXPECT_EQ(call->invited()->size(), 2u);
    // ended_at is a table wrapping a value, not a plain number, so a missing end can be told apart
    // from an end at 0. Here the end lies 3600 after created_at.
    ASSERT_NE(call->ended_at(), nullptr);
    EXPECT_EQ(call->ended_at()->value(), 1700003600u);

    const auto answer = VerifiedBuffer<inbox::MessageMediaResponse>::Open(
        test::KeptFixture("inbox_media_response_full.bin"), "MessageMediaResponse");
    // ResponseMedia returns a reference, so it has no way to report missing media except by
    // throwing, which the next test covers.
    EXPECT_EQ(InboxModels::ResponseMedia(*answer.Root()).type(), inbox::MessageMediaType::Gif);
    EXPECT_EQ(answer->thumbnail_upload_url()->str(), "https://upload.example/m1-thumb");
}

// A server table without the sub-table still verifies (no field is marked
// required); the reader refuses it by name rather than reading a null.
TEST(InboxModelTest, ATipTradeChangeOrMediaAnswerWithoutItsTableIsRefusedByName) {
    // The read functions share one signature, which lets the generic lambdas below open different
    // tables through the same loop. Their results are dropped, since only the exception matters.
    struct Case {
        const char* fixture;
        std::function<void(std::span<const uint8_t>)> read;
        const char* message;
    };
    const Case cases[] = {
        {"inbox_tip_no_item.bin",
         [](auto bytes) { InboxModels::TipItem(*VerifiedBuffer<inbox::Tip>::Open(bytes, "Tip").Root()); },
         "Tip has no Item."},
        {"inbox_trade_change_no_item.bin",
         [](auto bytes) {
             InboxModels::TradeChangeAmount(
                 *VerifiedBuffer<inbox::TradeChange>::Open(bytes, "TradeChange").Root());
         },
         "TradeChange has no Item."},
        {"inbox_media_response_no_media.bin",
         [](auto bytes) {
             InboxModels::ResponseMedia(
                 *VerifiedBuffer<inbox::MessageMediaResponse>::Open(bytes, "MessageMediaResponse").Root());
         },
         "MessageMediaResponse has no Media."},
    };
    for (const auto& c : cases) {
        const auto bytes = test::LoadFixture(c.fixture);
        try {
            c.read(bytes);
            // ADD_FAILURE does not end the test, so the remaining fixtures are still tried after
            // one is read by mistake.
            ADD_FAILURE() << c.fixture << " was read";
        } catch (const ProtocolException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Builds a TradeChange whose item has an amount only if one is given. The item is finished before
// the change is created, because the two tables cannot be under construction at once. Release
// hands the bytes to the returned buffer, so they survive the local builder; the caller has to
// keep that buffer while reading.
flatbuffers::DetachedBuffer TradeChange(inbox::TradeChangeType type, std::optional<int32_t> amount) {
    flatbuffers::FlatBufferBuilder builder;
    fbs::item::GameItemBuilder item(builder);
    if (amount)
        item.add_amount(*amount);
    const auto itemOffset = item.Finish();
    builder.Finish(inbox::CreateTradeChange(builder, type, itemOffset));
    return builder.Release();
}

TEST(InboxModelTest, ARemovedItemCountsNegative) {
    struct Case {
        inbox::TradeChangeType type;
        std::optional<int32_t> amount;
        int64_t expected;
    };
    // Negating the smallest int32 gives 2147483648, which does not fit in 32 bits. The amount
    // therefore has to be widened to 64 bits before its sign is changed, not after.
    constexpr auto kMin = std::numeric_limits<int32_t>::min();
    // Removing negates and adding leaves the amount as it is, even when it is already negative:
    // Add with -3 stays -3. A missing amount reads as 0 and stays 0 when negated.
    const Case cases[] = {
        {inbox::TradeChangeType::Remove, 2, -2},
        {inbox::TradeChangeType::Add, 2, 2},
        {inbox::TradeChangeType::Remove, std::nullopt, 0},
        {inbox::TradeChangeType::Remove, kMin, -static_cast<int64_t>(kMin)},
        {inbox::TradeChangeType::Add, -3, -3},
    };
    for (const auto& c : cases) {
        const auto buffer = TradeChange(c.type, c.amount);
        EXPECT_EQ(InboxModels::TradeChangeAmount(*flatbuffers::GetRoot<inbox::TradeChange>(buffer.data())),
                  c.expected)
            << static_cast<int>(c.type) << " " << c.amount.value_or(0);
    }
}

TEST(InboxModelTest, AMessageWasSentAtItsIdsCreationTime) {
    using std::chrono::seconds;
    using std::chrono::system_clock;
    // The first eight hex digits of an id are seconds since 1970: 65a00000 is 1704984576. They are
    // unsigned, so ffffffff is 4294967295 and not a moment before 1970. An all-zero id is still a
    // valid time, the epoch itself. The id must have exactly 24 digits, and the bad last character
    // in the final case shows that the digits after the time are checked too.
    const std::pair<const char*, std::optional<system_clock::time_point>> cases[] = {
        {"65a000000000000000000002", system_clock::time_point(seconds(0x65a00000))},
        {"000000000000000000000000", system_clock::time_point(seconds(0))},
        {"ffffffff0000000000000000", system_clock::time_point(seconds(0xffffffffLL))},
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"65a00000000000000000000", std::nullopt},
        {"65a0000000000000000000021", std::nullopt},
        {"65a00000000000000000000g", std::nullopt},
    };
    for (const auto& [id, expected] : cases) {
        flatbuffers::FlatBufferBuilder builder;
        // A null id gives offset 0 and leaves the field out, while an empty string is written as a
        // string of length 0. Both have to end in no time at all.
        builder.Finish(inbox::CreateMessage(builder, id ? builder.CreateString(id) : 0));
        EXPECT_EQ(InboxModels::SentAt(*flatbuffers::GetRoot<inbox::Message>(builder.GetBufferPointer())),
                  expected)
            << (id ? id : "(none)");
    }
}

TEST(InboxModelTest, OnlyADeletionTimeOfOneOrMoreDeletesAMessage) {
    struct Case {
        std::optional<int64_t> deletedAt;
        std::optional<int32_t> editCount;
        bool deleted;
        bool edited;
    };
    // Both flags need a value of at least 1. Absent, zero and negative values all mean not deleted
    // and not edited, so neither test may be written as a comparison with 0 for inequality: -5
    // would then count as a deletion.
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, false},
        {0, 0, false, false},
        {-5, -1, false, false},
        {1, 1, true, true},
        {1700000000, 7, true, true},
    };
    for (const auto& c : cases) {
        flatbuffers::FlatBufferBuilder builder;
        inbox::MessageBuilder message(builder);
        // Adding 0 writes nothing either, as it is the default, so the first two cases produce
        // messages that read alike.
        if (c.deletedAt)
            message.add_deleted_at(*c.deletedAt);
        if (c.editCount)
            message.add_edit_count(*c.editCount);
        builder.Finish(message.Finish());
        const auto& read = *flatbuffers::GetRoot<inbox::Message>(builder.GetBufferPointer());
        // The -99 appears only in the failure text, to mark a field that was not set.
        EXPECT_EQ(InboxModels::IsDeleted(read), c.deleted) << c.deletedAt.value_or(-99);
        EXPECT_EQ(InboxModels::IsEdited(read), c.edited) << c.editCount.value_or(-99);
    }
}

TEST(InboxModelTest, EachBannerPlaceTakesTheFirstComponentNamingIt) {
    using P = inbox::InAppNotificationRichComponentPosition;
    using Tag = inbox::InAppNotificationRichComponentContent;
    const auto bytes = test::LoadFixture("inbox_notification_full.bin");
    const auto notification = VerifiedBuffer<inbox::InAppNotification>::Open(bytes, "InAppNotification");

    // ComponentAt searches by position and returns null when it finds nothing, so the pointer is
    // asserted before use. The tag is asserted next, because the content accessor returns null for
    // another type.
    const auto* left = InboxModels::ComponentAt(*notification.Root(), P::Left);
    ASSERT_NE(left, nullptr);
    ASSERT_EQ(left->content_type(), Tag::InAppNotificationUser);
    EXPECT_EQ(left->content_as_InAppNotificationUser()->users()->Get(0)->username()->str(), "ana");

    const auto* right = InboxModels::ComponentAt(*notification.Root(), P::Right);
    ASSERT_NE(right, nullptr);
    ASSERT_EQ(right->content_type(), Tag::InAppNotificationMedia);
    EXPECT_EQ(right->content_as_InAppNotificationMedia()->urls()->Get(0)->str(), "https://cdn.example/1.png");

    // A component without a value still holds its place.
    const auto* footer = InboxModels::ComponentAt(*notification.Root(), P::Footer);
    ASSERT_NE(footer, nullptr);
    // A non-null component therefore does not promise content. A caller has to look at the tag
    // before it reads the value.
    EXPECT_EQ(footer->content_type(), Tag::NONE);
    EXPECT_EQ(footer->content(), nullptr);

    // With no fields the component vector itself is missing, and the lookup has to answer null for
    // that as well as for a vector without a match.
    const auto empty =
        VerifiedBuffer<inbox::InAppNotification>::Open(test::KeptFixture("model_no_fields.bin"), "x");
    for (auto position : {P::Left, P::Right, P::Footer})
        EXPECT_EQ(InboxModels::ComponentAt(*empty.Root(), position), nullptr);
}

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, where plain rounding up would
// give 3 and 4. Negative numbers and NaN become 0, and values above the range stop at 4294967295.
// The limits have to apply before the conversion, because casting an out-of-range double to an
// unsigned integer is undefined behaviour in C++.
TEST(InboxModelTest, DurationsRoundToTheNearestSecondHalvesToEven) {
    const std::pair<double, uint32_t> cases[] = {
        {2.5, 2},
        {3.5, 4},
        {0.5, 0},
        {1.5, 2},
        {2.4999, 2},
        {2.5001, 3},
        {0.0, 0},
        {-1.5, 0},
        {std::nan(""), 0},
        {4294967294.5, 4294967294u},
        {4294967295.0, 4294967295u},
        {1e12, std::numeric_limits<uint32_t>::max()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<uint32_t>::max()},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(InboxModels::RoundDuration(seconds), expected) << seconds;
}

// What goes on the wire, decoded by flatc: picked media carries its sizes
// and rounded duration and no address; a searched GIF its address and no
// duration or thumbnail.
TEST(InboxModelTest, MediaRequestsAreWrittenAsFlatcReadsThem) {
    struct Case {
        const char* name;
        std::function<flatbuffers::Offset<inbox::MessageMediaRequest>(flatbuffers::FlatBufferBuilder&)> write;
        nlohmann::json expected;
    };
    // The picked media fields are type, width, height, size in bytes, seconds and thumbnail size
    // in bytes. The image case expects neither type nor duration, because Image is the default
    // type and 0 the default duration, and defaults are not written. The GIF has a type of its own
    // and so shows it.
    const Case cases[] = {
        {"video of 2.5 s",
         [](auto& b) {
             return InboxModels::WriteMediaRequest(
                 b, InboxModels::PickedMedia{inbox::MessageMediaType::Video, 1280, 720, 900000, 2.5, 4000});
         },
         {{"type", "Video"},
          {"width", 1280},
          {"height", 720},
          {"media_size_in_bytes", 900000},
          {"duration_in_seconds", 2},
          {"thumbnail_size_in_bytes", 4000}}},
        {"video of 3.5 s",
         [](auto& b) {
             return InboxModels::WriteMediaRequest(
                 b, InboxModels::PickedMedia{inbox::MessageMediaType::Video, 1, 1, 10, 3.5, 1});
         },
         {{"type", "Video"},
          {"width", 1},
          {"height", 1},
          {"media_size_in_bytes", 10},
          {"duration_in_seconds", 4},
          {"thumbnail_size_in_bytes", 1}}},
        {"image",
         [](auto& b) {
             return InboxModels::WriteMediaRequest(
                 b, InboxModels::PickedMedia{inbox::MessageMediaType::Image, 300, 200, 5000, 0, 700});
         },
         {{"width", 300}, {"height", 200}, {"media_size_in_bytes", 5000}, {"thumbnail_size_in_bytes", 700}}},
        {"searched GIF",
         [](auto& b) {
             return InboxModels::WriteMediaRequest(
                 b, InboxModels::SearchedGif{"https://gifs.example/a.gif", 480, 270, 123456});
         },
         {{"type", "Gif"},
          {"width", 480},
          {"height", 270},
          {"media_size_in_bytes", 123456},
          {"media_url", "https://gifs.example/a.gif"}}},
    };
    for (const auto& c : cases) {
        flatbuffers::FlatBufferBuilder builder;
        builder.Finish(c.write(builder));
        // The span covers the finished bytes inside the builder, which is still alive here. Since
        // the whole JSON object is compared, an extra field fails the test just as a missing one
        // does.
        const auto json = test::DecodeWithFlatc(std::span(builder.GetBufferPointer(), builder.GetSize()),
                                                "Models", "fbs.inbox.MessageMediaRequest");
        EXPECT_EQ(json, c.expected) << c.name;
    }
}

// Builds a StreakInfo with only the fields the rules look at; the zeros leave out the id, the
// start time and the next update. Without timeLeft the restore offset stays null and the sub-table
// is absent. A timeLeft of 0 still writes the sub-table, so the two cases differ in the buffer.
// The restore table has to be created before the streak that refers to it.
flatbuffers::DetachedBuffer Streak(streak::StreakStatus status, int32_t count,
                                   std::optional<int32_t> timeLeft, int64_t lastUpdateAt = 0) {
    flatbuffers::FlatBufferBuilder builder;
    flatbuffers::Offset<streak::RestoreMetadata> restore;
    if (timeLeft)
        restore = streak::CreateRestoreMetadata(builder, 0, *timeLeft);
    builder.Finish(streak::CreateStreakInfo(builder, 0, status, 0, lastUpdateAt, count, 0, restore));
    return builder.Release();
}

TEST(StreakRulesTest, ActiveEndedAndRestorableFollowCountStatusAndTheRestoreDeadline) {
    using S = streak::StreakStatus;
    // The server sends the time left as a number of seconds, so it is counted from the moment the
    // answer was received, not from the present.
    const auto received = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    const auto later = received + std::chrono::seconds(60);
    struct Case {
        S status;
        int32_t count;
        std::optional<int32_t> timeLeft;
        std::chrono::system_clock::time_point now;
        bool canRestore, active, ended;
    };
    // A count of 3 separates active streaks from ones still starting. A lost streak of 9 stays
    // active while it can be restored: with 600 seconds left, 60 seconds later is in time. With 60
    // seconds left, the same moment is exactly the deadline, which is already too late, so the
    // streak has ended. A lost streak of 2 can be restored but is neither active nor ended. A
    // restored one is active whatever its leftover time says.
    const Case cases[] = {
        {S::Started, 2, std::nullopt, received, false, false, false},
        {S::Unlocked, 3, std::nullopt, received, false, true, false},
        {S::AtRisk, 9, std::nullopt, later, false, true, false},
        {S::Lost, 9, 0, received, false, false, true},
        {S::Lost, 9, 600, later, true, true, false},
        {S::Lost, 9, 60, later, false, false, true},
        {S::Lost, 9, std::nullopt, received, false, false, true},
        {S::Lost, 2, 600, received, true, false, false},
        {S::Restored, 4, -10, received, false, true, false},
    };
    for (const auto& c : cases) {
        const auto buffer = Streak(c.status, c.count, c.timeLeft);
        const auto& info = *flatbuffers::GetRoot<streak::StreakInfo>(buffer.data());
        const auto label = ::testing::Message() << static_cast<int>(c.status) << " count " << c.count
                                                << " left " << c.timeLeft.value_or(-1);
        EXPECT_EQ(StreakRules::CanRestore(info, received, c.now), c.canRestore) << label;
        EXPECT_EQ(StreakRules::IsActive(info, received, c.now), c.active) << label;
        EXPECT_EQ(StreakRules::HasEnded(info, received, c.now), c.ended) << label;
    }
    const auto offer = Streak(S::Lost, 9, 600);
    // The buffer's last update time is 0, so this result can only be based on the time of receipt.
    EXPECT_EQ(StreakRules::RestoreDeadline(*flatbuffers::GetRoot<streak::StreakInfo>(offer.data()), received),
              received + std::chrono::seconds(600));
}

TEST(StreakRulesTest, TemporaryMessageForAStreakAboutToStartOrAtRiskWithoutANewMessage) {
    using S = streak::StreakStatus;
    using namespace std::chrono;
    const int64_t updated = 1'700'000'000;
    // Wraps seconds since 1970 in an optional time point, the form in which the last sent message
    // is passed.
    const auto at = [](int64_t s) { return std::optional(system_clock::time_point(seconds(s))); };
    struct Case {
        S status;
        int32_t count;
        std::optional<system_clock::time_point> lastSent;
        bool shows;
    };
    // A started streak shows the message at a count of exactly 2, one short of unlocking. A streak
    // at risk shows it until a message is sent at or after the last update: one second before
    // still shows it, the same second no longer does. Unlocked and lost streaks do not show it,
    // even at a count of 2.
    const Case cases[] = {
        {S::Started, 2, std::nullopt, true},    {S::Started, 1, std::nullopt, false},
        {S::Started, 3, std::nullopt, false},   {S::AtRisk, 9, std::nullopt, true},
        {S::AtRisk, 9, at(updated - 1), true},  {S::AtRisk, 9, at(updated), false},
        {S::AtRisk, 9, at(updated + 5), false}, {S::Unlocked, 2, std::nullopt, false},
        {S::Lost, 2, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto buffer = Streak(c.status, c.count, std::nullopt, updated);
        EXPECT_EQ(StreakRules::ShowsTemporaryMessage(*flatbuffers::GetRoot<streak::StreakInfo>(buffer.data()),
                                                     c.lastSent),
                  c.shows)
            << static_cast<int>(c.status) << " count " << c.count;
    }
    // A time the server sends far beyond the clock's range is still compared.
    const auto far = Streak(S::AtRisk, 9, std::nullopt, std::numeric_limits<int64_t>::max());
    // Turning this many seconds into a finer clock unit would overflow a 64-bit count, and a
    // wrapped value could land in the past and hide the message. The comparison has to avoid that
    // conversion and find the sent message older.
    EXPECT_TRUE(StreakRules::ShowsTemporaryMessage(*flatbuffers::GetRoot<streak::StreakInfo>(far.data()),
                                                   at(updated)));
}

TEST(StreakRulesTest, OnlyStartedToUnlockedAtThreeAnnouncesANewStreak) {
    using S = streak::StreakStatus;
    const auto started2 = Streak(S::Started, 2, std::nullopt);
    const auto unlocked3 = Streak(S::Unlocked, 3, std::nullopt);
    const auto unlocked4 = Streak(S::Unlocked, 4, std::nullopt);
    const auto atRisk2 = Streak(S::AtRisk, 2, std::nullopt);
    // Returns a pointer into the buffer it is given, which is why the four streaks are held in
    // named variables for the whole test.
    const auto root = [](const auto& b) { return flatbuffers::GetRoot<streak::StreakInfo>(b.data()); };
    // The first argument is the earlier state and the second the new one. Both the step from
    // Started to Unlocked and the count of 3 are needed: the same step at 4 stays silent, and so
    // does a repeat of the unlocked state, which keeps an unchanged streak from being announced
    // again.
    EXPECT_TRUE(StreakRules::AnnouncesNewStreak(root(started2), *root(unlocked3)));
    EXPECT_FALSE(StreakRules::AnnouncesNewStreak(root(started2), *root(unlocked4)));
    EXPECT_FALSE(StreakRules::AnnouncesNewStreak(root(atRisk2), *root(unlocked3)));
    EXPECT_FALSE(StreakRules::AnnouncesNewStreak(root(unlocked3), *root(unlocked3)));
    // With no earlier state there is no transition to see, so a streak met for the first time is
    // not announced.
    EXPECT_FALSE(StreakRules::AnnouncesNewStreak(nullptr, *root(unlocked3)));
}

TEST(StreakRulesTest, AnOfferRestoresFreeThenAtItsPriceElseNotAtAll) {
    struct Case {
        int32_t freeLeft;
        bool priced;
        StreakRules::Restore expected;
    };
    // Free restores are looked at first, so 2 left with a price is still Free. At 0 or below the
    // price decides: present means Paid, absent means Unavailable. A negative count is treated as
    // none left.
    const Case cases[] = {
        {1, false, StreakRules::Restore::Free},        {2, true, StreakRules::Restore::Free},
        {0, true, StreakRules::Restore::Paid},         {-1, true, StreakRules::Restore::Paid},
        {0, false, StreakRules::Restore::Unavailable},
    };
    for (const auto& c : cases) {
        flatbuffers::FlatBufferBuilder builder;
        // A null offset leaves the price out, and its absence is what the rule tests. The price
        // has to exist before the metadata that points at it is created.
        const auto price = c.priced ? fbs::item::CreateCurrencyCost(builder, 30) : 0;
        builder.Finish(streak::CreateRestoreMetadata(builder, 0, 600, c.freeLeft, price));
        // RestoreKind receives only the offer and no current time, so it cannot tell whether the
        // deadline has passed. That question belongs to CanRestore.
        EXPECT_EQ(StreakRules::RestoreKind(
                      *flatbuffers::GetRoot<streak::RestoreMetadata>(builder.GetBufferPointer())),
                  c.expected)
            << c.freeLeft << " " << c.priced;
    }
}

}  // namespace
}  // namespace ql
