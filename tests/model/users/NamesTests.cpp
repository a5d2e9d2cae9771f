// The name requests against the loopback main server: the checks and the
// suggestion over its HTTP side, the priced username change over the
// session with the real descriptor cache and inventory.

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "app/networking/ConnectionErrorException.h"
#include "app/networking/MaintenanceException.h"
#include "app/networking/ServerErrorException.h"
#include "base/DateTime.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/async/AsyncContext.h"
#include "core/content/FileManager.h"
#include "engine/Application.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/Currencies.h"
#include "model/items/CurrencyCost.h"
#include "model/items/CurrencyDescriptor.h"
#include "model/items/DescriptorLookups.h"
#include "model/items/DescriptorManager.h"
#include "model/items/ItemSignals.h"
#include "model/items/RegistrationDescriptorManager.h"
#include "model/items/SessionDescriptorRequestSender.h"
#include "model/users/UserManager.h"
#include "model/users/UsernameChange.h"
#include "net/HttpException.h"
#include "platform/analytics/AnalyticsManager.h"
#include "protocol/Http_generated.h"
#include "protocol/Models_generated.h"
#include "protocol/Socket_generated.h"
#include "protocol/User_generated.h"
#include "social/events/BackpackManager.h"
#include "tests/model/users/SignedInFixture.h"
#include "tests/support/ZipWriter.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
namespace http = fbs::networking::http;
namespace socket = fbs::networking::socket;
namespace user_socket = fbs::networking::socket::user;
using Reply = test::MainServer::Reply;
using Reaction = test::MainServer::Reaction;

// Takes the union tag from the generated traits at compile time, so a test names the request type
// and cannot pair it with a wrong number. The server's React and ReceivedOf use the tag as a plain
// byte.
template <class T>
constexpr std::uint8_t UserTag() {
    return static_cast<std::uint8_t>(user_socket::AnyClientContentTraits<T>::enum_value);
}

// Wraps the bytes of a fixture file as an answer of the User service, the service all session
// requests here go to.
Reaction UserAnswer(const std::string& fixture) {
    return Reaction::Answer(socket::ServerServiceType::User, test::UserFixtureBytes(fixture));
}

// Why a task that should have succeeded did not.
template <class T>
std::string Why(const base::Task<T>& task) {
    // Meant for a task that did not succeed: one that completed without a fault is reported as
    // cancelled, so a successful task would be described wrongly.
    return task.IsFaulted()
               ? base::ExceptionTypeName(task.Exception()) + ": " + base::ExceptionMessage(task.Exception())
               : std::string(task.IsCompleted() ? "cancelled" : "still running");
}

// What a failed task failed with, checked by the case that expects it.
using FailureCheck = std::function<void(const std::exception_ptr&)>;

// Makes a check that passes when the failure is an E or derived from it. Any other std::exception
// is added as a test failure with its text.
template <class E>
FailureCheck Fails() {
    return [](const std::exception_ptr& failure) {
        try {
            // Rethrowing is how the type behind the pointer is found. The pointer must not be
            // null, so the tests assert IsFaulted before they call a check.
            std::rethrow_exception(failure);
        } catch (const E&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << "another failure: " << e.what();
        }
    };
}

// The status is captured by value, because the check is stored in a case table and runs long after
// this call.
FailureCheck FailsWithStatus(int status) {
    return [status](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const HttpException& e) {
            EXPECT_EQ(e.ResponseCode, status);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not an HTTP failure: " << e.what();
        }
    };
}

// Checks the message and also which request the error belongs to, so an error attached to another
// request type would not pass.
FailureCheck FailsAsServerErrorOf(std::type_index request, std::string message) {
    return [request, message](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ServerErrorException& e) {
            EXPECT_EQ(e.what(), message);
            // The request type may be unset, so it is tested before it is read. An ASSERT inside a
            // lambda leaves only the lambda; the test itself goes on.
            ASSERT_TRUE(e.RequestType());
            EXPECT_EQ(*e.RequestType(), request);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a server error: " << e.what();
        }
    };
}

