// The user-made grab messages: our writers read back with flatc, the
// required fields that refuse a request, and the readers that refuse an
// answer without its grab or a spin result without its table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ProtocolTestSupport.h"
#include "core/Log.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/ProtocolException.h"
#include "protocol/VerifiedBuffer.h"
#include "protocol/shop/ShopService.h"
#include "protocol/shop/UserGrabAnswers.h"
#include "protocol/shop/UserGrabRequests.h"

namespace ql {
namespace {

using fbs::item::ItemRarity;
using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;

// Runs one writer and returns what the server side would see, as JSON. The request goes through
// the real shop wrapping, the outer ClientMessage is opened, and only its payload is decoded by
// flatc against the schema, so the check does not depend on our own readers. Fields left at their
// schema default are not written and are therefore missing from the JSON.
template <class Request>
Json Written(const std::function<flatbuffers::Offset<Request>(B&)>& write) {
    auto builder = FlatBufferBuilderPool::Get();
    const auto offset = write(*builder);
    // The offset only has meaning inside the builder that produced it, so both are handed over
    // together. The builder is moved and must not be touched after this line.
    const ClientRequest request = WrapShopRequest(std::move(builder), offset);
    const auto message = VerifiedBuffer<fbs::networking::socket::ClientMessage>::Open(request.Payload, "message");
    return test::DecodeWithFlatc(std::span(message->payload()->data(), message->payload()->size()), "Shop",
                                 "fbs.networking.socket.shop.ClientContent");
}

// Builds the expected form of a union in flatc's JSON: the tag's name beside the member's own
// fields. A member from a nested namespace carries that namespace in its name, as in
// user_grab_SpinUserGrabRequest.
Json Member(const char* type, Json content) {
    return {{"content_type", type}, {"content", std::move(content)}};
}

// Spin takes no count from its caller, yet 1 has to appear on the wire. The other requests show
// the opposite case, where a value that was not given or equals the default leaves no trace.
TEST(UserGrabRequestTest, SpinsAreAlwaysOneAndHistoryPagesCarryTheirCursorOnlyWhenGiven) {
    EXPECT_EQ(Written<user_grab_fbs::SpinUserGrabRequest>([](B& b) { return UserGrabRequests::Spin(b, "ug-1"); }),
              Member("user_grab_SpinUserGrabRequest", {{"grab_id", "ug-1"}, {"count", 1}}));
    EXPECT_EQ(Written<user_grab_fbs::GetUserGrabSpinHistoryRequest>(
                  [](B& b) { return UserGrabRequests::SpinHistory(b, "ug-1", std::nullopt); }),
              Member("user_grab_GetUserGrabSpinHistoryRequest", {{"grab_id", "ug-1"}}));
    // Compared with the case above, the cursor is the only difference: nullopt leaves last_spin_id
    // out completely instead of sending an empty string.
    EXPECT_EQ(Written<user_grab_fbs::GetUserGrabSpinHistoryRequest>(
                  [](B& b) { return UserGrabRequests::SpinHistory(b, "ug-1", "spin-4"); }),
              Member("user_grab_GetUserGrabSpinHistoryRequest", {{"grab_id", "ug-1"}, {"last_spin_id", "spin-4"}}));
    // Switching a grab off is sent as the absence of enabled, since false is the default and is
    // not written. Only true shows up, as the next case checks.
    EXPECT_EQ(Written<user_grab_fbs::EnableUserGrabRequest>(
                  [](B& b) { return user_grab_fbs::CreateEnableUserGrabRequestDirect(b, "ug-1", false); }),
              Member("user_grab_EnableUserGrabRequest", {{"grab_id", "ug-1"}}));
    EXPECT_EQ(Written<user_grab_fbs::EnableUserGrabRequest>(
                  [](B& b) { return user_grab_fbs::CreateEnableUserGrabRequestDirect(b, "ug-1", true); }),
              Member("user_grab_EnableUserGrabRequest", {{"grab_id", "ug-1"}, {"enabled", true}}));
}

// Neither list is sorted: Rare comes before Common, and c-2 before c-1. A writer that sorted or
// grouped its input would fail the comparison, because JSON arrays compare in order.
TEST(UserGrabRequestTest, SettingUpAGrabWritesOnePriceAndKeepsTheOwnersOrder) {
    const RarityChance chances[] = {{ItemRarity::Rare, 30}, {ItemRarity::Common, 70}, {ItemRarity::Epic, 0}};
    // Makes one writer for each grab id, so both cases share the same set-up. The id is captured
    // by value because it is a parameter of this outer lambda and is gone by the time the inner
    // one runs; the chances outlive both and can be captured by reference.
    const auto write = [&](std::optional<std::string_view> grabId) {
        return [&, grabId](B& b) {
            // The items and the price below are offsets into b, so they have to be created inside
            // the callback and before Set writes the table that refers to them.
            const flatbuffers::Offset<fbs::item::GameItem> items[] = {
                fbs::item::CreateGameItemDirect(b, "c-2", fbs::item::GameItemType::Clothing, 1),
                fbs::item::CreateGameItemDirect(b, "c-1", fbs::item::GameItemType::Clothing, 4),
            };
            UserGrabSetup setup;
            setup.RoomId = "room-1";
            setup.EntityId = "ent-3";
            setup.GrabId = grabId;
            // One price goes in, but the schema field is a list, so the expected JSON has cost as
            // an array with a single entry.
            setup.Price = fbs::item::CreateCurrencyCost(b, 25, fbs::item::CurrencyType::Gold);
            setup.Chances = chances;
            setup.Items = items;
            setup.Title = "Lucky dip";
            return UserGrabRequests::Set(b, setup);
        };
    };
    Json expected = {{"room_id", "room-1"},
                     {"entity_id", "ent-3"},
                     {"cost", {{{"amount", 25}, {"type", "Gold"}}}},
                     // A chance of 0 is the default and stays unwritten.
                     {"probabilities",
                      {{{"rarity", "Rare"}, {"probability", 30}},
                       {{"rarity", "Common"}, {"probability", 70}},
                       {{"rarity", "Epic"}}}},
                     {"items",
                      {{{"id", "c-2"}, {"type", "Clothing"}, {"amount", 1}},
                       {{"id", "c-1"}, {"type", "Clothing"}, {"amount", 4}}}},
                     {"title", "Lucky dip"}};
    EXPECT_EQ(Written<user_grab_fbs::SetUserGrabRequest>(write(std::nullopt)),
              Member("user_grab_SetUserGrabRequest", expected));
    // The same expectation is reused with one key added, which shows that giving a grab id changes
    // nothing else in the request.
    expected["grab_id"] = "ug-1";
    EXPECT_EQ(Written<user_grab_fbs::SetUserGrabRequest>(write("ug-1")),
              Member("user_grab_SetUserGrabRequest", expected));
}

// Calls the generated Create functions directly rather than UserGrabRequests, so it is the
// required mark in the schema that is being tested. A missing field has to surface as
// FlatBufferCheckException while the request is built, before anything could be sent.
TEST(UserGrabRequestTest, RequiredFieldsLeftOutFailTheBuild) {
    // An offset of 0 means no value, so the field is not added to the table. The strings are
    // created as arguments and are therefore finished before the table starts. The four zeros in
    // the middle leave the optional fields out.
    const auto set = [](B& b, bool room, bool entity, bool title) {
        user_grab_fbs::CreateSetUserGrabRequest(b, room ? b.CreateString("room-1") : 0,
                                                entity ? b.CreateString("ent-3") : 0, 0, 0, 0, 0,
                                                title ? b.CreateString("Lucky dip") : 0);
    };
    const std::pair<const char*, std::function<void(B&)>> missing[] = {
        {"set up without title", [&](B& b) { set(b, true, true, false); }},
        {"set up without room", [&](B& b) { set(b, false, true, true); }},
        {"set up without entity", [&](B& b) { set(b, true, false, true); }},
        {"claim without grab", [](B& b) { user_grab_fbs::CreateClaimUserGrabRequest(b); }},
        {"switch without grab", [](B& b) { user_grab_fbs::CreateEnableUserGrabRequest(b, 0, true); }},
        {"fetch without grab", [](B& b) { user_grab_fbs::CreateGetUserGrabRequest(b); }},
        {"history without grab", [](B& b) { user_grab_fbs::CreateGetUserGrabSpinHistoryRequest(b); }},
        {"spin without grab", [](B& b) { user_grab_fbs::CreateSpinUserGrabRequest(b, 0, 1); }},
    };
    for (const auto& [name, build] : missing) {
        // A new builder for each case keeps whatever a failed build left behind from reaching the
        // next one.
        B b;
        EXPECT_THROW(build(b), FlatBufferCheckException) << name;
    }
    // Without a grab id the set-up is complete.
    B b;
    // The counterpart to the refusals: with room, entity and title present the same helper
    // succeeds, so the cases above fail because of the missing field and not because of the
    // helper.
    EXPECT_NO_THROW(set(b, true, true, true));
}

// ---- Answers and events -------------------------------------------------------

class UserGrabReadTest : public ::testing::Test {
protected:
    // Collects warnings only, so messages at other levels do not disturb the exact comparison in
    // the update test. The handler is kept in a member because the same object has to be given to
    // Remove later.
    void SetUp() override {
        _onLog = Log::LogAddedHandler([this](LogLevel level, const std::string& text) {
            if (level == LogLevel::Warning)
                warnings.push_back(text);
        });
        Log::LogAdded.Add(_onLog);
    }
    // The handler captures this, so it has to be removed before the fixture object is destroyed; a
    // later log call would otherwise write into a dead vector. GoogleTest runs TearDown even after
    // a fatal failure in the test body.
    void TearDown() override { Log::LogAdded.Remove(_onLog); }

