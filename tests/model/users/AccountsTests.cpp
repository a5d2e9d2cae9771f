// Account requests against the loopback main server: new accounts and the
// device's accounts over its HTTP side, sign-in methods over the session.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <vector>

#include "app/CoreModule.h"
#include "app/Settings.h"
#include "app/application/ApplicationIdentity.h"
#include "app/localization/BuiltInLocalization.h"
#include "app/localization/LocalizationManager.h"
#include "app/networking/AnyLoginType.h"
#include "app/networking/ConnectionErrorException.h"
#include "app/networking/LoginCredentials.h"
#include "app/networking/MaintenanceException.h"
#include "app/networking/ServerErrorException.h"
#include "app/signals/RegistrationStatusUpdated.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/content/ObjectId.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "model/items/Outfit.h"
#include "model/users/UserManager.h"
#include "net/HttpException.h"
#include "net/HttpManager.h"
#include "net/RemoteEnvironment.h"
#include "net/Session.h"
#include "platform/CredentialStorage.h"
#include "platform/FileCredentialStore.h"
#include "protocol/Http_generated.h"
#include "protocol/Socket_generated.h"
#include "protocol/User_generated.h"
#include "tests/model/users/SignedInFixture.h"
#include "tests/support/MainServer.h"
#include "tests/support/SecretLogRecorder.h"
#include "tests/support/TempDirectory.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
namespace http = fbs::networking::http;
namespace socket = fbs::networking::socket;
namespace user_socket = fbs::networking::socket::user;

// Drives UserManager's account calls and checks the outcome of the task, the bytes the server
// received and the state left in the user cache, the settings and the registration status. HTTP
// replies are queued and taken in order, while session requests are answered by reactions set per
// message kind. Announced statuses gather in _statuses, which Connect empties so that a test
// counts its own. The log is watched for secrets throughout and judged in TearDown. Server answers
// come from binary fixture files; a file that cannot be opened reads as empty bytes.
std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(QL_USER_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// These numbers are used both to script a reaction and to fetch the requests received, so the two
// name the same message kind.
constexpr auto kAddRegistration = static_cast<uint8_t>(user_socket::AnyClientContent::AddRegistrationRequest);
constexpr auto kVerifyPhone = static_cast<uint8_t>(user_socket::AnyClientContent::VerifyPhoneNumberRequest);
constexpr auto kSendCode = static_cast<uint8_t>(user_socket::AnyClientContent::SendVerificationCodeRequest);
constexpr auto kRemoveRegistration =
    static_cast<uint8_t>(user_socket::AnyClientContent::RemoveRegistrationRequest);

class AccountsTest : public test::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        _users = BindNow<UserManager>();
        // The database and the language are set before the manager is bound, so it finds both in
        // place. The tests compare English message text and the language code "en", so the
        // language cannot be left to the machine.
        LocalizationManager::SetDatabase(BuiltInLocalization::CreateDatabase());
        Settings::SetLanguage("en");
        _localization = BindNow<LocalizationManager>();
        Signal<>::AddListener<RegistrationStatusUpdated>({this, &AccountsTest::OnStatus});

        // The user and crew parts of what the server hands over at sign-in. They are set here
        // because tests connect at different points and some not at all.
        test::MainServer::SessionParts parts;
        parts.user = Fixture("session_user");
        parts.crew = Fixture("session_crew");
        _server.SetSessionMetadataContent(test::MainServer::SessionMetadataContent(parts));
        // Addresses, numbers, codes, passwords and tokens never reach a log
        // line.
        for (const char* secret :
             {"s3cret-pass", "old-pass", "token-of-cid", "token-of-dee", "+48 600 100 200", "123456", "sms-token",
              "social-token", "ann@example.org", "new@example.org"})
            _log.Watch(secret);
    }

    void TearDown() override {
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(_log.Violations().empty()) << _log.Violations().front();
        // Removed before the base class tears down, so statuses raised while the session and the
        // manager go away no longer reach this object.
        Signal<>::RemoveListener<RegistrationStatusUpdated>({this, &AccountsTest::OnStatus});
        SignedInTest::TearDown();
    }

    void UnbindOwn() override {
        // The manager goes before the database it was bound over. Database and language are
        // process-wide, so both are reset for later tests.
        _localization->Unbind();
        LocalizationManager::SetDatabase(nullptr);
        Settings::SetLanguage(std::nullopt);
        _users->Unbind();
    }

    // Pumps until the task is complete, and a failed task counts as complete too. Callers
    // therefore look at IsFaulted or Result themselves; this checks just that the task ended in
    // time.
    template <class T>
    base::Task<T> Finish(base::Task<T> task) {
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        return task;
    }

    // Signs in and forgets the statuses the sign-in announced.
    void Connect() {
        // Hides the base Connect and wraps it. Without the clearing, tests that expect exactly one
        // status would also count those of the sign-in.
        SignedInTest::Connect();
        _statuses.clear();
    }

    // The HTTP requests of one content kind, as the server decoded them.
    std::vector<std::vector<uint8_t>> BodiesOf(http::HTTPRequestContent kind) const {
        // The bodies are copied out. Tables read from them with GetRoot point into these bytes, so
        // a caller has to keep the returned vector while it uses them.
        std::vector<std::vector<uint8_t>> bodies;
        for (const auto& request : _server.Requests())
            if (request.isEnvelope && request.contentKind == static_cast<uint8_t>(kind))
                bodies.push_back(request.body);
        return bodies;
    }

    // Makes a new object at each call, because CreateUserAsync writes the user, the session token
    // and the device id into the one it is given.
    std::shared_ptr<NewUserInfo> NewUser() {
        auto info = std::make_shared<NewUserInfo>();
        // body-flesh is the piece expected to be sent unbound, the other two as bound to the
        // account, so the outfit covers both outcomes.
        const std::vector<std::string> pieces{"body-flesh", "hair-7", "shirt-2"};
        info->Outfit = std::make_shared<Outfit>(std::span<const std::string>(pieces), true);
        info->Name = "cid";
        info->DisplayName = "Cid";
        info->Birthday = "2001-02-03";
        info->Gender = fbs::user::Gender::Female;
        info->RoomType = http::StarterRoomType::Glam;
        return info;
    }

    // Keeps the pointer from the signal, so tests can check that the manager holds the very status
    // it announced.
    void OnStatus(const RegistrationStatusUpdated& signal) { _statuses.push_back(signal.status); }

    std::shared_ptr<UserManager> _users;
    std::shared_ptr<LocalizationManager> _localization;
    std::vector<std::shared_ptr<RegistrationStatus>> _statuses;
};