// Serves two kinds of tests. The HTTP ones need only the user manager bound in SetUp; the session
// ones first call SignInWithInventory, which binds the descriptor and inventory modules and
// connects. The helpers then start an operation, run the loop until it ends, and read back what
// the server received.
class NamesTest : public test::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        _users = BindNow<UserManager>();
        // Each case without an answer waits out this timeout, so it is short. It has to run out
        // before RunUntil gives up, or Finish reports a task that never ended.
        _http->SetTimeout(500ms);
    }

    void UnbindOwn() override {
        // Removed before anything is unbound, so no late update reaches the fixture while it is
        // taken down. This also runs for tests that never added the listener.
        Signal<>::RemoveListener<InventoryUpdated>({this, &NamesTest::OnInventoryUpdated});
        // Above the descriptor modules first, as they were bound.
        if (_inventory)
            _inventory->Unbind();
        // These pointers are null in the tests that never signed in.
        if (_analytics)
            _analytics->Unbind();
        if (_backpack)
            _backpack->Unbind();
        if (_descriptors)
            _descriptors->Unbind();
        if (_registration)
            _registration->Unbind();
        if (_files)
            _files->Unbind();
        // Bound first in SetUp, so unbound last.
        _users->Unbind();
    }

    template <class T>
    base::Task<T> Finish(base::Task<T> task) {
        // A timeout is recorded but does not stop the test, and the task is returned still
        // running. Callers therefore assert its state before they read the result.
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        return task;
    }

    // The operation started inside a context of its own, as a screen starts
    // it: the currency loads are bound to the current context.
    template <class F>
    auto InContext(F operation) -> decltype(operation(std::shared_ptr<AsyncContext>())) {
        using Result = typename decltype(operation(std::shared_ptr<AsyncContext>()))::ValueType;
        // Carries the result out of the context. The copy captured below must share its state with
        // this one, or the task returned here would never complete.
        base::TaskCompletionSource<Result> source;
        // The operation and the source are captured by value, because this function returns while
        // the coroutine may still be waiting.
        Async::Run([operation, source](std::shared_ptr<AsyncContext> ctx) mutable -> base::Task<> {
            try {
                source.TrySetResult(co_await operation(ctx));
            } catch (...) {
                // Passed on to the waiting task; without this a failed operation would look like
                // one that never ends.
                source.TrySetException(std::current_exception());
            }
        });
        return source.GetTask();
    }

    // The HTTP requests of one content kind, as the server decoded them.
    std::vector<const http::HTTPRequest*> EnvelopesOf(http::HTTPRequestContent kind) {
        // The returned pointers lead into the bodies held by this member. The next call replaces
        // them, so results of an earlier call must not be used after it.
        _requests = _server.Requests();
        std::vector<const http::HTTPRequest*> envelopes;
        // Requests that are not envelopes are skipped, because their bodies cannot be read as an
        // HTTPRequest.
        for (const auto& request : _requests)
            if (request.isEnvelope && request.contentKind == static_cast<uint8_t>(kind))
                envelopes.push_back(flatbuffers::GetRoot<http::HTTPRequest>(request.body.data()));
        return envelopes;
    }

    // The descriptor cache and loader, the inventory above it, then the
    // signed-in session: the cache leaves its registration flow when the
    // session begins, and from then on asks the loopback server.
    void SignInWithInventory(const char* descriptorAnswer = "names_descriptors_gem") {
        // A built-in archive without descriptor tables: every descriptor here
        // comes from the server.
        const std::filesystem::path streaming = engine::Application::StreamingAssetsPath();
        // The folder has to exist before the archive can be written into it.
        std::filesystem::create_directories(streaming);
        test::ZipWriter::WriteFile((streaming / FileManager::BuiltInArchiveName).string(),
                                   {{"about.txt", "no descriptor tables"}});
        _files = engine::ScriptableObject::CreateInstance<FileManager>();
        _registration = engine::ScriptableObject::CreateInstance<RegistrationDescriptorManager>();
        _descriptors = engine::ScriptableObject::CreateInstance<DescriptorManager>();
        // Set before the cache is bound, so it has its way to the server from the start.
        _descriptors->SetRequestSender(std::make_shared<SessionDescriptorRequestSender>());
        _backpack = engine::ScriptableObject::CreateInstance<BackpackManager>();
        _analytics = engine::ScriptableObject::CreateInstance<AnalyticsManager>();
        _inventory = engine::ScriptableObject::CreateInstance<InventoryManager>();
        // Some of them load on the pool: bound one after another in a context.
        bool bound = false;
        // Kept and shown after the loop, outside the coroutine, where an ASSERT can end this
        // function.
        std::exception_ptr failure;
        // Captures locals by reference, which holds only because this function stays in RunUntil
        // until the flag is set.
        Async::Run([&](std::shared_ptr<AsyncContext> ctx) -> base::Task<> {
            try {
                // Each module is awaited before the next one starts, from the files up to the
                // inventory; UnbindOwn goes the opposite way.
                co_await _files->BindAsync(ctx);
                co_await _registration->BindAsync(ctx);
                co_await _descriptors->BindAsync(ctx);
                co_await _backpack->BindAsync(ctx);
                co_await _analytics->BindAsync(ctx);
                co_await _inventory->BindAsync(ctx);
            } catch (...) {
                failure = std::current_exception();
            }
            // Set after a failure as well, so a failed binding ends the wait at once and shows its
            // message instead of a timeout.
            bound = true;
        });
        ASSERT_TRUE(RunUntil([&] { return bound; }));
        // The message is only built when the assertion fails, so it is never asked of a null
        // failure. An ASSERT here leaves just this helper, which is why the tests wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_FALSE(failure) << base::ExceptionMessage(failure);

        test::MainServer::SessionParts parts;
        parts.user = test::UserFixtureBytes("session_user");
        parts.crew = test::UserFixtureBytes("session_crew");
        _server.SetSessionMetadataContent(test::MainServer::SessionMetadataContent(parts));
        // In place before Connect, so no descriptor request can reach the server before its answer
        // is known.
        _server.React(socket::ClientServiceType::User, UserTag<user_socket::GetDescriptorsRequest>(),
                      UserAnswer(descriptorAnswer));
        Connect();
        // Added once the session stands. Tests that count updates still set the counter to zero
        // right before their operation.
        Signal<>::AddListener<InventoryUpdated>({this, &NamesTest::OnInventoryUpdated});
    }

    // The ids of every descriptor request the session sent, in order.
    std::vector<std::vector<std::string>> DescriptorRequests() const {
        // Gives one inner list per request, so a single request for two ids differs from two
        // requests for one id each. A request without ids still adds an empty list.
        std::vector<std::vector<std::string>> requests;
        for (const auto& received : _server.ReceivedOf(socket::ClientServiceType::User,
                                                       UserTag<user_socket::GetDescriptorsRequest>())) {
            const auto* request = flatbuffers::GetRoot<user_socket::ClientContent>(received.payload.data())
                                      ->content_as_GetDescriptorsRequest();
            // The ids are copied into strings, so the result does not depend on the received
            // bytes.
            std::vector<std::string> ids;
            if (request && request->descriptor_ids())
                for (const auto* id : *request->descriptor_ids())
                    ids.push_back(id->str());
            requests.push_back(std::move(ids));
        }
        return requests;
    }

    // Gives the content of one request of this kind, counted from 0 in the order of arrival, or
    // null when fewer were sent. The pointer leads into _received and is valid only until the next
    // call.
    const user_socket::ClientContent* SentUserContent(std::uint8_t tag, std::size_t index) {
        _received = _server.ReceivedOf(socket::ClientServiceType::User, tag);
        if (index >= _received.size())
            return nullptr;
        return flatbuffers::GetRoot<user_socket::ClientContent>(_received[index].payload.data());
    }

    // Counts signals, not changed currencies: one wallet with several balances is expected to
    // raise one.
    void OnInventoryUpdated(const InventoryUpdated&) { ++_inventoryUpdates; }

    std::shared_ptr<UserManager> _users;
    std::shared_ptr<FileManager> _files;
    std::shared_ptr<RegistrationDescriptorManager> _registration;
    std::shared_ptr<DescriptorManager> _descriptors;
    std::shared_ptr<BackpackManager> _backpack;
    std::shared_ptr<AnalyticsManager> _analytics;
    std::shared_ptr<InventoryManager> _inventory;
    std::vector<test::MainServer::Request> _requests;
    std::vector<test::MainServer::Received> _received;
    int _inventoryUpdates = 0;
};

