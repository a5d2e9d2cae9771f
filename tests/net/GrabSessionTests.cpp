// Grabs and user-made grabs through the session against the loopback main
// server: a spin goes out as the second version under Shop (12) and is
// answered under Shop (13) from hand-written fixtures; a spin answer
// without its grab fails the spin before any of it could be applied; the
// user-grab events reach their signals; and what our writers send reads
// back with flatc from the server's record.
#include "base/Exceptions.h"
#include "protocol/ProtocolException.h"
#include "protocol/shop/GrabAnswers.h"
#include "protocol/shop/GrabRequests.h"
#include "protocol/shop/ShopService.h"
#include "protocol/shop/UserGrabAnswers.h"
#include "protocol/shop/UserGrabRequests.h"
#include "tests/net/ServiceSessionTest.h"
#include "tests/protocol/ProtocolTestSupport.h"

namespace ql::test {
namespace {

using namespace sessiontest;
using socket::ClientServiceType;
using socket::ServerServiceType;
using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;

// Gives the union number of a request type from the generated traits, as the single byte by which
// the loopback server picks its reaction.
template <class T>
constexpr std::uint8_t Tag() {
    return static_cast<std::uint8_t>(shop_fbs::AnyClientContentTraits<T>::enum_value);
}

// Wraps a fixture, named without its ".bin" ending, as a reaction that the server sends under its
// own Shop service number. That number differs from the one the requests come in under.
MainServer::Reaction Answer(const char* fixture) {
    return MainServer::Reaction::Answer(ServerServiceType::Shop, LoadFixture(std::string(fixture) + ".bin"));
}

// Runs Shop requests through a session and adds a decoder for the frames the server has recorded.
class GrabSessionTest : public ServiceSessionTest<ShopAnswer> {
protected:
    // Decodes the payload with flatc and the Shop schema, not with our own code. A mistake shared
    // by our writer and our reader would therefore still show in the JSON.
    Json Decoded(const MainServer::Received& frame) {
        return DecodeWithFlatc(frame.payload, "Shop", "fbs.networking.socket.shop.ClientContent");
    }
};

// What a manager does with a spin answer: check it whole, then apply.
std::string ApplySpin(const shop_fbs::SpinGachaResponseV2& answer, std::vector<std::string>& applied) {
    // CheckSpin throws when the answer lacks its grab. It has to run before the loop, because
    // otherwise rewards would already be in the list when the error came.
    const CheckedSpin checked = GrabAnswers::CheckSpin(answer);
    for (const auto* item : SpinGachaResponseV2Extensions::AllRewardItems(answer))
        applied.push_back(item->id()->str());
    return checked.Gacha->id()->str();
}

TEST_F(GrabSessionTest, SpinsGoOutAsTheSecondVersionAndAnAnswerWithoutItsGrabAppliesNothing) {
    // The two reactions for the same request type are used up in the order given: the first spin
    // gets the full answer and the second gets the one without its grab.
    server->React(ClientServiceType::Shop, Tag<shop_fbs::SpinGachaRequestV2>(), Answer("shop_spin_full"));
    server->React(ClientServiceType::Shop, Tag<shop_fbs::SpinGachaRequestV2>(), Answer("shop_spin_no_gacha"));
    std::vector<std::string> applied;
    // Send takes a writer for the request and a reader for the answer. What the reader returns
    // ends up in read, and what it throws ends up in error. The reader holds a reference to
    // applied, so the list must live until the answer has been handled.
    const auto first = Send<shop_fbs::SpinGachaRequestV2>(
        [](B& b) { return GrabRequests::Spin(b, "grab-1", shop_fbs::FreeSpinType::None, 2); },
        [&applied](const auto& answer) { return ApplySpin(answer, applied); });
    Await(first);
    // Taken between the two spins, so that the second one can be shown to have added nothing.
    const size_t afterFirst = applied.size();
    const auto second = Send<shop_fbs::SpinGachaRequestV2>(
        [](B& b) { return GrabRequests::Spin(b, "grab-1", shop_fbs::FreeSpinType::GachaFreeSpin, 1); },
        [&applied](const auto& answer) { return ApplySpin(answer, applied); });
    Await(second);

    EXPECT_EQ(first->error, nullptr);
    EXPECT_EQ(first->read, "grab-1");
    EXPECT_EQ(afterFirst, 8u);
    // As gives null when the error is absent or of another type, so the check below must stop the
    // test before the message is read.
    const auto* refused = As<ProtocolException>(second->error);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->Message(), "SpinGachaResponseV2 has no Gacha.");
    EXPECT_EQ(applied.size(), afterFirst) << "a spin without its grab credited rewards";