TEST_F(AccountsTest, ANewAccountIsSentWithItsSignatureLanguageAndBoundOutfit) {
    // Both replies are queued up front: the first call finds the name taken, the second succeeds
    // with an answer that brings no device id.
    _server.Enqueue(test::MainServer::Reply::FlatBuffer(Fixture("accounts_created_name_taken")));
    _server.Enqueue(test::MainServer::Reply::FlatBuffer(Fixture("accounts_created_no_device")));

    auto taken = NewUser();
    auto first = Finish(_users->CreateUserAsync(nullptr, taken));
    EXPECT_EQ(first.Result(), http::CreateUserResponseCodeType::NameTaken);
    ASSERT_TRUE(taken->User) << "the outputs are filled whatever the code";
    EXPECT_EQ(taken->User->Id(), "5f00000000000000000000a1");
    // Asked by id, the cache must give the same object as the one put into the info, not a second
    // user with equal fields.
    std::shared_ptr<User> cached;
    EXPECT_TRUE(_users->TryGetUser("5f00000000000000000000a1", cached));
    EXPECT_EQ(cached, taken->User);
    EXPECT_EQ(taken->SessionToken, "token-of-cid");
    EXPECT_EQ(taken->DeviceId, "device-from-server");
    // The device id goes to two places: the caller's info and the stored settings, where
    // GetLocalUsersAsync later needs it.
    EXPECT_EQ(Settings::DeviceId(), "device-from-server");

    // Changed between the two calls, so the first request names "en" and the second "pl": the
    // input language wins over the app language once it is set.
    Settings::SetInputLanguage("pl");
    auto second = NewUser();
    second->ReferralCode = "friend-5";
    auto created = Finish(_users->CreateUserAsync(nullptr, second));
    EXPECT_EQ(created.Result(), http::CreateUserResponseCodeType::Success);
    EXPECT_EQ(second->DeviceId, "");
    // The stored id must survive an answer that has none, or the device's accounts could no longer
    // be listed.
    EXPECT_EQ(Settings::DeviceId(), "device-from-server") << "an empty device id is not stored";

    const auto bodies = BodiesOf(http::HTTPRequestContent::CreateUserRequest);
    ASSERT_EQ(bodies.size(), 2u);
    struct Expected {
        const char* language;
        const char* referral;
    };
    // Rows match the requests by index. A null referral stands for a field that must be absent,
    // not for an empty string.
    const Expected expected[] = {{"en", nullptr}, {"pl", "friend-5"}};
    std::vector<std::string> signatures;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        const auto* request =
            flatbuffers::GetRoot<http::HTTPRequest>(bodies[i].data())->content_as_CreateUserRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->username()->str(), "cid");
        EXPECT_EQ(request->display_name()->str(), "Cid");
        EXPECT_EQ(request->birthday()->str(), "2001-02-03");
        EXPECT_EQ(request->gender(), fbs::user::Gender::Female);
        EXPECT_EQ(request->room_type(), http::StarterRoomType::Glam);
        // No sign-in method travels with a new account: the union type is NONE and the member is
        // null.
        EXPECT_EQ(request->content_type(), fbs::user::AnyRegistrationType::NONE);
        EXPECT_FALSE(request->content());
        // A string missing from a FlatBuffer reads as a null pointer, so presence is asserted
        // before str() is called.
        ASSERT_TRUE(request->content_language());
        EXPECT_EQ(request->content_language()->str(), expected[i].language);
        if (expected[i].referral) {
            ASSERT_TRUE(request->referral_code());
            EXPECT_EQ(request->referral_code()->str(), expected[i].referral);
        } else {
            EXPECT_FALSE(request->referral_code());
        }
        EXPECT_TRUE(request->metadata());
        const std::string signature = request->signature()->str();
        // Parsing and printing again gives the same text only if the signature already had the
        // canonical form of an object id.
        EXPECT_EQ(ObjectId::Parse(signature).ToString(), signature) << "an object id in its text form";
        signatures.push_back(signature);

        const auto* clothing = request->outfit()->entities();
        ASSERT_TRUE(clothing);
        ASSERT_EQ(clothing->size(), 3u);
        // Both sides are booleans: for body-flesh the right side is false, so it must be unbound;
        // for hair-7 and shirt-2 it is true, so they must be bound.
        for (const auto* piece : *clothing)
            EXPECT_EQ(piece->account_bound(), piece->descriptor_id()->str() != "body-flesh")
                << piece->descriptor_id()->str();
    }
    EXPECT_NE(signatures[0], signatures[1]) << "every account gets a fresh signature";
    // Index 1 is hair-7, which went out as bound. That it is still unbound here shows that the
    // binding was done on a copy of the outfit.
    EXPECT_FALSE(taken->Outfit->Clothing()[1].IsAccountBound()) << "the caller's outfit is left as it was";
}