    // Returns a reference into the fixture's bytes, which stay in members until the test ends, so
    // a test can open several files and keep using the earlier ones. When _bytes grows, the inner
    // vectors are moved and their heap storage stays where it is, so references already handed out
    // remain valid.
    const shop_fbs::ServerContent& Open(const std::string& fixture) {
        _bytes.push_back(test::LoadFixture(fixture + ".bin"));
        _contents.push_back(VerifiedBuffer<shop_fbs::ServerContent>::Open(_bytes.back(), "Shop content"));
        return *_contents.back().Root();
    }

    // Dereferences the accessor without a check, so the named fixture has to hold a spin response;
    // with any other member the pointer would be null.
    const user_grab_fbs::SpinUserGrabResponse& Spin(const std::string& fixture) {
        return *Open(fixture).content_as_user_grab_SpinUserGrabResponse();
    }

    std::vector<std::string> warnings;

private:
    Log::LogAddedHandler _onLog;
    // Declared before _contents so that it is destroyed after it: members go in reverse order, and
    // the opened buffers refer to these bytes.
    std::vector<std::vector<uint8_t>> _bytes;
    std::vector<VerifiedBuffer<shop_fbs::ServerContent>> _contents;
};

// Turns a refusal into a string that can be compared. When nothing is thrown the result is "read",
// which matches no expected message and so shows up plainly in the failure text. Other exception
// types pass through and fail the test.
std::string Refusal(const std::function<void()>& read) {
    try {
        read();
    } catch (const ProtocolException& e) {
        return e.Message();
    }
    return "read";
}

// The result type decides which pointer is set: none leaves both null, success and failure set one
// each. A type that promises a table which is missing is an error, which keeps it apart from an
// answer with no result at all.
TEST_F(UserGrabReadTest, SpinResultsByType) {
    const auto none = UserGrabAnswers::Spin(Spin("shop_user_grab_spin_none"));
    EXPECT_EQ(none.Success, nullptr);
    EXPECT_EQ(none.Failed, nullptr);

    const auto won = UserGrabAnswers::Spin(Spin("shop_user_grab_spin_success"));
    EXPECT_EQ(won.Failed, nullptr);
    ASSERT_NE(won.Success, nullptr);
    EXPECT_EQ(won.Success->rewards()->Get(0)->id()->str(), "c-1");
    EXPECT_EQ(won.Success->wallet()->bubbles(), 80u);
    // The success table has its own Grab overload, so the grab is reached in the same way as for
    // the other answers.
    EXPECT_EQ(UserGrabAnswers::Grab(*won.Success).id()->str(), "ug-1");

    const auto refused = UserGrabAnswers::Spin(Spin("shop_user_grab_spin_failed"));
    EXPECT_EQ(refused.Success, nullptr);
    ASSERT_NE(refused.Failed, nullptr);
    EXPECT_EQ(refused.Failed->reason(), user_grab_fbs::SpinUserGrabFailedReason::TooMuchContention);
    EXPECT_EQ(UserGrabAnswers::Spin(Spin("shop_user_grab_spin_failed_default")).Failed->reason(),
              user_grab_fbs::SpinUserGrabFailedReason::NotAvailable);

    // The first two cases have a type but no table behind it and share one message. In the third
    // the table is there without its grab, and Spin itself already refuses it, so a caller that
    // receives a Success can rely on the grab being present.
    const std::pair<const char*, const char*> broken[] = {
        {"shop_user_grab_spin_success_no_result", "SpinUserGrabResponse has no Result."},
        {"shop_user_grab_spin_failed_no_result", "SpinUserGrabResponse has no Result."},
        {"shop_user_grab_spin_success_no_grab", "SpinUserGrabSuccess has no Grab."},
    };
    for (const auto& [fixture, message] : broken)
        EXPECT_EQ(Refusal([&] { UserGrabAnswers::Spin(Spin(fixture)); }), message) << fixture;
}

// Each answer type has its own Grab overload, and the message has to name the answer that was
// incomplete. The first half reads a full grab, the second half sends three incomplete answers
// through Refusal.
TEST_F(UserGrabReadTest, AnswersWithoutTheirGrabFailNamingIt) {
    // This reference points into the buffer kept by the fixture, which is why it can still be used
    // after the statement that opened the file.
    const auto& grab = UserGrabAnswers::Grab(*Open("shop_user_grab_get").content_as_user_grab_GetUserGrabResponse());
    EXPECT_EQ(grab.title()->str(), "Lucky dip");
    EXPECT_EQ(grab.state(), fbs::shop::UserGrabState::Enabled);
    EXPECT_EQ(grab.version(), 9u);
    // Two prices on the wire; the first is the grab's.
    ASSERT_EQ(grab.cost()->size(), 2u);
    EXPECT_EQ(grab.cost()->Get(0)->amount(), 20);
    EXPECT_EQ(grab.probabilities()->Get(1)->rarity(), ItemRarity::Rare);
    EXPECT_EQ(grab.user()->username()->str(), "ann");

    EXPECT_EQ(Refusal([&] {
                  UserGrabAnswers::Grab(*Open("shop_user_grab_get_no_grab").content_as_user_grab_GetUserGrabResponse());
              }),
              "GetUserGrabResponse has no Grab.");
    EXPECT_EQ(Refusal([&] {
                  UserGrabAnswers::Grab(
                      *Open("shop_user_grab_enable_no_grab").content_as_user_grab_EnableUserGrabResponse());
              }),
              "EnableUserGrabResponse has no Grab.");
    EXPECT_EQ(Refusal([&] {
                  UserGrabAnswers::Grab(*Open("shop_user_grab_set_no_grab").content_as_user_grab_SetUserGrabResponse());
              }),
              "SetUserGrabResponse has no Grab.");
}

// Unlike the answers, an update without its grab does not throw. Read logs a warning and returns
// an empty optional, so one bad event is dropped without an exception reaching the caller.
TEST_F(UserGrabReadTest, UpdatesCarryTheGrabAndTheSpinWhenThereWasOne) {
    const auto alone =
        UserGrabEvents::Read(*Open("shop_user_grab_updated").content_as_user_grab_UserGrabUpdatedEvent());
    ASSERT_TRUE(alone.has_value());
    EXPECT_EQ(alone->Grab->id()->str(), "ug-1");
    // A null SpinRecord is a normal result and means the update was not caused by a spin; callers
    // have to test it before reading.
    EXPECT_EQ(alone->SpinRecord, nullptr);

    const auto spun =
        UserGrabEvents::Read(*Open("shop_user_grab_updated_spin").content_as_user_grab_UserGrabUpdatedEvent());
    ASSERT_TRUE(spun.has_value());
    ASSERT_NE(spun->SpinRecord, nullptr);
    EXPECT_EQ(spun->SpinRecord->spin_id()->str(), "spin-4");
    // The value is signed and relative, and a spin in the past is negative, here -30.
    EXPECT_EQ(spun->SpinRecord->spun_in(), -30);
    EXPECT_EQ(spun->SpinRecord->user()->username()->str(), "bo");
    // Checked before the broken event is read, so the single warning expected at the end can only
    // come from that event.
    EXPECT_TRUE(warnings.empty());

    EXPECT_FALSE(
        UserGrabEvents::Read(*Open("shop_user_grab_updated_no_grab").content_as_user_grab_UserGrabUpdatedEvent())
            .has_value());
    EXPECT_EQ(warnings, (std::vector<std::string>{"Dropped a user grab update: UserGrabUpdatedEvent has no Grab."}));
}

}  // namespace
}  // namespace ql