// --- Before an account exists -----------------------------------------------

TEST_F(NamesTest, AUsernameCheckGivesTheVerdictAndTheOfferedNamesInOrder) {
    // Replies are handed out in the order they were queued, so the first check below gets the
    // taken name and the second the free one.
    _server.Enqueue(Reply::FlatBuffer(test::UserFixtureBytes("names_check_taken")));
    _server.Enqueue(Reply::FlatBuffer(test::UserFixtureBytes("names_check_free")));

    // The manager's HTTP calls are made without a context; only the priced requests below need one
    // for their currency loads.
    auto taken = Finish(_users->CheckUsernameAsync(nullptr, "ann lee"));
    ASSERT_TRUE(taken.IsCompletedSuccessfully()) << Why(taken);
    EXPECT_EQ(taken.Result().ResponseCode(), http::UsernameResponseCodeType::NameTaken);
    const std::vector<std::string> offered{"ann_lee1", "ann.lee", "ann_lee_22"};
    EXPECT_EQ(taken.Result().SuggestedNames(), offered);
    EXPECT_EQ(taken.Result().SuggestedNames(), offered) << "the names can be read again from the start";

    auto free = Finish(_users->CheckUsernameAsync(nullptr, "ann_lee"));
    ASSERT_TRUE(free.IsCompletedSuccessfully()) << Why(free);
    // A free name comes with an empty list of offers, not with a missing one.
    EXPECT_EQ(free.Result().ResponseCode(), http::UsernameResponseCodeType::Success);
    EXPECT_TRUE(free.Result().SuggestedNames().empty());

    // Filtered by kind, so a request of another kind would not shift the indexes; the entries
    // follow the order of the two checks.
    const auto sent = EnvelopesOf(http::HTTPRequestContent::CheckUsernameRequest);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->content_as_CheckUsernameRequest()->username()->str(), "ann lee")
        << "the name goes as typed; correcting it is the screen's";
    EXPECT_EQ(sent[1]->content_as_CheckUsernameRequest()->username()->str(), "ann_lee");
}