TEST_F(AccountsTest, AFailedAccountAnswerIsRaisedAndNeverReadAsAnAccount) {
    struct Case {
        const char* name;
        test::MainServer::Reply reply;
        std::function<void(const std::exception_ptr&)> check;
    };
    // The same error response as a plain one but with the maintenance mark set, which alone must
    // lead to another exception type.
    test::MainServer::ErrorFields maintenance;
    maintenance.message = "back soon";
    maintenance.maintenance = true;
    const auto expectServerError = [](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ServerErrorException& e) {
            EXPECT_STREQ(e.what(), "name rules changed");
            // Inside a lambda a failed ASSERT leaves just the lambda, and it compiles because the
            // lambda returns nothing. It keeps the next line from reading an empty value.
            ASSERT_TRUE(e.RequestType());
            EXPECT_EQ(*e.RequestType(), std::type_index(typeid(http::CreateUserRequest)));
        } catch (...) {
            ADD_FAILURE() << "not a server error";
        }
    };
    // The sample is there for its type alone: the catch clause takes it through decltype, and the
    // value itself is never used. A derived exception would pass as well.
    const auto expect = [](auto sample) {
        return [](const std::exception_ptr& failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const decltype(sample)&) {
            } catch (...) {
                ADD_FAILURE() << "another failure";
            }
        };
    };
    std::vector<Case> cases;
    // Four ways to fail: two error responses inside a successful HTTP answer, one HTTP status, and
    // no answer at all. Each must surface as its own exception type.
    cases.push_back(
        {"error in a 200", test::MainServer::Reply::ErrorResponse("name rules changed"), expectServerError});
    cases.push_back({"maintenance in a 200", test::MainServer::Reply::ErrorResponse(maintenance),
                     expect(MaintenanceException(""))});
    cases.push_back({"404", test::MainServer::Reply::Status(404), [](const std::exception_ptr& failure) {
                         try {
                             std::rethrow_exception(failure);
                         } catch (const HttpException& e) {
                             EXPECT_EQ(e.ResponseCode, 404);
                         } catch (...) {
                             ADD_FAILURE() << "not an HTTP failure";
                         }
                     }});
    cases.push_back({"no answer", test::MainServer::Reply::NoAnswer(), expect(ConnectionErrorException())});
    // Shortens the wait for the case without an answer, which ends through this timeout.
    _http->SetTimeout(500ms);
    // The loop variable is not const because the reply is moved out of the case into the server's
    // queue.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        _server.Enqueue(std::move(c.reply));
        auto info = NewUser();
        auto task = Finish(_users->CreateUserAsync(nullptr, info));
        ASSERT_TRUE(task.IsFaulted());
        c.check(task.Exception());
        // The counterpart of the taken name: a refusal code still fills the outputs, a failure
        // leaves them unset.
        EXPECT_FALSE(info->User);
        EXPECT_FALSE(info->SessionToken);
    }
}

