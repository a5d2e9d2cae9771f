// The name requests against the loopback main server: the checks and the
// suggestion over its HTTP side, the priced username change over the
// session with the real descriptor cache and inventory.

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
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
#include "core/content/FileManager.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/CurrencyCost.h"
#include "model/items/CurrencyDescriptor.h"
#include "model/items/Currencies.h"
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

namespace ql {
namespace {

using namespace std::chrono_literals;
namespace http = fbs::networking::http;
namespace socket = fbs::networking::socket;
namespace user_socket = fbs::networking::socket::user;
using Reply = test::MainServer::Reply;
using Reaction = test::MainServer::Reaction;

template <class T>
constexpr std::uint8_t UserTag() {
    return static_cast<std::uint8_t>(user_socket::AnyClientContentTraits<T>::enum_value);
}

Reaction UserAnswer(const std::string& fixture) {
    return Reaction::Answer(socket::ServerServiceType::User, test::UserFixtureBytes(fixture));
}

// What a failed task failed with, checked by the case that expects it.
using FailureCheck = std::function<void(const std::exception_ptr&)>;

template <class E>
FailureCheck Fails() {
    return [](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const E&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << "another failure: " << e.what();
        }
    };
}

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

FailureCheck FailsAsServerErrorOf(std::type_index request, std::string message) {
    return [request, message](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ServerErrorException& e) {
            EXPECT_EQ(e.what(), message);
            ASSERT_TRUE(e.RequestType());
            EXPECT_EQ(*e.RequestType(), request);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a server error: " << e.what();
        }
    };
}

class NamesTest : public test::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        _users = BindNow<UserManager>();
        _http->SetTimeout(500ms);
    }

    void UnbindOwn() override {
        Signal<>::RemoveListener<InventoryUpdated>({this, &NamesTest::OnInventoryUpdated});
        // Above the descriptor modules first, as they were bound.
        if (_inventory)
            _inventory->Unbind();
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
        _users->Unbind();
    }

    template <class T>
    base::Task<T> Finish(base::Task<T> task) {
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        return task;
    }

    // The HTTP requests of one content kind, as the server decoded them.
    std::vector<const http::HTTPRequest*> EnvelopesOf(http::HTTPRequestContent kind) {
        _requests = _server.Requests();
        std::vector<const http::HTTPRequest*> envelopes;
        for (const auto& request : _requests)
            if (request.isEnvelope && request.contentKind == static_cast<uint8_t>(kind))
                envelopes.push_back(flatbuffers::GetRoot<http::HTTPRequest>(request.body.data()));
        return envelopes;
    }

    // The descriptor cache and loader, the inventory above it, then the
    // signed-in session: the cache leaves its registration flow when the
    // session begins, and from then on asks the loopback server.
    void SignInWithInventory(const char* descriptorAnswer = "names_descriptors_gem") {
        _files = BindNow<FileManager>();
        _registration = BindNow<RegistrationDescriptorManager>();
        _descriptors = engine::ScriptableObject::CreateInstance<DescriptorManager>();
        _descriptors->SetRequestSender(std::make_shared<SessionDescriptorRequestSender>());
        ASSERT_TRUE(_descriptors->BindAsync(nullptr).IsCompletedSuccessfully());
        _backpack = BindNow<BackpackManager>();
        _analytics = BindNow<AnalyticsManager>();
        _inventory = BindNow<InventoryManager>();

        test::MainServer::SessionParts parts;
        parts.user = test::UserFixtureBytes("session_user");
        parts.crew = test::UserFixtureBytes("session_crew");
        _server.SetSessionMetadataContent(test::MainServer::SessionMetadataContent(parts));
        _server.React(socket::ClientServiceType::User, UserTag<user_socket::GetDescriptorsRequest>(),
                      UserAnswer(descriptorAnswer));
        Connect();
        Signal<>::AddListener<InventoryUpdated>({this, &NamesTest::OnInventoryUpdated});
    }

    // The ids of every descriptor request the session sent, in order.
    std::vector<std::vector<std::string>> DescriptorRequests() const {
        std::vector<std::vector<std::string>> requests;
        for (const auto& received :
             _server.ReceivedOf(socket::ClientServiceType::User, UserTag<user_socket::GetDescriptorsRequest>())) {
            const auto* request = flatbuffers::GetRoot<user_socket::ClientContent>(received.payload.data())
                                      ->content_as_GetDescriptorsRequest();
            std::vector<std::string> ids;
            if (request && request->descriptor_ids())
                for (const auto* id : *request->descriptor_ids())
                    ids.push_back(id->str());
            requests.push_back(std::move(ids));
        }
        return requests;
    }

    const user_socket::ClientContent* SentUserContent(std::uint8_t tag, std::size_t index) {
        _received = _server.ReceivedOf(socket::ClientServiceType::User, tag);
        if (index >= _received.size())
            return nullptr;
        return flatbuffers::GetRoot<user_socket::ClientContent>(_received[index].payload.data());
    }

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
    _server.Enqueue(Reply::FlatBuffer(test::UserFixtureBytes("names_check_taken")));
    _server.Enqueue(Reply::FlatBuffer(test::UserFixtureBytes("names_check_free")));

    auto taken = Finish(_users->CheckUsernameAsync(nullptr, "ann lee"));
    ASSERT_TRUE(taken.IsCompletedSuccessfully());
    EXPECT_EQ(taken.Result().ResponseCode(), http::UsernameResponseCodeType::NameTaken);
    const std::vector<std::string> offered{"ann_lee1", "ann.lee", "ann_lee_22"};
    EXPECT_EQ(taken.Result().SuggestedNames(), offered);
    EXPECT_EQ(taken.Result().SuggestedNames(), offered) << "the names can be read again from the start";

    auto free = Finish(_users->CheckUsernameAsync(nullptr, "ann_lee"));
    ASSERT_TRUE(free.IsCompletedSuccessfully());
    EXPECT_EQ(free.Result().ResponseCode(), http::UsernameResponseCodeType::Success);
    EXPECT_TRUE(free.Result().SuggestedNames().empty());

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
    ASSERT_TRUE(refused.IsCompletedSuccessfully());
    EXPECT_EQ(refused.Result(), http::DisplayNameResponseCodeType::NameUnacceptable);
    auto accepted = Finish(_users->CheckDisplayNameAsync(nullptr, "Ann Lee"));
    ASSERT_TRUE(accepted.IsCompletedSuccessfully());
    EXPECT_EQ(accepted.Result(), http::DisplayNameResponseCodeType::Success);

    const auto sent = EnvelopesOf(http::HTTPRequestContent::CheckDisplayNameRequest);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->content_as_CheckDisplayNameRequest()->display_name()->str(), "Ann-Lee");
    EXPECT_EQ(sent[1]->content_as_CheckDisplayNameRequest()->display_name()->str(), "Ann Lee");
}