TEST_F(NamesTest, ADisplayNameCheckGivesTheServersCode) {
    _server.Enqueue(Reply::FlatBuffer(test::UserFixtureBytes("names_display_unacceptable")));
    _server.Enqueue(Reply::FlatBuffer(test::UserFixtureBytes("names_display_accepted")));

    auto refused = Finish(_users->CheckDisplayNameAsync(nullptr, "Ann-Lee"));
    ASSERT_TRUE(refused.IsCompletedSuccessfully()) << Why(refused);
    // A refusal is an ordinary result: the task succeeds and the code says no. Only failures to
    // get a verdict are raised, as the next test shows.
    EXPECT_EQ(refused.Result(), http::DisplayNameResponseCodeType::NameUnacceptable);
    auto accepted = Finish(_users->CheckDisplayNameAsync(nullptr, "Ann Lee"));
    ASSERT_TRUE(accepted.IsCompletedSuccessfully()) << Why(accepted);
    EXPECT_EQ(accepted.Result(), http::DisplayNameResponseCodeType::Success);

    const auto sent = EnvelopesOf(http::HTTPRequestContent::CheckDisplayNameRequest);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->content_as_CheckDisplayNameRequest()->display_name()->str(), "Ann-Lee");
    EXPECT_EQ(sent[1]->content_as_CheckDisplayNameRequest()->display_name()->str(), "Ann Lee");
}