TEST_F(AccountsTest, TheDevicesAccountsNeedAStoredDeviceId) {
    // An unset device id and, below, an empty one are treated alike: the call succeeds with an
    // empty page and sends nothing.
    auto none = Finish(_users->GetLocalUsersAsync(nullptr, 0));
    EXPECT_TRUE(none.Result().LocalUsers().empty());
    EXPECT_FALSE(none.Result().HasMore());
    Settings::SetDeviceId(std::string());
    auto empty = Finish(_users->GetLocalUsersAsync(nullptr, 0));
    EXPECT_TRUE(empty.Result().LocalUsers().empty());
    // Checked before a device id is set, while the server must not have seen any request yet.
    EXPECT_TRUE(_server.Requests().empty()) << "nothing is asked without a device id";

    Settings::SetDeviceId("device-3");
    // Queued in the order of the calls: the first answers the request for page 2, the error
    // response the one for page 3.
    _server.Enqueue(test::MainServer::Reply::FlatBuffer(Fixture("accounts_local_users")));
    _server.Enqueue(test::MainServer::Reply::ErrorResponse("no such device"));
    auto page = Finish(_users->GetLocalUsersAsync(nullptr, 2));
    const auto& response = page.Result();
    EXPECT_TRUE(response.HasMore());
    const auto users = response.LocalUsers();
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0]->Name(), "eve");
    EXPECT_EQ(users[1]->Id(), "5f00000000000000000000b2");
    EXPECT_EQ(response.LocalUsers(), users) << "a second reading finds the cached users";

    // One body for three calls so far, as the two without a device id sent none.
    const auto bodies = BodiesOf(http::HTTPRequestContent::GetLocalUsersRequest);
    ASSERT_EQ(bodies.size(), 1u);
    const auto* request =
        flatbuffers::GetRoot<http::HTTPRequest>(bodies[0].data())->content_as_GetLocalUsersRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->vendor_id()->str(), "vendor-7");
    EXPECT_EQ(request->device_id()->str(), "device-3");
    EXPECT_EQ(request->page(), 2u);

    // An error response counts as no accounts here and the task succeeds, whereas CreateUserAsync
    // faults on the same kind of reply.
    auto refused = Finish(_users->GetLocalUsersAsync(nullptr, 3));
    ASSERT_TRUE(refused.IsCompletedSuccessfully());
    EXPECT_TRUE(refused.Result().LocalUsers().empty());
    EXPECT_FALSE(refused.Result().HasMore());

    // A bare HTTP status is not an error response, so it is not turned into an empty page but
    // faults the task.
    _server.Enqueue(test::MainServer::Reply::Status(404));
    auto missing = Finish(_users->GetLocalUsersAsync(nullptr, 4));
    ASSERT_TRUE(missing.IsFaulted()) << "only an error response reads as no accounts";
    EXPECT_THROW(std::rethrow_exception(missing.Exception()), HttpException);
}

TEST_F(AccountsTest, SignInServicesAreAttachedAndDetachedByTheirKind) {
    // One reaction is set for each message kind and has to serve repeated requests: five services
    // are attached and five detached below.
    _server.React(
        socket::ClientServiceType::User, kAddRegistration,
        test::MainServer::Reaction::Answer(socket::ServerServiceType::User, Fixture("accounts_linked")));
    _server.React(
        socket::ClientServiceType::User, kRemoveRegistration,
        test::MainServer::Reaction::Answer(socket::ServerServiceType::User, Fixture("accounts_linked")));
    Connect();
    using R = fbs::user::AnyRegistrationType;
    using T = fbs::user::RegistrationType;
    // An empty optional means that the login kind has no registration to attach or detach. The
    // call then gives false and the server receives nothing.
    struct Case {
        AnyLoginType login;
        std::optional<R> attach;
        std::optional<T> detach;
    };
    const Case cases[] = {
        {AnyLoginType::NONE, std::nullopt, std::nullopt},
        {AnyLoginType::LoginPassword, std::nullopt, std::nullopt},
        {AnyLoginType::LoginDeviceId, std::nullopt, std::nullopt},
        {AnyLoginType::LoginFacebook, R::RegistrationFacebook, T::Facebook},
        {AnyLoginType::LoginSnapchat, R::RegistrationSnapchat, T::Snapchat},
        {AnyLoginType::LoginApple, R::RegistrationApple, T::Apple},
        {AnyLoginType::LoginGoogle, R::RegistrationGoogle, T::Google},
        {AnyLoginType::LoginPhoneNumber, R::RegistrationPhoneNumber, T::PhoneNumber},
    };
    // Running totals, because ReceivedOf returns what arrived since the start and not just in this
    // round.
    std::size_t attached = 0;
    std::size_t detached = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.login));
        auto connect = Finish(_users->ConnectSocialMediaAccount(nullptr, c.login, "social-token"));
        EXPECT_EQ(connect.Result(), c.attach.has_value());
        auto disconnect = Finish(_users->DisconnectSocialMediaAccount(nullptr, c.login));
        EXPECT_EQ(disconnect.Result(), c.detach.has_value());
        if (c.attach)
            ++attached;
        if (c.detach)
            ++detached;
        const auto adds = _server.ReceivedOf(socket::ClientServiceType::User, kAddRegistration);
        const auto removes = _server.ReceivedOf(socket::ClientServiceType::User, kRemoveRegistration);
        ASSERT_EQ(adds.size(), attached) << "a kind without a registration sends nothing";
        ASSERT_EQ(removes.size(), detached);
        if (!c.attach)
            continue;
        // The last request is this round's, which the count check above has just made sure of. The
        // received list must stay in scope while the table is read.
        const auto* add = flatbuffers::GetRoot<user_socket::ClientContent>(adds.back().payload.data())
                              ->content_as_AddRegistrationRequest();
        ASSERT_TRUE(add);
        EXPECT_EQ(add->content_type(), *c.attach);
        // Slot 0 of the member holds the token, whatever the service.
        const auto* table = static_cast<const flatbuffers::Table*>(add->content());
        ASSERT_TRUE(table);
        // A FlatBuffers vtable opens with two 16-bit sizes, so slot n lies at byte 4 + 2n and slot
        // 0 at 4. Reading through the plain Table type lets one line serve the five different
        // member types.
        const auto* token = table->GetPointer<const flatbuffers::String*>(4);
        ASSERT_TRUE(token);
        EXPECT_EQ(token->str(), "social-token");
        const auto* remove = flatbuffers::GetRoot<user_socket::ClientContent>(removes.back().payload.data())
                                 ->content_as_RemoveRegistrationRequest();
        ASSERT_TRUE(remove);
        EXPECT_EQ(remove->type(), *c.detach);
    }
    // Guards the back() calls below, which need at least one element.
    ASSERT_FALSE(_statuses.empty());
    // Five attached and five detached make ten announcements, even though each answer carries the
    // same fixture.
    EXPECT_EQ(_statuses.size(), attached + detached) << "every answer's status is stored and announced";
    EXPECT_EQ(_users->GetRegistrationStatus(), _statuses.back());
    EXPECT_EQ(_users->GetRegistrationStatus()->GoogleName(), "Ann G");
    // Once a sign-in method is linked, the prompt to secure the account goes away.
    EXPECT_FALSE(_users->GetRegistrationOptions().ShowSecureYourAccount);
}