TEST_F(NamesTest, AFailedCheckIsRaisedAndNeverReadAsAVerdict) {
    test::MainServer::ErrorFields maintenance;
    maintenance.message = "back soon";
    maintenance.maintenance = true;
    struct Case {
        const char* what;
        std::function<Reply()> reply;
        FailureCheck username;
        FailureCheck displayName;
    };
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
    ASSERT_TRUE(suggested.IsCompletedSuccessfully());
    EXPECT_EQ(suggested.Result(), "ann_77");
    ASSERT_EQ(EnvelopesOf(http::HTTPRequestContent::SuggestAvailableUsernameRequestV2).size(), 1u);

    struct Case {
        const char* what;
        std::function<Reply()> reply;
    };
    const Case quiet[] = {
        {"an answer without a name", [] { return Reply::FlatBuffer(test::UserFixtureBytes("names_suggested_none")); }},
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
        ASSERT_TRUE(none.IsCompletedSuccessfully());
        EXPECT_EQ(none.Result(), std::nullopt);
    }

    // An error response is the server speaking, not its absence.
    _server.Enqueue(Reply::ErrorResponse("no names today"));
    auto refused = Finish(_users->GetSuggestedUsernameAsync(nullptr));
    ASSERT_TRUE(refused.IsFaulted());
    FailsAsServerErrorOf(typeid(http::SuggestAvailableUsernameRequestV2), "no names today")(refused.Exception());

    _server.StopListening();
    auto offline = Finish(_users->GetSuggestedUsernameAsync(nullptr));
    ASSERT_TRUE(offline.IsCompletedSuccessfully()) << "no network is no suggestion";
    EXPECT_EQ(offline.Result(), std::nullopt);
    _server.Reopen();
}

}  // namespace
}  // namespace ql