TEST_F(NamesTest, AFailedCheckIsRaisedAndNeverReadAsAVerdict) {
    test::MainServer::ErrorFields maintenance;
    maintenance.message = "back soon";
    // This flag alone sets the maintenance case apart from a plain error response, and it changes
    // the expected exception.
    maintenance.maintenance = true;
    struct Case {
        const char* what;
        // A function and not a stored reply, because each case needs a fresh one for both of its
        // checks.
        std::function<Reply()> reply;
        FailureCheck username;
        FailureCheck displayName;
    };
    // Three kinds of failure come in a 200: an error, a maintenance, and a well-formed answer to
    // another question, which is a format error. A 404 stays an HTTP failure with its status,
    // while silence and a dropped connection both count as connection errors. Each check must name
    // its own request type in a server error, hence the two columns.
    const Case cases[] = {
        {"an error response in a 200", [] { return Reply::ErrorResponse("names are resting"); },
         FailsAsServerErrorOf(typeid(http::CheckUsernameRequest), "names are resting"),
         FailsAsServerErrorOf(typeid(http::CheckDisplayNameRequest), "names are resting")},
        {"a maintenance in a 200", [&] { return Reply::ErrorResponse(maintenance); },
         Fails<MaintenanceException>(), Fails<MaintenanceException>()},
        {"another kind of answer in a 200",
         [] { return Reply::FlatBuffer(test::UserFixtureBytes("names_suggested")); },
         Fails<base::FormatException>(), Fails<base::FormatException>()},
        {"a 404", [] { return Reply::Status(404); }, FailsWithStatus(404), FailsWithStatus(404)},
        {"no answer", [] { return Reply::NoAnswer(); }, Fails<ConnectionErrorException>(),
         Fails<ConnectionErrorException>()},
        {"a dropped connection", [] { return Reply::Drop(); }, Fails<ConnectionErrorException>(),
         Fails<ConnectionErrorException>()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Queued right before each check, so every check uses exactly the one reply meant for it.
        _server.Enqueue(c.reply());
        auto username = Finish(_users->CheckUsernameAsync(nullptr, "ann"));
        ASSERT_TRUE(username.IsFaulted());
        c.username(username.Exception());
        _server.Enqueue(c.reply());
        auto displayName = Finish(_users->CheckDisplayNameAsync(nullptr, "Ann"));
        ASSERT_TRUE(displayName.IsFaulted());
        c.displayName(displayName.Exception());
    }
}

TEST_F(NamesTest, TheSuggestedUsernameIsNoneWithoutTheServer) {
    _server.Enqueue(Reply::FlatBuffer(test::UserFixtureBytes("names_suggested")));
    auto suggested = Finish(_users->GetSuggestedUsernameAsync(nullptr));
    ASSERT_TRUE(suggested.IsCompletedSuccessfully()) << Why(suggested);
    EXPECT_EQ(suggested.Result(), "ann_77");
    ASSERT_EQ(EnvelopesOf(http::HTTPRequestContent::SuggestAvailableUsernameRequestV2).size(), 1u);

    struct Case {
        const char* what;
        std::function<Reply()> reply;
    };
    // None of these is raised, unlike in the checks above, where a 404 or a lost connection fails
    // the task. A missing suggestion is harmless to the flow, so each case ends as a success
    // without a name.
    const Case quiet[] = {
        {"an answer without a name",
         [] { return Reply::FlatBuffer(test::UserFixtureBytes("names_suggested_none")); }},
        {"a 404", [] { return Reply::Status(404); }},
        {"a 500", [] { return Reply::Status(500); }},
        {"a 200 without a body", [] { return Reply::EmptyOk(); }},
        {"no answer", [] { return Reply::NoAnswer(); }},
        {"a dropped connection", [] { return Reply::Drop(); }},
    };
    for (const auto& c : quiet) {
        SCOPED_TRACE(c.what);
        _server.Enqueue(c.reply());
        auto none = Finish(_users->GetSuggestedUsernameAsync(nullptr));
        ASSERT_TRUE(none.IsCompletedSuccessfully()) << Why(none);
        // None, and not an empty name, even where the server answered but had nothing to offer.
        EXPECT_EQ(none.Result(), std::nullopt);
    }

    // An error response is the server speaking, not its absence.
    _server.Enqueue(Reply::ErrorResponse("no names today"));
    auto refused = Finish(_users->GetSuggestedUsernameAsync(nullptr));
    ASSERT_TRUE(refused.IsFaulted());
    FailsAsServerErrorOf(typeid(http::SuggestAvailableUsernameRequestV2),
                         "no names today")(refused.Exception());

    // Closes the port, so the request finds no server at all, which differs from a server that
    // stays silent or drops the line.
    _server.StopListening();
    auto offline = Finish(_users->GetSuggestedUsernameAsync(nullptr));
    ASSERT_TRUE(offline.IsCompletedSuccessfully()) << Why(offline) << ": no network is no suggestion";
    EXPECT_EQ(offline.Result(), std::nullopt);
    // Opens the server again for what runs after the test body.
    _server.Reopen();
}

// --- The priced change -------------------------------------------------------

TEST_F(NamesTest, ChangeInfoLoadsThePricesCurrenciesBeforeReadingThem) {
    ASSERT_NO_FATAL_FAILURE(SignInWithInventory());
    // Were the currency cached already, the price below would resolve without a load and the test
    // would show nothing about the order of loading and reading.
    std::shared_ptr<const CurrencyDescriptor> cached;
    ASSERT_FALSE(CachedDescriptorLookups::TryGetDescriptor(_descriptors.get(), "gem-blue", cached))
        << "the custom currency is known only to the server";
    _server.React(socket::ClientServiceType::User, UserTag<user_socket::GetChangeUsernameInfoRequest>(),
                  UserAnswer("names_info_both"));

    // Runs in a context because the request is followed by a currency load, and the loop must
    // serve both before the task completes.
    auto task = Finish(InContext([&](auto ctx) { return _users->GetChangeUsernameInfoAsync(ctx); }));
    ASSERT_TRUE(task.IsCompletedSuccessfully()) << Why(task);
    const auto& info = *task.Result();
    EXPECT_EQ(info.ReservedUsername(), "ann_old");
    // Ticks count from the start of year 1 at 864000000000 a day, so this value is 738888 whole
    // days and a part of one, which falls in 2024.
    EXPECT_EQ(info.ReservedUsernameUntil().Ticks(), 638400000000000000);
    // The tick count on the wire says nothing of a time zone, and none is assumed.
    EXPECT_EQ(info.ReservedUsernameUntil().Kind(), base::DateTimeKind::Unspecified);
    EXPECT_EQ(info.ReservedUsernameUntil().Year(), 2024);
    ASSERT_TRUE(info.NextChangePrice());
    // A built-in currency is known by its type and has a descriptor id of its own, while the
    // custom one below is told apart by the id in its cost.
    EXPECT_EQ(info.NextChangePrice()->Cost()->Type(), CurrencyType::Gold);
    EXPECT_EQ(info.NextChangePrice()->Cost()->Amount(), 100);
    EXPECT_EQ(info.NextChangePrice()->Descriptor()->Id(), "Gold");
    ASSERT_TRUE(info.FullChangePrice()) << "the price whose currency had to be loaded";
    EXPECT_EQ(info.FullChangePrice()->Cost()->Amount(), 250);
    EXPECT_EQ(info.FullChangePrice()->Cost()->CustomCurrencyId(), "gem-blue");
    EXPECT_EQ(info.FullChangePrice()->Descriptor()->Name(), "Blue gems");

    // Gold is always held; only the custom currency was asked for.
    const std::vector<std::vector<std::string>> asked{{"gem-blue"}};
    // One request with one id, although the answer held two prices.
    EXPECT_EQ(DescriptorRequests(), asked);
    const auto* sent = SentUserContent(UserTag<user_socket::GetChangeUsernameInfoRequest>(), 0);
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->content_as_GetChangeUsernameInfoRequest());
}