TEST_F(AccountsTest, ARefusedPhoneNumberStoresTheStatusThenFails) {
    _server.React(socket::ClientServiceType::User, kAddRegistration,
                  test::MainServer::Reaction::Answer(socket::ServerServiceType::User,
                                                     Fixture("accounts_phone_refused")));
    Connect();
    // True at the start, so that the false further down shows that the status from the refused
    // answer was taken over.
    ASSERT_TRUE(_users->GetRegistrationOptions().ShowSecureYourAccount);
    auto task = Finish(_users->AddPhoneNumberRegistration("+48 600 100 200", "sms-token"));
    ASSERT_TRUE(task.IsFaulted());
    // Rethrown by hand, not through EXPECT_THROW, because the error code and the message of the
    // exception are checked too.
    try {
        std::rethrow_exception(task.Exception());
    } catch (const AddRegistrationException& e) {
        EXPECT_EQ(e.Error(), user_socket::AddRegistrationError::CANNOT_UNLINK_OTHER_ACCOUNT);
        EXPECT_STREQ(e.what(), "This phone number is already in use");
        // The message may end up in front of others or in a log, so it is searched for a part of
        // the number: 600 occurs in the one that was sent.
        EXPECT_EQ(std::string(e.what()).find("600"), std::string::npos);
    } catch (...) {
        ADD_FAILURE() << "not a registration failure";
    }
    ASSERT_EQ(_statuses.size(), 1u) << "the status is announced before the failure";
    EXPECT_EQ(_users->GetRegistrationStatus(), _statuses[0]);
    EXPECT_FALSE(_users->GetRegistrationOptions().ShowSecureYourAccount);

    const auto adds = _server.ReceivedOf(socket::ClientServiceType::User, kAddRegistration);
    ASSERT_EQ(adds.size(), 1u);
    const auto* add = flatbuffers::GetRoot<user_socket::ClientContent>(adds[0].payload.data())
                          ->content_as_AddRegistrationRequest();
    ASSERT_TRUE(add);
    // The typed accessor gives null when the union holds another member, so the assert below also
    // proves the registration kind.
    const auto* phone = add->content_as_RegistrationPhoneNumber();
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->phone_number()->str(), "+48 600 100 200");
    EXPECT_EQ(phone->access_token()->str(), "sms-token");
    EXPECT_TRUE(phone->sms_opted_in()) << "the opt-in always travels as true";
}