    // Only the second version went out: never the first, nor a kompu claim.
    const auto spins = server->ReceivedOf(ClientServiceType::Shop, 32);
    ASSERT_EQ(spins.size(), 2u);
    for (const std::uint8_t never : {3, 9, 38})
        EXPECT_TRUE(server->ReceivedOf(ClientServiceType::Shop, never).empty()) << int(never);
    // The second spin is the one decoded, since it carries the free spin type and a count that
    // differs from the first spin's 2.
    EXPECT_EQ(Decoded(spins.at(1)),
              (Json{{"content_type", "SpinGachaRequestV2"},
                    {"content", {{"id", "grab-1"}, {"free_spin_type", "GachaFreeSpin"}, {"count", 1}}}}));
}

TEST_F(GrabSessionTest, UserGrabSpinsAndSetUpsCarryOneOfEachAndRefuseAnswersWithoutTheirTable) {
    // This answer reports success but lacks its result table, so the success flag alone must not
    // be enough for the reader to accept it.
    server->React(ClientServiceType::Shop, Tag<user_grab_fbs::SpinUserGrabRequest>(),
                  Answer("shop_user_grab_spin_success_no_result"));
    server->React(ClientServiceType::Shop, Tag<user_grab_fbs::SetUserGrabRequest>(),
                  Answer("shop_user_grab_set_no_grab"));
    // UserGrabAnswers::Spin is expected to throw before Success is read, so neither "won" nor
    // "other" should come back. The missing table has to appear as the error of the call.
    const auto spin = Send<user_grab_fbs::SpinUserGrabRequest>(
        [](B& b) { return UserGrabRequests::Spin(b, "ug-1"); },
        [](const auto& answer) { return UserGrabAnswers::Spin(answer).Success ? "won" : "other"; });
    Await(spin);
    const auto* refused = As<ProtocolException>(spin->error);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->Message(), "SpinUserGrabResponse has no Result.");

    const auto set = Send<user_grab_fbs::SetUserGrabRequest>(
        [](B& b) {
            // Price is an offset into the same builder. It is created before Set starts the
            // request table, because FlatBuffers does not allow one table to be built inside
            // another.
            UserGrabSetup setup;
            setup.RoomId = "room-1";
            setup.EntityId = "ent-3";
            setup.Price = fbs::item::CreateCurrencyCost(b, 20);
            setup.Title = "Lucky dip";
            return UserGrabRequests::Set(b, setup);
        },
        [](const auto& answer) { return UserGrabAnswers::Grab(answer).id()->str(); });
    Await(set);
    const auto* noGrab = As<ProtocolException>(set->error);
    ASSERT_NE(noGrab, nullptr);
    EXPECT_EQ(noGrab->Message(), "SetUserGrabResponse has no Grab.");