TEST_F(NamesTest, ChangeInfoPricesAreReadEachOnItsOwn) {
    ASSERT_NO_FATAL_FAILURE(SignInWithInventory());
    // Reactions to the same request are used up in order: the first request gets the answer with
    // only the full price, the second the one without prices.
    _server.React(socket::ClientServiceType::User, UserTag<user_socket::GetChangeUsernameInfoRequest>(),
                  UserAnswer("names_info_full_only"));
    _server.React(socket::ClientServiceType::User, UserTag<user_socket::GetChangeUsernameInfoRequest>(),
                  UserAnswer("names_info_none"));

    auto fullOnly = Finish(InContext([&](auto ctx) { return _users->GetChangeUsernameInfoAsync(ctx); }));
    ASSERT_TRUE(fullOnly.IsCompletedSuccessfully()) << Why(fullOnly);
    EXPECT_FALSE(fullOnly.Result()->NextChangePrice());
    ASSERT_TRUE(fullOnly.Result()->FullChangePrice()) << "an absent next price does not hide the full one";
    EXPECT_EQ(fullOnly.Result()->FullChangePrice()->Descriptor()->Id(), "gem-blue");
    // Present but empty here and none in the second answer: the two are kept apart.
    EXPECT_EQ(fullOnly.Result()->ReservedUsername(), "");
    // This is tick 0. The date is a plain value and not an optional, so a reader has to recognise
    // year one and cannot test for none.
    const base::DateTime yearOne = fullOnly.Result()->ReservedUsernameUntil();
    EXPECT_EQ(yearOne, base::DateTime(1, 1, 1));
    EXPECT_EQ(yearOne.Hour(), 0);
    // Taken after the first request, which had a currency to load, so the comparison at the end
    // covers the second request alone.
    const auto asked = DescriptorRequests();

    auto none = Finish(InContext([&](auto ctx) { return _users->GetChangeUsernameInfoAsync(ctx); }));
    ASSERT_TRUE(none.IsCompletedSuccessfully()) << Why(none);
    EXPECT_FALSE(none.Result()->NextChangePrice());
    EXPECT_FALSE(none.Result()->FullChangePrice());
    EXPECT_FALSE(none.Result()->ReservedUsername());
    // The condition never holds, so this runs the loop for the full 400 ms and gives a late
    // descriptor request time to appear.
    RunUntil([] { return false; }, 400ms);
    EXPECT_EQ(DescriptorRequests(), asked) << "no price, no descriptor load";
}

TEST_F(NamesTest, APriceInACurrencyTheServerDoesNotKnowIsNone) {
    // The server does answer the descriptor request here, but without the currency asked for.
    ASSERT_NO_FATAL_FAILURE(SignInWithInventory("names_descriptors_none"));
    _server.React(socket::ClientServiceType::User, UserTag<user_socket::GetChangeUsernameInfoRequest>(),
                  UserAnswer("names_info_unknown_currency"));

    auto task = Finish(InContext([&](auto ctx) { return _users->GetChangeUsernameInfoAsync(ctx); }));
    ASSERT_TRUE(task.IsCompletedSuccessfully()) << Why(task);
    // The task still succeeds: a price whose currency cannot be found is dropped by itself, and
    // the other one is read as usual.
    EXPECT_FALSE(task.Result()->NextChangePrice());
    ASSERT_TRUE(task.Result()->FullChangePrice());
    EXPECT_EQ(task.Result()->FullChangePrice()->Cost()->Amount(), 9);
    // The id was asked for once; the price that survived needed nothing from the server.
    const std::vector<std::vector<std::string>> asked{{"gem-gone"}};
    EXPECT_EQ(DescriptorRequests(), asked);
}