TEST_F(AccountsTest, APasswordWithoutAStatusInTheAnswerIsNotSet) {
    // The same answer, which has no status in it, serves both calls. Each completes without a
    // fault and reads the missing status as false.
    _server.React(
        socket::ClientServiceType::User, kAddRegistration,
        test::MainServer::Reaction::Answer(socket::ServerServiceType::User, Fixture("accounts_no_status")));
    Connect();
    // Taken after the sign-in, to show that an answer without a status does not replace or clear
    // the held one.
    const auto before = _users->GetRegistrationStatus();
    auto set = Finish(_users->SetPasswordAsync(nullptr, "s3cret-pass"));
    EXPECT_FALSE(set.Result());
    auto email = Finish(_users->AddEmailRegistrationAsync("new@example.org", "s3cret-pass"));
    EXPECT_FALSE(email.Result());
    EXPECT_EQ(_users->GetRegistrationStatus(), before);
    EXPECT_TRUE(_statuses.empty());
    const auto adds = _server.ReceivedOf(socket::ClientServiceType::User, kAddRegistration);
    ASSERT_EQ(adds.size(), 2u);
    // Index 0 is the request of SetPasswordAsync; index 1 is the e-mail registration, the one that
    // carries both address and password.
    const auto* pair = flatbuffers::GetRoot<user_socket::ClientContent>(adds[1].payload.data())
                           ->content_as_AddRegistrationRequest()
                           ->content_as_RegistrationEmailAndPassword();
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->email()->str(), "new@example.org");
    EXPECT_EQ(pair->password()->str(), "s3cret-pass");
}

TEST_F(AccountsTest, OnlyTheStoredAddressIsMarkedVerified) {
    Connect();
    const auto status = _users->GetRegistrationStatus();
    ASSERT_TRUE(status);
    // Has to be unverified at first, or the check at the end would prove nothing.
    ASSERT_FALSE(status->IsEmailVerified());
    // The address that must not match is pushed first. Had it been taken as equal, its signal
    // would come ahead of the other and the count would not stay at one.
    _server.Push(socket::ServerServiceType::User, Fixture("accounts_other_email_verified"));
    _server.Push(socket::ServerServiceType::User, Fixture("accounts_email_verified"));
    ASSERT_TRUE(RunUntil([&] { return !_statuses.empty(); }));
    // Pumps for a while longer, so a late second signal would still be counted.
    RunUntil([] { return false; }, 50ms);
    ASSERT_EQ(_statuses.size(), 1u) << "another letter case is another address";
    // Compares pointers. Since the object is changed in place, the status fetched before the
    // pushes shows the new mark too.
    EXPECT_EQ(_statuses[0], status) << "the held status itself is marked";
    EXPECT_TRUE(status->IsEmailVerified());
}

TEST_F(AccountsTest, APhoneNumberIsVerifiedForATokenOrForNothing) {
    test::MainServer::ErrorFields refused;
    refused.message = "wrong code";
    // The first verification is answered with a token, the second with an error; the third, made
    // after the disconnect, is not meant to reach the server.
    _server.React(socket::ClientServiceType::User, kVerifyPhone,
                  test::MainServer::Reaction::Answer(socket::ServerServiceType::User,
                                                     Fixture("accounts_phone_verified")));
    _server.React(socket::ClientServiceType::User, kVerifyPhone, test::MainServer::Reaction::Error(refused));
    _server.React(socket::ClientServiceType::User, kSendCode,
                  test::MainServer::Reaction::Answer(socket::ServerServiceType::User,
                                                     Fixture("accounts_code_throttled")));
    Connect();

    // The retry time is the moment of the answer plus 30 seconds. The clock is read on both sides
    // of the call, so the time must lie between the two readings plus 30 seconds, however long the
    // call takes.
    const auto before = base::DateTime::UtcNow();
    auto code = Finish(_users->RequestVerificationCode("+48 600 100 200"));
    ASSERT_TRUE(code.IsCompletedSuccessfully());
    EXPECT_EQ(code.Result().GetStatus(), SendVerificationCodeResponse::Status::Throttled);
    EXPECT_GE(code.Result().NextRetry().Ticks(), before.AddSeconds(30).Ticks());
    EXPECT_LE(code.Result().NextRetry().Ticks(), base::DateTime::UtcNow().AddSeconds(30).Ticks());

    auto verified = Finish(_users->VerifyPhoneNumber("+48 600 100 200", "123456"));
    EXPECT_EQ(verified.Result(), "sms-token");
    auto wrong = Finish(_users->VerifyPhoneNumber("+48 600 100 200", "000000"));
    ASSERT_TRUE(wrong.IsCompletedSuccessfully()) << "a refusal is no failure of the call";
    // An empty result and not a fault: the caller learns that there is no token, but not why.
    EXPECT_EQ(wrong.Result(), std::nullopt);
    // A lost session reads like a wrong code: the call completes with nothing.
    _session->Disconnect();
    auto offline = Finish(_users->VerifyPhoneNumber("+48 600 100 200", "123456"));
    ASSERT_TRUE(offline.IsCompletedSuccessfully());
    EXPECT_EQ(offline.Result(), std::nullopt);

    const auto asked = _server.ReceivedOf(socket::ClientServiceType::User, kVerifyPhone);
    // Three calls were made and two requests arrived, so the call after the disconnect sent
    // nothing.
    ASSERT_EQ(asked.size(), 2u);
    // Index 1 is the refused attempt, whose code differs from the first one.
    const auto* request = flatbuffers::GetRoot<user_socket::ClientContent>(asked[1].payload.data())
                              ->content_as_VerifyPhoneNumberRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->phone_number()->str(), "+48 600 100 200");
    EXPECT_EQ(request->verification_code()->str(), "000000");
}