    // As in the spin test, the literal numbers pin the wire values: 28 for the spin and 27 for the
    // set-up.
    const auto spins = server->ReceivedOf(ClientServiceType::Shop, 28);
    const auto setups = server->ReceivedOf(ClientServiceType::Shop, 27);
    ASSERT_EQ(spins.size(), 1u);
    ASSERT_EQ(setups.size(), 1u);
    // The caller gave only the grab id, so the count of 1 comes from the request writer.
    EXPECT_EQ(Decoded(spins.at(0)),
              (Json{{"content_type", "user_grab_SpinUserGrabRequest"}, {"content", {{"grab_id", "ug-1"}, {"count", 1}}}}));
    // The single Price goes out as a list with one entry. Probabilities and items were not set,
    // and they still travel as empty arrays and not as absent fields.
    EXPECT_EQ(Decoded(setups.at(0)),
              (Json{{"content_type", "user_grab_SetUserGrabRequest"},
                    {"content",
                     {{"room_id", "room-1"},
                      {"entity_id", "ent-3"},
                      {"cost", {{{"amount", 20}}}},
                      {"probabilities", Json::array()},
                      {"items", Json::array()},
                      {"title", "Lucky dip"}}}}));
}

TEST_F(GrabSessionTest, UserGrabEventsReachTheirSignals) {
    std::vector<std::string> updates;
    // The delegate is a named object because the same one is passed to RemoveListener later. It
    // refers to locals of this test, so it must be removed before they go out of scope.
    SignalDelegate<ServerMessage<user_grab_fbs::UserGrabUpdatedEvent>> onUpdate(
        [&](const ServerMessage<user_grab_fbs::UserGrabUpdatedEvent>& message) {
            const auto update = UserGrabEvents::Read(*message.Content);
            // Read gives an empty result for an event without its grab. Recording "dropped" keeps
            // the event's place in the list, so the test can see that it arrived and was refused.
            if (!update)
                updates.push_back("dropped");
            else
                updates.push_back(update->Grab->id()->str() +
                                  (update->SpinRecord ? " " + update->SpinRecord->spin_id()->str() : ""));
        });
    int owner = 0;
    SignalDelegate<ServerMessage<user_grab_fbs::NotifyUserGrabOwnerEvent>> onOwner(
        [&](const ServerMessage<user_grab_fbs::NotifyUserGrabOwnerEvent>&) { ++owner; });
    Signal<ServerMessage<user_grab_fbs::UserGrabUpdatedEvent>>::AddListener(onUpdate);
    Signal<ServerMessage<user_grab_fbs::NotifyUserGrabOwnerEvent>>::AddListener(onOwner);

    // The event without its grab is pushed between good ones. The events after it show that a bad
    // event does not stop later delivery.
    server->Push(ServerServiceType::Shop, LoadFixture("shop_user_grab_updated.bin"));
    server->Push(ServerServiceType::Shop, LoadFixture("shop_user_grab_owner_notified.bin"));
    server->Push(ServerServiceType::Shop, LoadFixture("shop_user_grab_updated_no_grab.bin"));
    server->Push(ServerServiceType::Shop, LoadFixture("shop_user_grab_updated_spin.bin"));
    server->Push(ServerServiceType::Shop, LoadFixture("shop_user_grab_owner_notified.bin"));
    // Waits for both signals, since the number of updates says nothing about the owner events. The
    // refused event counts as an update here, which makes three.
    const bool arrived = RunUntil([&] { return updates.size() == 3 && owner == 2; });

    // The listeners are removed before the assertion. A failing ASSERT returns from the test at
    // once and would leave them registered with references to dead locals.
    Signal<ServerMessage<user_grab_fbs::NotifyUserGrabOwnerEvent>>::RemoveListener(onOwner);
    Signal<ServerMessage<user_grab_fbs::UserGrabUpdatedEvent>>::RemoveListener(onUpdate);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(updates, (std::vector<std::string>{"ug-1", "dropped", "ug-1 spin-4"}));
    EXPECT_EQ(owner, 2);
    // A malformed event costs only itself, and the connection stays up.
    EXPECT_EQ(session->State(), SessionState::Connected);
}

}  // namespace
}  // namespace ql::test