TEST_F(NamesTest, AHoldOutsideTheDateRangeFailsTheRequest) {
    ASSERT_NO_FATAL_FAILURE(SignInWithInventory());
    // Two answers outside the range are queued first and the one on its edge after them, so the
    // requests below must keep this order.
    for (const char* fixture : {"names_info_before_year_one", "names_info_after_year_9999"})
        _server.React(socket::ClientServiceType::User, UserTag<user_socket::GetChangeUsernameInfoRequest>(),
                      UserAnswer(fixture));
    _server.React(socket::ClientServiceType::User, UserTag<user_socket::GetChangeUsernameInfoRequest>(),
                  UserAnswer("names_info_last_tick"));

    // Labels for the trace only, in the order of the two fixtures queued above.
    for (const char* what : {"a negative count", "the first tick of the year 10000"}) {
        SCOPED_TRACE(what);
        auto task = Finish(InContext([&](auto ctx) { return _users->GetChangeUsernameInfoAsync(ctx); }));
        ASSERT_TRUE(task.IsFaulted());
        // The exception of the date type itself comes through to the caller, so one bad date fails
        // the whole request and not just its field.
        Fails<base::ArgumentOutOfRangeException>()(task.Exception());
    }
    // The upper end is inclusive: the last tick of year 9999 is accepted, one more is not. It also
    // shows that the two failures left the session usable.
    auto last = Finish(InContext([&](auto ctx) { return _users->GetChangeUsernameInfoAsync(ctx); }));
    ASSERT_TRUE(last.IsCompletedSuccessfully()) << Why(last);
    EXPECT_EQ(last.Result()->ReservedUsernameUntil().Year(), 9999);
}

TEST_F(NamesTest, AChangeCheckSendsTheNameAndPricesItInALoadedCurrency) {
    ASSERT_NO_FATAL_FAILURE(SignInWithInventory());
    _server.React(socket::ClientServiceType::User, UserTag<user_socket::CheckChangeUsernameRequest>(),
                  UserAnswer("names_check_change_taken"));
    _server.React(socket::ClientServiceType::User, UserTag<user_socket::CheckChangeUsernameRequest>(),
                  UserAnswer("names_check_change_free"));

    auto taken =
        Finish(InContext([&](auto ctx) { return _users->CheckChangeUsernameAsync(ctx, "ann_new"); }));
    ASSERT_TRUE(taken.IsCompletedSuccessfully()) << Why(taken);
    EXPECT_EQ(taken.Result()->ResponseCode(), ChangeUsernameResponseCodeType::NameTaken);
    // A refused name still carries its price, so the verdict and the price are read independently.
    ASSERT_TRUE(taken.Result()->ChangePrice());
    EXPECT_EQ(taken.Result()->ChangePrice()->Cost()->Amount(), 40);
    EXPECT_EQ(taken.Result()->ChangePrice()->Descriptor()->Name(), "Blue gems");

    auto free =
        Finish(InContext([&](auto ctx) { return _users->CheckChangeUsernameAsync(ctx, "ann_newer"); }));
    ASSERT_TRUE(free.IsCompletedSuccessfully()) << Why(free);
    EXPECT_EQ(free.Result()->ResponseCode(), ChangeUsernameResponseCodeType::Success);
    EXPECT_FALSE(free.Result()->ChangePrice());

    // The first check loaded the currency and the second answer had no price, so two checks make
    // one load.
    const std::vector<std::vector<std::string>> asked{{"gem-blue"}};
    EXPECT_EQ(DescriptorRequests(), asked);
    const char* names[] = {"ann_new", "ann_newer"};
    for (std::size_t i = 0; i < 2; ++i) {
        // Each round replaces the stored bytes, so the pointer is used up before the next one.
        const auto* sent = SentUserContent(UserTag<user_socket::CheckChangeUsernameRequest>(), i);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->content_as_CheckChangeUsernameRequest()->new_username()->str(), names[i]);
    }
}