TEST_F(AccountsTest, AccountSettingsReachTheServerForTheSignedInUser) {
    const auto tagOf = [](user_socket::AnyClientContent member) { return static_cast<uint8_t>(member); };
    using M = user_socket::AnyClientContent;
    const auto answer = [](const char* fixture) {
        return test::MainServer::Reaction::Answer(socket::ServerServiceType::User, Fixture(fixture));
    };
    // Gender, badge and password get scripted answers. The birthday and the warning are given none
    // here, and their calls are still expected to succeed.
    _server.React(socket::ClientServiceType::User, tagOf(M::UpdateGenderRequest),
                  answer("accounts_updategender_done"));
    _server.React(socket::ClientServiceType::User, tagOf(M::SetQLPlusBadgeRequest),
                  answer("accounts_setqlplusbadge_done"));
    _server.React(socket::ClientServiceType::User, tagOf(M::SetPasswordRequestV2),
                  answer("accounts_setpassword_done"));
    Connect();
    const auto local = _users->LocalUser();
    ASSERT_TRUE(local);
    // The user must start with another gender, or the update below could not be told from no
    // change.
    ASSERT_NE(local->GetGender(), fbs::user::Gender::Male);

    auto gender = Finish(_users->UpdateGenderAsync(fbs::user::Gender::Male));
    ASSERT_TRUE(gender.IsCompletedSuccessfully());
    EXPECT_EQ(local->GetGender(), fbs::user::Gender::Male) << "the answer updates the signed-in user";
    auto password = Finish(_users->ChangePasswordAsync(nullptr, "old-pass", "s3cret-pass"));
    EXPECT_TRUE(password.Result());
    // Hidden first, then shown. The order matters further down, where the position of a request
    // tells which value it must carry.
    for (const bool show : {false, true})
        EXPECT_TRUE(Finish(_users->UpdateQLPlusBadgeAsync(nullptr, show)).IsCompletedSuccessfully());
    EXPECT_TRUE(Finish(_users->SetUserBirthday("2001-02-03")).IsCompletedSuccessfully());
    EXPECT_TRUE(Finish(_users->AcknowledgeWarningAsync()).IsCompletedSuccessfully());
    // The task of the warning can complete before the server has read the message, so arrival is
    // waited for. It is the last message sent before the requests are read.
    ASSERT_TRUE(
        _server.WaitForReceived(socket::ClientServiceType::User, tagOf(M::AckWarningMessageRequest), 1));

    // Returns the whole list of received messages; the index just states how many are needed. The
    // callers keep the list in a variable because the tables they read point into its payloads.
    const auto contentOf = [&](M member, std::size_t index) {
        const auto received = _server.ReceivedOf(socket::ClientServiceType::User, tagOf(member));
        EXPECT_GT(received.size(), index);
        return received;
    };
    const auto genders = contentOf(M::UpdateGenderRequest, 0);
    EXPECT_EQ(flatbuffers::GetRoot<user_socket::ClientContent>(genders[0].payload.data())
                  ->content_as_UpdateGenderRequest()
                  ->gender(),
              fbs::user::Gender::Male);
    const auto passwords = contentOf(M::SetPasswordRequestV2, 0);
    const auto* change = flatbuffers::GetRoot<user_socket::ClientContent>(passwords[0].payload.data())
                             ->content_as_SetPasswordRequestV2();
    EXPECT_EQ(change->current_password()->str(), "old-pass");
    EXPECT_EQ(change->new_password()->str(), "s3cret-pass");
    // Index 1 asks for at least two messages, one for each value of the flag.
    const auto badges = contentOf(M::SetQLPlusBadgeRequest, 1);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto* badge = flatbuffers::GetRoot<user_socket::ClientContent>(badges[i].payload.data())
                                ->content_as_SetQLPlusBadgeRequest();
        // True for the second message alone, matching the calls made with false and then true.
        EXPECT_EQ(badge->show(), i == 1);
    }
    const auto birthdays = contentOf(M::SetBirthdayRequest, 0);
    const auto* birthday = flatbuffers::GetRoot<user_socket::ClientContent>(birthdays[0].payload.data())
                               ->content_as_SetBirthdayRequest();
    // The caller passed just a date; the id of the signed-in user was added on the way.
    EXPECT_EQ(birthday->user_id()->str(), local->Id());
    EXPECT_EQ(birthday->birthday()->str(), "2001-02-03");
    const auto warnings = contentOf(M::AckWarningMessageRequest, 0);
    EXPECT_EQ(flatbuffers::GetRoot<user_socket::ClientContent>(warnings[0].payload.data())
                  ->content_as_AckWarningMessageRequest()
                  ->user_id()
                  ->str(),
              local->Id());
}

