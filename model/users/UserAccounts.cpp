// The account facet of the user manager: creating accounts, the accounts of
// this device, and attaching and detaching sign-in methods.

#include <typeindex>
#include <utility>

#include "app/CoreModule.h"
#include "app/Settings.h"
#include "app/application/ApplicationIdentity.h"
#include "app/localization/Strings.h"
#include "app/networking/ErrorResponseMapping.h"
#include "app/signals/RegistrationStatusUpdated.h"
#include "app/utils/AnyLoginTypeExtensions.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/AsyncContext.h"
#include "core/content/ObjectId.h"
#include "model/items/DescriptorPrepopulation.h"
#include "model/items/Item.h"
#include "model/items/Outfit.h"
#include "model/users/UserManager.h"
#include "net/HttpManager.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Http_generated.h"
#include "protocol/UserRequests.h"
#include "protocol/User_generated.h"

namespace ql {

namespace {

namespace http = fbs::networking::http;
namespace user_socket = fbs::networking::socket::user;

// Gives the shared session check the wording for account requests, so a missing session reads much
// like a missing HTTP manager in RequireHttp.
std::shared_ptr<Session> RequireSession() {
    return RequireLoadedSession("account requests cannot be sent");
}

// Returns an owning pointer, so the manager stays alive for a caller that holds it across an
// await. Callers need no null check, since a missing manager ends in the exception.
std::shared_ptr<HttpManager> RequireHttp() {
    auto http = HttpManager::Instance();
    if (!http)
        throw base::InvalidOperationException(
            "The HTTP manager is not loaded; account requests cannot be sent.");
    return http;
}

// Turns a missing text into a null offset, which FlatBuffers leaves out of the table. The reader
// can so tell "not given" from "given but empty": nullopt writes no field, while an empty text
// writes a string of length 0.
flatbuffers::Offset<flatbuffers::String> CreateString(flatbuffers::FlatBufferBuilder& builder,
                                                      const std::optional<std::string>& text) {
    return text ? builder.CreateString(*text) : flatbuffers::Offset<flatbuffers::String>();
}

// Every piece is bound to the new account, except the body, which every
// avatar has and which must stay tradeable-neutral.
std::shared_ptr<Outfit> PreparedForCreateUser(const Outfit& outfit) {
    // The pieces are copied with their new binding, and the source outfit stays as it was. That
    // matters because the source may be the shared default outfit.
    std::vector<ClothingEntity> clothing;
    clothing.reserve(outfit.ClothingCount());
    for (const auto& piece : outfit.Clothing())
        clothing.push_back(piece.WithAccountBound(piece.DescriptorId() != "body-flesh"));
    // Pet and fallback setting are carried over as they are; only the clothing differs from the
    // source.
    return std::make_shared<Outfit>(std::move(clothing), outfit.Pet(), outfit.IncludeFallbacks());
}

// Sends one socket request and waits for its typed answer. An offset means something only inside
// the builder that made it, so both must come from the same caller and travel together. Response
// cannot be deduced from the arguments, so callers name both types. The session is looked up
// inside the coroutine, so a failure there reaches the caller through the task.
template <class Request, class Response>
base::Task<TableView<Response>> Ask(std::shared_ptr<AsyncContext> context, PooledBuilder builder,
                                    flatbuffers::Offset<Request> request) {
    auto session = RequireSession();
    co_return co_await session->SendAsync<Request, Response>(std::move(context), std::move(builder), request);
}

}  // namespace

// --- Records ---------------------------------------------------------------

const std::optional<std::string>& LoginRegistration::RegistrationName(http::AnyLoginType type,
                                                                      const RegistrationStatus& status) {
    // The method returns a reference, so the "no name" answer must outlive the call; a local value
    // would leave the caller with a dangling reference.
    static const std::optional<std::string> none;
    switch (type) {
        case http::AnyLoginType::LoginFacebook:
            return status.FacebookName();
        case http::AnyLoginType::LoginSnapchat:
            return status.SnapchatName();
        case http::AnyLoginType::LoginApple:
            return status.AppleName();
        case http::AnyLoginType::LoginGoogle:
            return status.GoogleName();
        case http::AnyLoginType::LoginPhoneNumber:
            return status.PhoneNumber();
        // Login types without a name in the status end here, and the caller sees them just like a
        // service that is not connected.
        default:
            return none;
    }
}

// Copies the texts out of the answer with str(), so the record does not depend on the answer's
// buffer. A text the answer lacks leaves its field at the default.
SeamlessUser SeamlessUser::Read(const http::CreateSeamlessUserResponse& response, UserManager& users) {
    SeamlessUser user;
    if (response.session_token())
        user.SessionToken = response.session_token()->str();
    if (response.device_id())
        user.DeviceId = response.device_id()->str();
    user.User = users.GetUser(response.user());
    return user;
}

// Keeps the whole answer instead of unpacking it: the users are built when LocalUsers is called,
// and only the paging flag is worked out here.
GetLocalUsersResponse::GetLocalUsersResponse(HttpResponse response, std::shared_ptr<UserManager> users)
    : _response(std::move(response)), _users(std::move(users)) {
    const auto* table = Table();
    // The server reports the end of the list, so the flag is its opposite: is_end false gives
    // true. Without a table it is false, so a caller that pages on this flag stops.
    _hasMore = table && !table->is_end();
}

// The pointer leads into the payload held by this object, so it must not be kept longer than the
// object. It is null when there is no answer or when the answer holds another kind of content.
const http::GetLocalUsersResponse* GetLocalUsersResponse::Table() const {
    if (!_response)
        return nullptr;
    // The body was verified when the answer was read; reading it again
    // only finds the root.
    const auto* root = flatbuffers::GetRoot<http::HTTPResponse>(_response->Payload().data());
    return root->content_as_GetLocalUsersResponse();
}

// Goes through the table anew on each call, so callers that need the list more than once should
// keep it. A missing table, list or manager gives an empty list.
std::vector<std::shared_ptr<User>> GetLocalUsersResponse::LocalUsers() const {
    std::vector<std::shared_ptr<User>> users;
    const auto* table = Table();
    if (!table || !table->local_users() || !_users)
        return users;
    // This is an upper bound: null entries are skipped below, so the result can be shorter than
    // the server's list.
    users.reserve(table->local_users()->size());
    for (const auto* user : *table->local_users())
        if (user)
            users.push_back(_users->GetUser(*user));
    return users;
}

// The server sends a wait in seconds, which is turned into a point in time right here. A wait of
// 30 read at 12:00:00 gives 12:00:30. The object should therefore be made as soon as the answer
// arrives, or the wait grows by the delay.
SendVerificationCodeResponse::SendVerificationCodeResponse(const http::SendVerificationCodeResponse& table)
    : _status(static_cast<Status>(table.status())),
      _nextRetry(base::DateTime::UtcNow().AddSeconds(table.next_retry_in())) {}

// The socket answer is a different generated type from the HTTP one, but its status and wait are
// read by the same rule.
SendVerificationCodeResponse::SendVerificationCodeResponse(
    const user_socket::SendVerificationCodeResponse& table)
    : _status(static_cast<Status>(table.status())),
      _nextRetry(base::DateTime::UtcNow().AddSeconds(table.next_retry_in())) {}

// Without a retry time the current moment is taken, so a new attempt is due at once.
SendVerificationCodeResponse::SendVerificationCodeResponse(Status status,
                                                           std::optional<base::DateTime> nextRetry)
    : _status(status), _nextRetry(nextRetry ? *nextRetry : base::DateTime::UtcNow()) {}

// Only the number that belongs to another account has its own message; other errors share the
// general one. The code is kept beside the text, so a handler can still tell them apart.
AddRegistrationException::AddRegistrationException(user_socket::AddRegistrationError error)
    : base::Exception(error == user_socket::AddRegistrationError::CANNOT_UNLINK_OTHER_ACCOUNT
                          ? Strings::phone_already_in_use.ToString()
                          : Strings::unknown_error.ToString()),
      _error(error) {}

// --- HTTP ------------------------------------------------------------------

base::Task<http::CreateUserResponseCodeType> UserManager::CreateUserAsync(
    std::shared_ptr<AsyncContext> context, std::shared_ptr<NewUserInfo> userInfo) {
    // The argument is also where the result goes, so it is checked before anything is sent.
    if (!userInfo)
        throw base::ArgumentNullException(base::Parameter{"userInfo"});
    // Both modules are fetched before any building starts, so a missing one fails the call with
    // nothing sent and userInfo untouched.
    auto http = RequireHttp();
    const auto core = CoreModule::Instance();
    if (!core)
        throw base::InvalidOperationException("The core module is not loaded; no account can be created.");

    // A new signature is made for each call, so calling again after a failure sends a different
    // one.
    const std::string signature = ObjectId::GenerateNewId().ToString();
    // "en" stands in when no input language is set.
    const std::string language = Settings::InputLanguage().value_or("en");
    // A chosen outfit wins over the default one, and both go through the same binding step.
    const auto outfit = PreparedForCreateUser(userInfo->Outfit ? *userInfo->Outfit : *Outfit::Default());

    // FlatBuffers cannot start a string or table while another table is open. All parts are
    // therefore finished first, and the request table that refers to them is created last.
    auto builder = FlatBufferBuilderPool::Get();
    const auto name = builder->CreateString(userInfo->Name);
    const auto signatureOffset = builder->CreateString(signature);
    const auto outfitOffset = outfit->Serialize(*builder);
    // The metadata is written into this same buffer, across an await. The coroutine keeps the
    // builder until the send below, so the raw pointer stays valid and the earlier offsets still
    // hold.
    const auto metadata = co_await core->AppendMetadata(builder.get());
    const auto languageOffset = builder->CreateString(language);
    const auto birthday = builder->CreateString(userInfo->Birthday);
    const auto displayName = builder->CreateString(userInfo->DisplayName);
    const auto referral = CreateString(*builder, userInfo->ReferralCode);
    // The account starts without a sign-in method: the union has the tag NONE and a null offset.
    // Methods are attached later by the requests further down.
    const auto request = http::CreateCreateUserRequest(
        *builder, name, signatureOffset, outfitOffset, metadata, fbs::user::AnyRegistrationType::NONE, 0,
        userInfo->Gender, userInfo->RoomType, languageOffset, birthday, displayName, referral);

    // The builder is given away here, so none of the offsets above may be used after this call.
    const HttpResponse response = co_await http->SendAsync(
        std::move(context), std::move(builder), http::HTTPRequestContent::CreateUserRequest, request.Union());
    // The root points into the envelope, which must therefore stay in scope until the last field
    // has been read.
    const auto envelope = response.UnpackFlatBuffer();
    const auto* root = envelope.Root();
    // An error is never read as an account: it is raised as the mapping
    // decides (a logout, a maintenance, or a server error for this request).
    if (root->content_type() == http::HTTPResponseContent::networking_ErrorResponse) {
        const auto* error = root->content_as_networking_ErrorResponse();
        // The content type can name an error although the table itself is absent, so the pointer
        // is checked before it is dereferenced.
        if (!error)
            throw base::FormatException("The account answer holds no error response");
        ErrorResponseMapping::ThrowErrorResponse(std::type_index(typeid(http::CreateUserRequest)), *error);
    }
    const auto* created = root->content_as_CreateUserResponse();
    // The accessor gives null for any other kind of content, so an unexpected answer stops here,
    // before the settings or userInfo change.
    if (!created)
        throw base::FormatException("The account answer is no account response");

    std::optional<std::string> deviceId;
    if (created->device_id())
        deviceId = created->device_id()->str();
    // An absent or empty id must not replace the one already stored, since GetLocalUsersAsync
    // sends the stored id to find this device's accounts.
    if (deviceId && !deviceId->empty())
        Settings::SetDeviceId(*deviceId);
    // userInfo is filled only from here on, so an exception raised earlier leaves it as the caller
    // passed it.
    userInfo->User = GetUser(created->user());
    userInfo->SessionToken =
        created->session_token() ? std::optional<std::string>(created->session_token()->str()) : std::nullopt;
    userInfo->DeviceId = std::move(deviceId);
    // The code is handed on without being judged: userInfo has been filled whatever it says, so
    // the caller has to look at it.
    co_return created->response_code();
}

base::Task<GetLocalUsersResponse> UserManager::GetLocalUsersAsync(std::shared_ptr<AsyncContext> context,
                                                                  uint32_t page) {
    const std::string vendorId = ApplicationIdentity::VendorId();
    const auto deviceId = Settings::DeviceId();
    // Without a device id there is nothing to ask for. This comes before RequireHttp, so such a
    // device gets an empty list even when the HTTP manager is not loaded.
    if (!deviceId || deviceId->empty())
        co_return GetLocalUsersResponse::Empty();
    auto http = RequireHttp();

    auto builder = FlatBufferBuilderPool::Get();
    const auto vendor = builder->CreateString(vendorId);
    const auto device = builder->CreateString(*deviceId);
    const auto request = http::CreateGetLocalUsersRequest(*builder, vendor, device, page);
    HttpResponse response =
        co_await http->SendAsync(std::move(context), std::move(builder),
                                 http::HTTPRequestContent::GetLocalUsersRequest, request.Union());
    const auto envelope = response.UnpackFlatBuffer();
    const auto* root = envelope.Root();
    // Unlike in CreateUserAsync, an error answer is not raised but counts as a device without
    // accounts. Only content of an unexpected kind throws.
    if (root->content_type() == http::HTTPResponseContent::networking_ErrorResponse)
        co_return GetLocalUsersResponse::Empty();
    const auto* table = root->content_as_GetLocalUsersResponse();
    if (!table)
        throw base::FormatException("The device's accounts answer is no account list");
    // The users' outfits find their descriptors only when these go first.
    DescriptorPrepopulation::PrepopulateLoaded(table->descriptors());
    // The result takes over the answer and shares ownership of this manager, because it builds its
    // users later. shared_from_this needs the manager itself to be held by a shared_ptr.
    co_return GetLocalUsersResponse(std::move(response),
                                    std::static_pointer_cast<UserManager>(shared_from_this()));
}

base::Task<> UserManager::ResetPassword(std::shared_ptr<AsyncContext> context, std::string username) {
    // The content of the answer is not examined, so completion says that the exchange ended, not
    // that the name belongs to an account.
    auto http = RequireHttp();
    auto builder = FlatBufferBuilderPool::Get();
    const auto name = builder->CreateString(username);
    const auto request = http::CreateResetPasswordRequest(*builder, name);
    co_await http->SendAsync(std::move(context), std::move(builder),
                             http::HTTPRequestContent::ResetPasswordRequest, request.Union());
}

// --- Sign-in methods --------------------------------------------------------

base::Task<bool> UserManager::AddEmailRegistrationAsync(std::string email, std::string password) {
    auto builder = FlatBufferBuilderPool::Get();
    const auto emailOffset = builder->CreateString(email);
    const auto passwordOffset = builder->CreateString(password);
    // The registration is a union: Union() drops the member's type, so the tag in the request must
    // name the same type as the table built here. The compiler does not notice a mismatch.
    const auto member = fbs::user::CreateRegistrationEmailAndPassword(*builder, emailOffset, passwordOffset);
    const auto request = user_socket::CreateAddRegistrationRequest(
        *builder, fbs::user::AnyRegistrationType::RegistrationEmailAndPassword, member.Union());
    // This method has no context parameter, so the current one is taken.
    const auto response =
        co_await Ask<user_socket::AddRegistrationRequest, user_socket::AddRegistrationResponse>(
            AsyncContext::Current(), std::move(builder), request);
    // The result says whether the answer carried a registration status, which has been stored by
    // then.
    co_return TakeRegistrationStatus(response->registration_status());
}

base::Task<bool> UserManager::ChangeEmailAsync(std::shared_ptr<AsyncContext> context, std::string email,
                                               bool marketingOptedIn) {
    auto builder = FlatBufferBuilderPool::Get();
    const auto emailOffset = builder->CreateString(email);
    // An address without a password, unlike AddEmailRegistrationAsync, though it goes out as the
    // same kind of request.
    const auto member = fbs::user::CreateRegistrationEmail(*builder, emailOffset, marketingOptedIn);
    const auto request = user_socket::CreateAddRegistrationRequest(
        *builder, fbs::user::AnyRegistrationType::RegistrationEmail, member.Union());
    const auto response =
        co_await Ask<user_socket::AddRegistrationRequest, user_socket::AddRegistrationResponse>(
            std::move(context), std::move(builder), request);
    co_return TakeRegistrationStatus(response->registration_status());
}

base::Task<bool> UserManager::SendVerificationEmailAsync(std::shared_ptr<AsyncContext> context,
                                                         std::string email) {
    auto builder = FlatBufferBuilderPool::Get();
    // The nested CreateString is allowed: arguments are evaluated before the function body opens
    // its table.
    const auto request =
        user_socket::CreateSendVerificationEmailRequest(*builder, builder->CreateString(email));
    const auto response =
        co_await Ask<user_socket::SendVerificationEmailRequest, user_socket::SendVerificationEmailResponse>(
            std::move(context), std::move(builder), request);
    // Here the server's own flag is the result; no registration status is touched.
    co_return response->success();
}

base::Task<bool> UserManager::SetPasswordAsync(std::shared_ptr<AsyncContext> context, std::string password) {
    auto builder = FlatBufferBuilderPool::Get();
    const auto member = fbs::user::CreateRegistrationPassword(*builder, builder->CreateString(password));
    const auto request = user_socket::CreateAddRegistrationRequest(
        *builder, fbs::user::AnyRegistrationType::RegistrationPassword, member.Union());
    const auto response =
        co_await Ask<user_socket::AddRegistrationRequest, user_socket::AddRegistrationResponse>(
            std::move(context), std::move(builder), request);
    // The order matters: the first call stores the new status, and the second part reads it.
    // Without a status in the answer the second part is skipped, so an older status cannot make
    // the result true.
    co_return TakeRegistrationStatus(response->registration_status()) && _registrationStatus->HasPassword();
}

base::Task<bool> UserManager::ChangePasswordAsync(std::shared_ptr<AsyncContext> context,
                                                  std::string oldPassword, std::string newPassword) {
    auto builder = FlatBufferBuilderPool::Get();
    const auto next = builder->CreateString(newPassword);
    const auto current = builder->CreateString(oldPassword);
    // The new password goes before the current one. Both offsets have the same type, so swapped
    // arguments would still compile.
    const auto request = user_socket::CreateSetPasswordRequestV2(*builder, next, current);
    co_await Ask<user_socket::SetPasswordRequestV2, user_socket::SetPasswordResponse>(
        std::move(context), std::move(builder), request);
    // The answer is awaited but its content is not read: true means that no exception was raised,
    // and false is never returned.
    co_return true;
}

base::Task<bool> UserManager::ConnectSocialMediaAccount(std::shared_ptr<AsyncContext> context,
                                                        http::AnyLoginType serviceType, std::string token) {
    const auto kind = AnyLoginTypeExtensions::ToAnyRegistrationType(serviceType);
    // A login type with no matching registration type gives false without a request.
    if (!kind)
        co_return false;
    auto builder = FlatBufferBuilderPool::Get();
    // Every service's member has the token at slot 0; the tag alone tells
    // the server which service it is.
    const auto member = fbs::user::CreateRegistrationGoogle(*builder, builder->CreateString(token));
    // The tag comes from the mapping above, not from the table type used for the member.
    const auto request = user_socket::CreateAddRegistrationRequest(*builder, *kind, member.Union());
    const auto response =
        co_await Ask<user_socket::AddRegistrationRequest, user_socket::AddRegistrationResponse>(
            std::move(context), std::move(builder), request);
    co_return TakeRegistrationStatus(response->registration_status());
}

base::Task<bool> UserManager::DisconnectSocialMediaAccount(std::shared_ptr<AsyncContext> context,
                                                           http::AnyLoginType serviceType) {
    // Removal needs only the type of the method, not a union member, hence a different mapping
    // from the one used for connecting.
    const auto type = AnyLoginTypeExtensions::ToRegistrationType(serviceType);
    if (!type)
        co_return false;
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = user_socket::CreateRemoveRegistrationRequest(*builder, *type);
    // A removal is answered with the same response type as an addition, so the remaining methods
    // are taken over in the same way.
    const auto response =
        co_await Ask<user_socket::RemoveRegistrationRequest, user_socket::AddRegistrationResponse>(
            std::move(context), std::move(builder), request);
    co_return TakeRegistrationStatus(response->registration_status());
}

base::Task<bool> UserManager::AddPhoneNumberRegistration(std::string phoneNumber, std::string accessToken) {
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = UserRequests::LinkPhoneNumber(*builder, phoneNumber, accessToken);
    const auto response =
        co_await Ask<user_socket::AddRegistrationRequest, user_socket::AddRegistrationResponse>(
            AsyncContext::Current(), std::move(builder), request);
    // The status goes first, so the screens are current even when the
    // number could not be attached.
    const bool hasStatus = TakeRegistrationStatus(response->registration_status());
    // The error is raised as an exception, so callers have to handle that besides a false result,
    // which means only that no status came.
    if (response->error() != user_socket::AddRegistrationError::NONE)
        throw AddRegistrationException(response->error());
    co_return hasStatus;
}

base::Task<SendVerificationCodeResponse> UserManager::RequestVerificationCode(std::string phoneNumber) {
    auto builder = FlatBufferBuilderPool::Get();
    const auto request =
        user_socket::CreateSendVerificationCodeRequest(*builder, builder->CreateString(phoneNumber));
    const auto response =
        co_await Ask<user_socket::SendVerificationCodeRequest, user_socket::SendVerificationCodeResponse>(
            AsyncContext::Current(), std::move(builder), request);
    // Converted as soon as the answer is here, because the retry time is counted from this moment.
    co_return SendVerificationCodeResponse(*response);
}

base::Task<std::optional<std::string>> UserManager::VerifyPhoneNumber(std::string phoneNumber,
                                                                      std::string code) {
    // Stays empty both when the request fails and when the answer has no token, so callers have
    // one case to handle.
    std::optional<std::string> token;
    try {
        // The building is inside the try block as well, and Ask looks up the session there, so a
        // missing session also ends in an empty result instead of an exception.
        auto builder = FlatBufferBuilderPool::Get();
        const auto number = builder->CreateString(phoneNumber);
        const auto codeOffset = builder->CreateString(code);
        const auto request = user_socket::CreateVerifyPhoneNumberRequest(*builder, number, codeOffset);
        const auto response =
            co_await Ask<user_socket::VerifyPhoneNumberRequest, user_socket::VerifyPhoneNumberResponse>(
                AsyncContext::Current(), std::move(builder), request);
        if (response->access_token())
            token = response->access_token()->str();
    } catch (...) {
        // The screen offers to try again; why it failed is not shown.
        token.reset();
    }
    co_return token;
}

// --- Account settings -------------------------------------------------------

base::Task<bool> UserManager::UpdateAdIdentifiersAsync(std::shared_ptr<AsyncContext> context,
                                                       std::string analyticsDeviceId, std::string aid,
                                                       std::string gaid, std::string idfa, std::string idfv,
                                                       std::string asid) {
    auto builder = FlatBufferBuilderPool::Get();
    const auto a = builder->CreateString(analyticsDeviceId);
    const auto b = builder->CreateString(aid);
    const auto c = builder->CreateString(gaid);
    const auto d = builder->CreateString(idfa);
    const auto e = builder->CreateString(idfv);
    const auto f = builder->CreateString(asid);
    // Six offsets of one type follow one another, so the compiler cannot catch a wrong order. It
    // must stay that of the parameters: analytics id, aid, gaid, idfa, idfv, asid.
    const auto request = user_socket::CreateSetAdIdentifiersRequest(*builder, a, b, c, d, e, f);
    const auto response =
        co_await Ask<user_socket::SetAdIdentifiersRequest, user_socket::SetAdIdentifiersResponse>(
            std::move(context), std::move(builder), request);
    co_return response->success();
}

base::Task<> UserManager::UpdateGenderAsync(fbs::user::Gender gender) {
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = user_socket::CreateUpdateGenderRequest(*builder, gender);
    co_await Ask<user_socket::UpdateGenderRequest, user_socket::UpdateGenderResponse>(
        AsyncContext::Current(), std::move(builder), request);
    // The local user changes only after the answer has come; if the request throws, the old gender
    // stays. Without a local user only the request is made.
    if (_localUser)
        _localUser->UpdateGender(gender);
}

base::Task<> UserManager::SetUserBirthday(std::string birthday) {
    // The session is used directly instead of through Ask, since this form of sending names no
    // response type. It is required first, so nothing is built when it is missing.
    auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    // Without a local user the id is sent as an empty string, not left out.
    const auto userId = builder->CreateString(_localUser ? _localUser->Id() : std::string());
    const auto request =
        user_socket::CreateSetBirthdayRequest(*builder, userId, builder->CreateString(birthday));
    co_await session->SendAsync(std::move(builder), request);
}

base::Task<> UserManager::AcknowledgeWarningAsync() {
    auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    // The same rule as in SetUserBirthday: the id field is present even when no local user is set.
    const auto userId = builder->CreateString(_localUser ? _localUser->Id() : std::string());
    const auto request = user_socket::CreateAckWarningMessageRequest(*builder, userId);
    co_await session->SendAsync(std::move(builder), request);
}

base::Task<> UserManager::UpdateQLPlusBadgeAsync(std::shared_ptr<AsyncContext> context, bool show) {
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = user_socket::CreateSetQLPlusBadgeRequest(*builder, show);
    // Only the request is made here; the local user is not changed, and the answer is not read.
    co_await Ask<user_socket::SetQLPlusBadgeRequest, user_socket::SetQLPlusBadgeResponse>(
        std::move(context), std::move(builder), request);
}

// --- Registration state -----------------------------------------------------

bool UserManager::TakeRegistrationStatus(const fbs::user::RegistrationStatus* table) {
    // An answer without a status keeps the one already held. Callers pass the false on as their
    // own result.
    if (!table)
        return false;
    UpdateRegistrationStatus(*table);
    return true;
}

void UserManager::OnEmailVerified(const ServerMessage<user_socket::EmailVerifiedEvent>& event) {
    // There must be a known address to compare with, and the event must name one; otherwise it is
    // ignored.
    if (!_registrationStatus || !_registrationStatus->Email() || !event.Content->verified_email())
        return;
    // The comparison is exact, including upper and lower case. It keeps an event for an earlier
    // address from marking the present one as verified.
    if (event.Content->verified_email()->string_view() != *_registrationStatus->Email())
        return;
    // The update comes before the signal, so that listeners reading the status already find the
    // address verified.
    _registrationStatus->Update(true);
    Signal<>::Dispatch(RegistrationStatusUpdated{_registrationStatus});
}

}  // namespace ql