TEST_F(NamesTest, AChangeSendsItsPriceAndHandsTheWalletToTheInventory) {
    ASSERT_NO_FATAL_FAILURE(SignInWithInventory());
    _server.React(socket::ClientServiceType::User, UserTag<user_socket::ChangeUsernameRequest>(),
                  UserAnswer("names_changed_wallet"));
    _server.React(socket::ClientServiceType::User, UserTag<user_socket::ChangeUsernameRequest>(),
                  UserAnswer("names_changed_no_wallet"));
    // A copy taken before the change, to compare with afterwards.
    const auto oldName = _users->LocalUser()->Name();
    // Signing in may already have raised updates; only those of the change should count.
    _inventoryUpdates = 0;

    auto changed = Finish(InContext([&](auto ctx) {
        return _users->ChangeUsernameAsync(ctx, "ann_new", CurrencyCost(CurrencyType::Gold, 100));
    }));
    ASSERT_TRUE(changed.IsCompletedSuccessfully()) << Why(changed);
    EXPECT_EQ(changed.Result()->ResponseCode(), ChangeUsernameResponseCodeType::Success);
    ASSERT_TRUE(changed.Result()->Wallet()) << "the answer's own wallet is kept";
    EXPECT_EQ(changed.Result()->Wallet()->gold(), 42u);
    // The balance is the 42 the wallet states. Nothing is worked out from the price of 100 that
    // was sent.
    EXPECT_EQ(_inventory->GetItemCount(CurrencyType::Gold, std::nullopt), 42);
    EXPECT_EQ(_inventory->GetItemCount(CurrencyType::Bubbles, std::nullopt), 7);
    // Gold and bubbles both changed, yet listeners hear of it once.
    EXPECT_EQ(_inventoryUpdates, 1);
    EXPECT_EQ(_users->LocalUser()->Name(), oldName) << "the new name shows after a restart";

    // Securing a guest account changes the name at no cost.
    auto refused = Finish(InContext([&](auto ctx) {
        return _users->ChangeUsernameAsync(ctx, "ann new", CurrencyCost(CurrencyType::Gold, 0));
    }));
    // A name the server rejects is a successful task with a code, as in the checks; only an error
    // answer fails it, which the next test covers.
    ASSERT_TRUE(refused.IsCompletedSuccessfully()) << Why(refused);
    EXPECT_EQ(refused.Result()->ResponseCode(), ChangeUsernameResponseCodeType::NameUnacceptable);
    EXPECT_FALSE(refused.Result()->Wallet());
    EXPECT_EQ(_inventory->GetItemCount(CurrencyType::Gold, std::nullopt), 42) << "no wallet, no change";
    // Still the one update from the first change.
    EXPECT_EQ(_inventoryUpdates, 1);

    struct Expected {
        const char* name;
        int32_t amount;
    };
    // In the order the two changes were sent, which is also the order of the received requests.
    const Expected expected[] = {{"ann_new", 100}, {"ann new", 0}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto* sent = SentUserContent(UserTag<user_socket::ChangeUsernameRequest>(), i);
        ASSERT_TRUE(sent);
        const auto* request = sent->content_as_ChangeUsernameRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->new_username()->str(), expected[i].name);
        ASSERT_TRUE(request->price()) << "the price is always written, also a free one";
        // The wire has a currency enum of its own, so this also covers the translation from the
        // model's type.
        EXPECT_EQ(request->price()->type(), fbs::item::CurrencyType::Gold);
        EXPECT_EQ(request->price()->amount(), expected[i].amount);
    }
}

TEST_F(NamesTest, ARefusedChangeLeavesTheInventoryAlone) {
    ASSERT_NO_FATAL_FAILURE(SignInWithInventory());
    test::MainServer::ErrorFields error;
    error.message = "not now";
    // An error in place of an answer, unlike the refusal above, which was a regular answer with a
    // code.
    _server.React(socket::ClientServiceType::User, UserTag<user_socket::ChangeUsernameRequest>(),
                  Reaction::Error(error));
    // Read from the inventory rather than written as a number, since the balance comes from the
    // session fixture.
    const int32_t gold = _inventory->GetItemCount(CurrencyType::Gold, std::nullopt);
    _inventoryUpdates = 0;

    auto task = Finish(InContext([&](auto ctx) {
        return _users->ChangeUsernameAsync(ctx, "ann_new", CurrencyCost(CurrencyType::Gold, 100));
    }));
    ASSERT_TRUE(task.IsFaulted());
    // The error names the session request, not an HTTP one, as the change goes over the session.
    FailsAsServerErrorOf(typeid(user_socket::ChangeUsernameRequest), "not now")(task.Exception());
    // Nothing is deducted ahead of the answer, so a failure has nothing to give back.
    EXPECT_EQ(_inventory->GetItemCount(CurrencyType::Gold, std::nullopt), gold);
    EXPECT_EQ(_inventoryUpdates, 0);
}

}  // namespace
}  // namespace ql