TEST(AccountRecords, ACodeStatusWithoutATimeAllowsARetryAtOnce) {
    // Without a given time the retry time falls back to the present, which must lie between a
    // clock reading before construction and one after it.
    const auto before = base::DateTime::UtcNow();
    const SendVerificationCodeResponse now(SendVerificationCodeResponse::Status::Sent);
    EXPECT_GE(now.NextRetry().Ticks(), before.Ticks());
    EXPECT_LE(now.NextRetry().Ticks(), base::DateTime::UtcNow().Ticks());
    // A given time comes back unchanged, whatever its distance from now.
    const base::DateTime later(2030, 1, 1, 0, 0, 0, base::DateTimeKind::Utc);
    EXPECT_EQ(
        SendVerificationCodeResponse(SendVerificationCodeResponse::Status::Throttled, later).NextRetry(),
        later);
    EXPECT_TRUE(GetLocalUsersResponse::Empty().LocalUsers().empty());
    EXPECT_FALSE(GetLocalUsersResponse::Empty().HasMore());
}

TEST_F(AccountsTest, ASeamlessAccountIsReadThroughTheCache) {
    flatbuffers::FlatBufferBuilder builder;
    // FlatBuffers does not allow a string to be created while a table is being built. So id and
    // name are made before the UserBuilder starts, and the token after it has finished.
    const auto id = builder.CreateString("5f00000000000000000000c1");
    const auto name = builder.CreateString("gil");
    fbs::user::UserBuilder user(builder);
    user.add_id(id);
    user.add_username(name);
    const auto userOffset = user.Finish();
    const auto token = builder.CreateString("token-of-cid");
    builder.Finish(http::CreateCreateSeamlessUserResponse(builder, userOffset, token));
    // The table is a view into the builder's buffer, so the builder must outlive the reads below.
    const auto& table = *flatbuffers::GetRoot<http::CreateSeamlessUserResponse>(builder.GetBufferPointer());

    const auto first = SeamlessUser::Read(table, *_users);
    ASSERT_TRUE(first.User);
    EXPECT_EQ(first.User->Name(), "gil");
    EXPECT_EQ(first.SessionToken, "token-of-cid");
    // The response was built without a device id, which reads as no value and not as an empty
    // string.
    EXPECT_EQ(first.DeviceId, std::nullopt);
    // Reading the same bytes twice gives one user object, as the id is looked up in the manager's
    // cache.
    EXPECT_EQ(SeamlessUser::Read(table, *_users).User, first.User);

    auto info = NewUser();
    const auto seamless = NewSeamlessUserInfo::From(*info);
    // The outfit is handed on as it is, not cloned.
    EXPECT_EQ(seamless.Outfit, info->Outfit);
    EXPECT_EQ(seamless.Birthday, "2001-02-03");
}

TEST(AccountRecords, EachLoginKindReadsItsOwnRegistrationName) {
    flatbuffers::FlatBufferBuilder builder;
    // Each service gets a name of its own, so a lookup that reads the wrong field shows up as a
    // wrong name.
    const auto facebook = builder.CreateString("fb-ann");
    const auto snapchat = builder.CreateString("snap-ann");
    const auto apple = builder.CreateString("apple-ann");
    const auto google = builder.CreateString("google-ann");
    const auto phone = builder.CreateString("+1 555 0100");
    fbs::user::RegistrationStatusBuilder status(builder);
    status.add_facebook_name(facebook);
    status.add_snapchat_name(snapchat);
    status.add_apple_name(apple);
    status.add_google_name(google);
    status.add_phone_number(phone);
    // A password is set, and yet LoginPassword is expected to give no name: it has nothing to show
    // for itself, just like NONE and LoginDeviceId.
    status.add_has_password(true);
    builder.Finish(status.Finish());
    const RegistrationStatus registration(
        *flatbuffers::GetRoot<fbs::user::RegistrationStatus>(builder.GetBufferPointer()));
    struct Case {
        AnyLoginType type;
        std::optional<std::string> name;
    };
    // Covers the five linkable services and the three kinds without a registration name, so a
    // swapped or missing mapping changes at least one row.
    const Case cases[] = {
        {AnyLoginType::NONE, std::nullopt},          {AnyLoginType::LoginPassword, std::nullopt},
        {AnyLoginType::LoginDeviceId, std::nullopt}, {AnyLoginType::LoginFacebook, "fb-ann"},
        {AnyLoginType::LoginSnapchat, "snap-ann"},   {AnyLoginType::LoginApple, "apple-ann"},
        {AnyLoginType::LoginGoogle, "google-ann"},   {AnyLoginType::LoginPhoneNumber, "+1 555 0100"}};
    for (const auto& c : cases)
        EXPECT_EQ(LoginRegistration::RegistrationName(c.type, registration), c.name)
            << static_cast<int>(c.type);
}

}  // namespace
}  // namespace ql
