/*
 * Drives the world directory manager through a connected session against a loopback server,
 * checking the requests it sends and the objects, signals and toasts that follow from the answers.
 * A test queues answers or refusals by request tag before it makes the calls that use them. A
 * helper then runs the engine until the call's task ends and leaves an error in a shared exception
 * pointer, which the test checks before it trusts the result. The received payloads are decoded
 * afterwards and compared field by field. The signal listeners and the recording executor share a
 * count of reviews, which shows whether an announcement came before its toast.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "app/CoreModule.h"
#include "app/Settings.h"
#include "app/commands/AppCommandScheduler.h"
#include "app/commands/IAppCommandExecutor.h"
#include "app/commands/ShowConfirmationToast.h"
#include "app/localization/BuiltInLocalization.h"
#include "app/localization/LocalizationManager.h"
#include "app/networking/AnyLoginType.h"
#include "app/networking/LoginCredentials.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "model/users/User.h"
#include "model/users/UserManager.h"
#include "model/users/UserStatus.h"
#include "model/worlds/WorldDirectoryManager.h"
#include "model/worlds/WorldDirectorySignals.h"
#include "model/worlds/WorldInfo.h"
#include "model/worlds/WorldProfile.h"
#include "model/worlds/WorldReleaseNotes.h"
#include "model/worlds/WorldReview.h"
#include "net/HttpManager.h"
#include "net/Session.h"
#include "protocol/Socket_generated.h"
#include "protocol/World_generated.h"
#include "tests/model/worlds/WorldFixtures.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/MainServer.h"
#include "tests/support/TempDirectory.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
namespace socket = fbs::networking::socket;
namespace world_socket = fbs::networking::socket::world;
using Tag = world_socket::AnyClientContent;

// Shows nothing; records each command with the review signals heard
// before it, so a test can tell the order.
class RecordingExecutor final : public IAppCommandExecutor {
public:
    std::shared_ptr<void> Execute(const std::shared_ptr<IAppCommand>& command) override {
        if (const auto* toast = dynamic_cast<const ShowConfirmationToast*>(command.get()))
            toasts.push_back({toast->Message.value_or("<none>"), toast->ShouldClearQueue, reviewsHeard});
        return nullptr;
    }
    struct Toast {
        std::string text;
        bool clearsQueue;
        // A copy of the count at the moment the toast ran: 1 means that one review had already
        // been announced by then, 0 that the toast came first.
        int reviewsHeardBefore;
    };
    std::vector<Toast> toasts;
    // Raised by the fixture's review listener, not by the executor itself.
    int reviewsHeard = 0;
};

// Signed in against the loopback main server, which answers the world
// service by tag from the fixtures a test names.
class WorldDirectoryTest : public ::testing::Test {
protected:
    // The order matters: the engine exists before any module is created, the loopback server is
    // chosen before the session binds, and the listeners are added before the connection is made.
    // A test body starts only once the session is connected, since the closing assertion is fatal.
    void SetUp() override {
        engine::Engine::Options options;
        options.temporaryCachePath = _cache.Path();
        options.persistentDataPath = _persistent.Path();
        _engine = std::make_unique<engine::Engine>(options);
        Async::Load();
        _server.AnswerLoginsWith("5f0000000000000000000001");
        test::UseLoopbackServer(_server, _persistent.Path());
        _core = BindNow<CoreModule>();
        _settings = BindNow<Settings>();
        LocalizationManager::SetDatabase(BuiltInLocalization::CreateDatabase());
        Settings::SetLanguage("en");
        _localization = BindNow<LocalizationManager>();
        _http = BindNow<HttpManager>();
        _session = BindNow<Session>();
        // Shorter than the 10 s that RunUntil waits by default, so a request left without an
        // answer can fail by itself before the wait runs out.
        _session->SetRequestTimeout(2s);
        _users = BindNow<UserManager>();
        _worlds = BindNow<WorldDirectoryManager>();
        _commands = BindNow<AppCommandScheduler>();
        _commands->SetExecutor(_executor);
        // The listener is named by object and method; TearDown passes the same pair to take it off
        // again.
        Signal<>::AddListener<FollowedWorldsUpdate>({this, &WorldDirectoryTest::OnFollowed});
        Signal<>::AddListener<WorldReviewUpdate>({this, &WorldDirectoryTest::OnReviewed});
        LoginCredentials credentials;
        credentials.LoginType = AnyLoginType::LoginDeviceId;
        credentials.AccessToken = "device-1";
        _session->Connect(credentials);
        ASSERT_TRUE(RunUntil([&] { return _session->State() == SessionState::Connected; }));
    }

    // Listeners go first, so nothing raised while closing reaches the fixture. The modules are
    // then unbound in the exact reverse of their binding, which keeps the session bound until the
    // managers above it are gone, and the settings bound until the language has been reset.
    void TearDown() override {
        Signal<>::RemoveListener<FollowedWorldsUpdate>({this, &WorldDirectoryTest::OnFollowed});
        Signal<>::RemoveListener<WorldReviewUpdate>({this, &WorldDirectoryTest::OnReviewed});
        _session->Disconnect();
        _commands->Unbind();
        _worlds->Unbind();
        _users->Unbind();
        _session->Unbind();
        _http->Unbind();
        _localization->Unbind();
        LocalizationManager::SetDatabase(nullptr);
        Settings::SetLanguage(std::nullopt);
        _settings->Unbind();
        _core->Unbind();
        // The condition never holds, so this runs the engine for the full 20 ms, giving work left
        // over from the disconnect and the unbinding a chance to finish while the async support
        // and the engine still exist.
        RunUntil([] { return false; }, 20ms);
        Async::Unload();
        _engine.reset();
        // The injector and the choice of server are reached through static or free functions and
        // would outlast this fixture, so they are cleared for the next test.
        ModuleInjector::ResetForTests();
        test::ForgetLoopbackServer();
    }

    // Binding has to complete within the call, because the engine is not run here; a module that
    // needed a frame to bind would fail the check. The check is an EXPECT because a fatal
    // assertion cannot be used in a function that returns a value.
    template <class M>
    std::shared_ptr<M> BindNow() {
        auto module = engine::ScriptableObject::CreateInstance<M>();
        EXPECT_TRUE(module->BindAsync(nullptr).IsCompletedSuccessfully());
        return module;
    }

    // The result tells whether the condition was met, which SetUp asserts on. The limit is real
    // time, 10 s unless the caller gives less.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        return _engine->RunUntil(done, 1000000, limit, 1.0f / 60, 1ms);
    }

    // Runs one call to its end with the fixture's own loop. An error is not thrown here but left
    // in _failure, so a test checks that before it uses the returned value.
    template <class T>
    T Call(std::function<base::Task<T>(std::shared_ptr<AsyncContext>)> call) {
        return test::CallToEnd<T>([this](auto done) { return RunUntil(done); }, std::move(call), _failure);
    }
    // Call needs a value to return, so a task without one is wrapped in a task that yields true;
    // an error from the inner call still passes through the co_await. The inner call is captured
    // by copy because this function's parameter should not be what the coroutine depends on.
    void CallVoid(std::function<base::Task<>(std::shared_ptr<AsyncContext>)> call) {
        Call<bool>([call](std::shared_ptr<AsyncContext> ctx) -> base::Task<bool> {
            co_await call(ctx);
            co_return true;
        });
    }

    // Answers added for the same tag are used in turn, one for each request, and a refusal can be
    // queued behind an answer in the same way.
    void Answer(Tag tag, const std::string& fixture) { test::AnswerWorldRequest(_server, tag, fixture); }
    void Refuse(Tag tag) { test::RefuseWorldRequest(_server, tag, "The world is not available."); }

    // The one request of the tag the server received; kept for the test.
    template <class Request>
    const Request* Sent(Tag tag) {
        // The returned request is a view into the payload bytes, so the received messages must
        // outlive this function. They are kept in a list, where adding another entry moves none of
        // the earlier ones; a test can therefore hold several requests at once.
        const auto& sent =
            _sent.emplace_back(_server.ReceivedOf(socket::ClientServiceType::World, static_cast<uint8_t>(tag)));
        // Only a single request is expected, so a test that repeats a tag reads the server's
        // record directly instead. With none the result is null, as it is when the content is of
        // another type, which is why callers assert on the pointer first.
        EXPECT_EQ(sent.size(), 1u);
        if (sent.empty())
            return nullptr;
        return flatbuffers::GetRoot<world_socket::ClientContent>(sent[0].payload.data())->content_as<Request>();
    }

    void OnFollowed(const FollowedWorldsUpdate& signal) { _followed.push_back(signal); }
    // Also raises the executor's count, so a toast that runs after this signal records it and one
    // that ran before does not.
    void OnReviewed(const WorldReviewUpdate& signal) {
        _reviewed.push_back(signal.WorldId);
        ++_executor->reviewsHeard;
    }

    // The folders are declared before the engine and so are destroyed after it, whichever way the
    // fixture ends.
    test::TempDirectory _cache;
    test::TempDirectory _persistent;
    std::unique_ptr<engine::Engine> _engine;
    test::MainServer _server;
    std::shared_ptr<CoreModule> _core;
    std::shared_ptr<Settings> _settings;
    std::shared_ptr<LocalizationManager> _localization;
    std::shared_ptr<HttpManager> _http;
    std::shared_ptr<Session> _session;
    std::shared_ptr<UserManager> _users;
    std::shared_ptr<WorldDirectoryManager> _worlds;
    std::shared_ptr<AppCommandScheduler> _commands;
    // Created with the fixture and shared with the scheduler, so the test reads the very object
    // that receives the commands.
    std::shared_ptr<RecordingExecutor> _executor = std::make_shared<RecordingExecutor>();
    std::vector<std::string> _reviewed;
    std::list<std::vector<test::MainServer::Received>> _sent;
    std::vector<FollowedWorldsUpdate> _followed;
    // Null as long as the calls succeed; otherwise it holds the error for a test to check or
    // rethrow.
    std::exception_ptr _failure;
};

TEST_F(WorldDirectoryTest, TheFeaturedPageAsksTheServersPageSizeAndKeepsItsSections) {
    Answer(Tag::GetFeaturedWorldsRequest, "worlddir_featured_answer");
    const auto page = Call<WorldsPage>([&](auto ctx) { return _worlds->GetFeaturedWorldsAsync(ctx, 3); });
    ASSERT_FALSE(_failure);
    const auto* request = Sent<world_socket::GetFeaturedWorldsRequest>(Tag::GetFeaturedWorldsRequest);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->page(), 3);
    // The call gives only a page, so the manager fills in -1 for the size.
    EXPECT_EQ(request->page_size(), -1);
    ASSERT_EQ(page.Worlds.size(), 1u);
    EXPECT_EQ(page.Worlds[0]->Id(), "w-harbor");
    EXPECT_TRUE(page.HasMore);
    // The page's own worlds and its sections stay apart: w-harbor is listed directly, while w-cave
    // is found only inside the section "top".
    ASSERT_EQ(page.Sections.size(), 1u);
    EXPECT_EQ(page.Sections[0]->Id(), "top");
    ASSERT_EQ(page.Sections[0]->GetWorlds().size(), 1u);
    EXPECT_EQ(page.Sections[0]->GetWorlds()[0]->Id(), "w-cave");
}

TEST_F(WorldDirectoryTest, ASectionPageNamesItsSectionAndHasNoSections) {
    Answer(Tag::GetWorldsRequest, "worlddir_section_answer");
    // Page 2 and size 7 differ, so swapping them in the request would show.
    const auto page = Call<WorldsPage>([&](auto ctx) { return _worlds->GetWorldsAsync(ctx, "new", 2, 7); });
    ASSERT_FALSE(_failure);
    const auto* request = Sent<world_socket::GetWorldsRequest>(Tag::GetWorldsRequest);
    ASSERT_TRUE(request);
    ASSERT_TRUE(request->section_id());
    EXPECT_EQ(request->section_id()->str(), "new");
    EXPECT_EQ(request->page(), 2);
    EXPECT_EQ(request->page_size(), 7);
    ASSERT_EQ(page.Worlds.size(), 2u);
    EXPECT_EQ(page.Worlds[1]->Id(), "w-plain");
    EXPECT_FALSE(page.HasMore);
    EXPECT_TRUE(page.Sections.empty());
}

// The owned room is named only when given; an answer without its profile
// fails the call.
TEST_F(WorldDirectoryTest, AProfileNamesItsOwnedRoomOnlyWhenGivenAndNeedsTheProfile) {
    // Used in call order: the first two serve the calls for w-harbor, the third the call for
    // w-gone at the end.
    Answer(Tag::GetWorldProfileRequest, "worlddir_profile_answer");
    Answer(Tag::GetWorldProfileRequest, "worlddir_profile_answer");
    Answer(Tag::GetWorldProfileRequest, "worlddir_no_profile_answer");
    const auto plain = Call<std::shared_ptr<WorldProfile>>(
        [&](auto ctx) { return _worlds->GetWorldProfileAsync(ctx, "w-harbor", std::nullopt); });
    ASSERT_FALSE(_failure);
    const auto owned = Call<std::shared_ptr<WorldProfile>>(
        [&](auto ctx) { return _worlds->GetWorldProfileAsync(ctx, "w-harbor", std::string("or-1")); });
    ASSERT_FALSE(_failure);
    ASSERT_TRUE(plain && owned);
    EXPECT_EQ(plain->Info()->Id(), "w-harbor");
    EXPECT_EQ(plain->Description(), "Boats and gulls");

    // Read directly because Sent expects a single request of the tag. It is taken before the third
    // call, hence two entries.
    const auto sent = _server.ReceivedOf(socket::ClientServiceType::World,
                                         static_cast<uint8_t>(Tag::GetWorldProfileRequest));
    ASSERT_EQ(sent.size(), 2u);
    const auto* first = flatbuffers::GetRoot<world_socket::ClientContent>(sent[0].payload.data())
                            ->content_as<world_socket::GetWorldProfileRequest>();
    const auto* second = flatbuffers::GetRoot<world_socket::ClientContent>(sent[1].payload.data())
                             ->content_as<world_socket::GetWorldProfileRequest>();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->id()->str(), "w-harbor");
    // An optional string left out of the message reads as a null pointer, so this tells an absent
    // room from an empty one.
    EXPECT_FALSE(first->owned_room_id());
    ASSERT_TRUE(second->owned_room_id());
    EXPECT_EQ(second->owned_room_id()->str(), "or-1");

    // The server does answer this call; the error arises from the answer's missing profile, and is
    // kept in _failure until it is rethrown to check its type.
    Call<std::shared_ptr<WorldProfile>>(
        [&](auto ctx) { return _worlds->GetWorldProfileAsync(ctx, "w-gone", std::nullopt); });
    ASSERT_TRUE(_failure);
    EXPECT_THROW(std::rethrow_exception(_failure), base::InvalidOperationException);
}

TEST_F(WorldDirectoryTest, ASearchReturnsTheAnswerAsItCame) {
    Answer(Tag::SearchWorldsRequest, "worlddir_search_answer");
    const auto answer = Call<TableView<world_socket::SearchWorldsResponse>>(
        [&](auto ctx) { return _worlds->SearchWorldsAsync(ctx, "boat", 4); });
    ASSERT_FALSE(_failure);
    const auto* request = Sent<world_socket::SearchWorldsRequest>(Tag::SearchWorldsRequest);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->text()->str(), "boat");
    EXPECT_EQ(request->page(), 4);
    // Vectors missing from the answer read as null, so the pointers are asserted before anything
    // is read through them.
    ASSERT_TRUE(answer->result());
    ASSERT_EQ(answer->result()->size(), 1u);
    EXPECT_TRUE(answer->has_more());
    ASSERT_TRUE(answer->suggested_tags());
    EXPECT_EQ(answer->suggested_tags()->Get(0)->str(), "boats");
}

// The follow is announced only once the server took it, with the direction
// asked; a refusal fails the call with the server's error and announces
// nothing.
TEST_F(WorldDirectoryTest, AFollowIsAnnouncedOnlyAfterTheServerAccepted) {
    // The first follow call takes the answer and the second the refusal.
    Answer(Tag::FollowWorldRequest, "worlddir_follow_answer");
    Refuse(Tag::FollowWorldRequest);
    bool announcedBeforeAnswer = false;
    CallVoid([&](auto ctx) -> base::Task<> {
        // The task is kept instead of being awaited at once, so the flag is read after the call
        // has returned but before this coroutine waits for the answer. An announcement made
        // straight away on sending would turn it true.
        auto task = _worlds->FollowWorldAsync(ctx, "w-harbor", false);
        announcedBeforeAnswer = !_followed.empty();
        co_await task;
    });
    ASSERT_FALSE(_failure);
    EXPECT_FALSE(announcedBeforeAnswer);
    const auto* request = Sent<world_socket::FollowWorldRequest>(Tag::FollowWorldRequest);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->id()->str(), "w-harbor");
    // False asks to stop following; the same request and the same signal serve both directions, so
    // the flag has to survive in each.
    EXPECT_FALSE(request->follow());
    ASSERT_EQ(_followed.size(), 1u);
    EXPECT_EQ(_followed[0].WorldId, "w-harbor");
    EXPECT_FALSE(_followed[0].Followed);

    CallVoid([&](auto ctx) { return _worlds->FollowWorldAsync(ctx, "w-cave", true); });
    EXPECT_TRUE(_failure);
    // The count still stands at the one signal from the first call, so the refused follow added
    // none.
    EXPECT_EQ(_followed.size(), 1u);
    // Two requests received shows that the second follow did reach the server, so the silence
    // comes from the refusal and not from a request that was never sent.
    EXPECT_EQ(_server.ReceivedOf(socket::ClientServiceType::World, static_cast<uint8_t>(Tag::FollowWorldRequest)).size(),
              2u);
}

// The rating screens announce the rating themselves once the like went
// through, so the manager announces nothing, not even the rating.
TEST_F(WorldDirectoryTest, ALikeSendsTheRatingAndAnnouncesNothing) {
    Answer(Tag::LikeWorldRequest, "worlddir_like_answer");
    int ratings = 0;
    // Kept in a variable because the same delegate is needed to remove it.
    SignalDelegate<WorldRatingUpdate> onRating{[&](const WorldRatingUpdate&) { ++ratings; }};
    Signal<>::AddListener(onRating);
    CallVoid([&](auto ctx) { return _worlds->LikeWorldAsync(ctx, "w-harbor", fbs::world::LikeStatus::Disliked); });
    // Removed before the first fatal assertion, which could otherwise leave the test with a
    // listener still pointing at the local counter.
    Signal<>::RemoveListener(onRating);
    EXPECT_EQ(ratings, 0);
    ASSERT_FALSE(_failure);
    const auto* request = Sent<world_socket::LikeWorldRequest>(Tag::LikeWorldRequest);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->id()->str(), "w-harbor");
    EXPECT_EQ(request->status(), fbs::world::LikeStatus::Disliked);
    EXPECT_TRUE(_followed.empty());
    EXPECT_TRUE(_reviewed.empty());
    EXPECT_TRUE(_executor->toasts.empty());
}

// A review and an edit each announce the world, then show their toast at
// once: through Execute, since nothing started the command queue here.
TEST_F(WorldDirectoryTest, ReviewsAnnounceTheWorldThenToastAtOnce) {
    // The two requests have different tags, so each finds its own answer whatever the order of
    // these lines.
    Answer(Tag::ReviewWorldRequest, "worlddir_review_answer");
    Answer(Tag::EditWorldReviewRequest, "worlddir_edit_review_answer");
    CallVoid([&](auto ctx) { return _worlds->ReviewWorldAsync(ctx, "w-harbor", "Lovely boats", true); });
    ASSERT_FALSE(_failure);
    CallVoid([&](auto ctx) { return _worlds->EditWorldReviewAsync(ctx, "w-cave", "post-3", "Too dark"); });
    ASSERT_FALSE(_failure);

    const auto* review = Sent<world_socket::ReviewWorldRequest>(Tag::ReviewWorldRequest);
    ASSERT_TRUE(review);
    EXPECT_EQ(review->id()->str(), "w-harbor");
    EXPECT_EQ(review->content()->str(), "Lovely boats");
    EXPECT_TRUE(review->post_to_feed());
    const auto* edit = Sent<world_socket::EditWorldReviewRequest>(Tag::EditWorldReviewRequest);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->world_id()->str(), "w-cave");
    EXPECT_EQ(edit->review_id()->str(), "post-3");
    EXPECT_EQ(edit->content()->str(), "Too dark");

    // Both signals carry the id of the world, not that of the edited review: the edit of post-3 is
    // announced as w-cave.
    EXPECT_EQ(_reviewed, (std::vector<std::string>{"w-harbor", "w-cave"}));
    ASSERT_EQ(_executor->toasts.size(), 2u);
    EXPECT_EQ(_executor->toasts[0].text, "Review posted");
    // The first review raises the count to 1 before its toast and the edit raises it to 2 before
    // the next. Had the toasts run first, these would be 0 and 1.
    EXPECT_EQ(_executor->toasts[0].reviewsHeardBefore, 1);
    EXPECT_FALSE(_executor->toasts[0].clearsQueue);
    EXPECT_EQ(_executor->toasts[1].text, "Review updated");
    EXPECT_EQ(_executor->toasts[1].reviewsHeardBefore, 2);
    // An empty queue, together with the two recorded toasts, shows that they ran directly and were
    // not left waiting.
    EXPECT_EQ(_commands->QueuedCount(), 0u);
}

// The failure has to end the call before both later steps, the signal and the toast; either one
// would tell the user of a review the server did not take.
TEST_F(WorldDirectoryTest, ARefusedReviewAnnouncesNothingAndShowsNoToast) {
    Refuse(Tag::ReviewWorldRequest);
    CallVoid([&](auto ctx) { return _worlds->ReviewWorldAsync(ctx, "w-harbor", "Lovely", false); });
    EXPECT_TRUE(_failure);
    EXPECT_TRUE(_reviewed.empty());
    EXPECT_TRUE(_executor->toasts.empty());
}

// The paged reads put page and size where each request wants them, whatever
// order the call takes them in.
TEST_F(WorldDirectoryTest, PagedReadsSendTheirPageAndSize) {
    Answer(Tag::GetWorldReviewsRequest, "worlddir_reviews_answer");
    Answer(Tag::GetWorldReleaseNotesRequest, "worlddir_release_notes_answer");
    Answer(Tag::GetFollowedWorldsRequestV2, "worlddir_followed_answer");
    Answer(Tag::GetWorldFollowersRequest, "worlddir_followers_answer");

    // Reviews take the page before the size, while the release notes and the followed worlds below
    // take the size first. All three are meant to send page 2 and size 9, so a swap in any of them
    // shows as 9 and 2.
    const auto reviews =
        Call<std::shared_ptr<WorldReviews>>([&](auto ctx) { return _worlds->GetWorldReviewsAsync(ctx, "w-1", 2, 9); });
    const auto notes = Call<std::shared_ptr<WorldReleaseNotesPage>>(
        [&](auto) { return _worlds->GetWorldReleaseNotesAsync("w-2", 9, 2); });
    const auto followed =
        Call<FollowedWorldsResponse>([&](auto) { return _worlds->GetWorldsFollowedByUserAsync("u-3", 9, 2); });
    // Followers take a page only; the size is the manager's own, checked below as 32.
    const auto followers = Call<std::pair<std::vector<std::shared_ptr<UserStatus>>, bool>>(
        [&](auto ctx) { return _worlds->GetWorldFollowersAsync(ctx, "w-4", 5); });
    ASSERT_FALSE(_failure);

    const auto* reviewsSent = Sent<world_socket::GetWorldReviewsRequest>(Tag::GetWorldReviewsRequest);
    const auto* notesSent = Sent<world_socket::GetWorldReleaseNotesRequest>(Tag::GetWorldReleaseNotesRequest);
    const auto* followedSent = Sent<world_socket::GetFollowedWorldsRequestV2>(Tag::GetFollowedWorldsRequestV2);
    const auto* followersSent = Sent<world_socket::GetWorldFollowersRequest>(Tag::GetWorldFollowersRequest);
    ASSERT_TRUE(reviewsSent && notesSent && followedSent && followersSent);
    // The requests are of different types, and one calls its id user_id, so their fields are
    // copied into a common shape that a single loop can check.
    struct Case {
        const char* name;
        std::string id;
        int page;
        int pageSize;
    } const cases[] = {
        {"reviews", reviewsSent->id()->str(), reviewsSent->page(), reviewsSent->page_size()},
        {"release notes", notesSent->id()->str(), notesSent->page(), notesSent->page_size()},
        {"followed worlds", followedSent->user_id()->str(), followedSent->page(), followedSent->page_size()},
    };
    // Matched to the cases by position, so both lists must keep the same order.
    const std::string ids[] = {"w-1", "w-2", "u-3"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].id, ids[i]) << cases[i].name;
        EXPECT_EQ(cases[i].page, 2) << cases[i].name;
        EXPECT_EQ(cases[i].pageSize, 9) << cases[i].name;
    }
    EXPECT_EQ(followersSent->id()->str(), "w-4");
    EXPECT_EQ(followersSent->page(), 5);
    EXPECT_EQ(followersSent->page_size(), 32);

    ASSERT_TRUE(reviews);
    EXPECT_TRUE(reviews->HasMore());
    EXPECT_EQ(reviews->SpecialPostIds(), std::vector<std::string>{"post-7"});
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->ReleaseNotes().size(), 2u);
    EXPECT_EQ(notes->ReleaseNotes()[1]->Version(), "1.1");
    EXPECT_TRUE(followed.Worlds.empty());
    EXPECT_FALSE(followed.HasMore);
    // The call returns the followers in the order of the answer, paired with whether more pages
    // follow.
    ASSERT_EQ(followers.first.size(), 2u);
    EXPECT_EQ(followers.first[0]->GetUser()->Name(), std::optional<std::string>("bea"));
    EXPECT_EQ(followers.first[1]->GetUser()->Name(), std::optional<std::string>("cy"));
    EXPECT_TRUE(followers.second);
}

}  // namespace
}  // namespace ql
