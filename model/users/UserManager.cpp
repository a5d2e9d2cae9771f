/*
 * Keeps a map from user id to a weakly held User and turns server records, avatars, names and
 * session metadata into those shared objects. The GetUser overloads go through GetOrCreate, which
 * asks Find for a live entry before it builds a User, and then merge their data into the result.
 * LoadAsync creates the map and must run before any lookup. Session metadata passes through the
 * same path, so the signed-in user is the cached object, held strongly here until a logout.
 */
#include "model/users/UserManager.h"

#include <utility>

#include "app/signals/RegistrationStatusUpdated.h"
#include "app/signals/SessionEnd.h"
#include "app/signals/SessionMetadata.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/CrashManager.h"
#include "core/Signal.h"
#include "core/content/ObjectId.h"
#include "model/items/DescriptorPrepopulation.h"
#include "model/items/Item.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/User_generated.h"
#include "protocol/UserRequests.h"

namespace ql {

namespace {

namespace user_socket = fbs::networking::socket::user;

// Being noreturn, it lets callers dereference the checked pointer right after the test, with no
// else branch.
[[noreturn]] void NoValue() {
    throw base::InvalidOperationException("Nullable object must have a value.");
}

}  // namespace

UserManager::UserManager() = default;
UserManager::~UserManager() = default;

// --- Module steps ---------------------------------------------------------

base::Task<> UserManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    // The map exists before the listeners are added, because OnSessionMetadata reaches Find, which
    // dereferences it without a check.
    _users = std::make_unique<Cache>();
    _visitedHudHeads.clear();
    Signal<>::AddListener<SessionMetadata>({this, &UserManager::OnSessionMetadata});
    Signal<>::AddListener<SessionEnd>({this, &UserManager::OnSessionEnd});
    Signal<>::AddListener<ServerMessage<user_socket::EmailVerifiedEvent>>(
        {this, &UserManager::OnEmailVerified});
    // Nothing is awaited here; this statement is what makes the function a coroutine.
    co_return;
}

// The listeners go first, so no session signal can reach a handler once the map is gone. The pairs
// must match those added in LoadAsync.
void UserManager::Unload() {
    Signal<>::RemoveListener<SessionMetadata>({this, &UserManager::OnSessionMetadata});
    Signal<>::RemoveListener<SessionEnd>({this, &UserManager::OnSessionEnd});
    Signal<>::RemoveListener<ServerMessage<user_socket::EmailVerifiedEvent>>(
        {this, &UserManager::OnEmailVerified});
    if (_users)
        _users->clear();
    _users.reset();
}

// --- Cache ---------------------------------------------------------------------

bool UserManager::TryGetUser(const std::string& id, std::shared_ptr<User>& user) {
    // A miss overwrites the caller's pointer with null; whatever it held before is not kept.
    user = Find(id);
    return user != nullptr;
}

std::shared_ptr<User> UserManager::Find(std::string_view id) {
    const auto entry = _users->find(id);
    if (entry == _users->end())
        return nullptr;
    // Locking takes a strong reference in the same step as the test, so the user cannot expire
    // between the check and the return.
    if (auto user = entry->second.lock())
        return user;
    _users->erase(entry);
    return nullptr;
}

std::shared_ptr<User> UserManager::GetOrCreate(std::string_view id, const std::optional<std::string>& name,
                                               bool& existed) {
    auto user = Find(id);
    existed = user != nullptr;
    if (!existed) {
        user = std::make_shared<User>(std::string(id), name);
        // Find has already dropped an expired entry for this id. The map stores a weak pointer, so
        // the returned pointer is the new user's sole owner: if the caller discards it, the user
        // is destroyed and the entry is left expired.
        _users->insert_or_assign(std::string(id), user);
    }
    return user;
}

std::shared_ptr<User> UserManager::GetUser(const fbs::user::User& fbs) {
    bool existed = false;
    auto user = GetOrCreate(fbs.id() ? fbs.id()->string_view() : std::string_view(), std::nullopt, existed);
    if (existed)
        user->Update(fbs, true);
    else
        user->UpdateInternal(fbs);
    return user;
}

std::shared_ptr<User> UserManager::GetUser(const fbs::user::User* fbs) {
    return fbs ? GetUser(*fbs) : nullptr;
}

std::shared_ptr<User> UserManager::GetUser(const fbs::user::UserStatus& fbs) {
    if (!fbs.user())
        NoValue();
    return GetUser(*fbs.user());
}

// Null comes back only for a null status; a status that lacks its user still throws in the
// overload above.
std::shared_ptr<User> UserManager::GetUser(const fbs::user::UserStatus* fbs) {
    return fbs ? GetUser(*fbs) : nullptr;
}

std::shared_ptr<User> UserManager::GetUser(const fbs::avatar::Avatar& avatar, std::optional<bool> isModerator) {
    bool existed = false;
    auto user =
        GetOrCreate(avatar.user_id() ? avatar.user_id()->string_view() : std::string_view(), std::nullopt, existed);
    user->Update(avatar, isModerator);
    return user;
}

std::shared_ptr<User> UserManager::GetUser(const std::string& userId, const std::optional<std::string>& name,
                                           std::shared_ptr<Outfit> outfit) {
    bool existed = false;
    auto user = GetOrCreate(userId, name, existed);
    if (outfit)
        user->Update(std::move(outfit));
    return user;
}

std::shared_ptr<User> UserManager::CreateUnmanagedUser(std::shared_ptr<Outfit> outfit) {
    auto user = std::make_shared<User>(ObjectId::GenerateNewId().ToString());
    user->Update(std::move(outfit));
    return user;
}

std::shared_ptr<User> UserManager::CreateUnmanagedUser(const std::string& id, const std::optional<std::string>& name,
                                                       std::shared_ptr<Outfit> outfit,
                                                       std::optional<User::Privilege> privilege, bool subscriber,
                                                       bool isAgeVerifiedAbove18) {
    // The id passes through ObjectId, so the user carries ObjectId's own text form of it, whereas
    // GetUser keeps the given string.
    auto user = std::make_shared<User>(ObjectId::Parse(id).ToString(), name);
    if (outfit)
        user->Update(std::move(outfit));
    if (privilege)
        user->Update(*privilege);
    user->UpdateShowQLPlusBadge(subscriber);
    user->SetIsAgeVerifiedAbove18(isAgeVerifiedAbove18);
    return user;
}

void UserManager::RemoveUser(const User& user) {
    // Only the weak entry goes: holders keep their object, and a later GetUser with this id builds
    // a second, separate User. The test allows calls after Unload.
    if (_users)
        _users->erase(user.Id());
}

std::vector<std::shared_ptr<User>> UserManager::AllUsers() const {
    std::vector<std::shared_ptr<User>> users;
    // An upper bound, since expired entries count towards the size.
    users.reserve(_users->size());
    for (const auto& [id, entry] : *_users)
        if (auto user = entry.lock())
            users.push_back(std::move(user));
    return users;
}

bool UserManager::IsUserActive(const User& user) const {
    const auto sinceTicks = User::Now().Ticks() - user.LastActive().Ticks();
    // The comparison is strict: with the default of 180, a user updated 179 seconds ago is active
    // and one updated exactly 180 seconds ago is not. The cast keeps the product in 64 bits.
    return sinceTicks < static_cast<int64_t>(_inactiveTime) * base::DateTime::TicksPerSecond &&
           !user.HideOnlineStatus();
}

// --- Requests ----------------------------------------------------------------

base::Task<std::shared_ptr<User>> UserManager::GetUserByNameAsync(std::shared_ptr<AsyncContext> context,
                                                                  std::string username) {
    // The map is keyed by id, so a name needs a scan of the entries. A hit returns before the
    // session is required, so it also works without one.
    for (const auto& [id, entry] : *_users)
        if (auto user = entry.lock(); user && user->Name() == username)
            co_return user;

    const auto session = RequireLoadedSession("users cannot be looked up");
    auto builder = FlatBufferBuilderPool::Get();
    // The request is written into the builder before the builder is moved into the send; the
    // builder must not be used here afterwards.
    const auto request = UserRequests::ProfileByUsername(*builder, username);
    const auto response = co_await session->SendAsync<user_socket::GetUserProfileRequest,
                                                      user_socket::GetUserProfileResponse>(
        std::move(context), std::move(builder), request);
    DescriptorPrepopulation::PrepopulateLoaded(response->descriptors());
    const auto* profile = response->profile();
    if (!profile || !profile->user_status() || !profile->user_status()->user())
        NoValue();
    auto user = GetUser(*profile->user_status()->user());
    _users->insert_or_assign(user->Id(), user);
    co_return user;
}

// --- Session -----------------------------------------------------------------

bool UserManager::IsPhoneNumberRegistered() const {
    return _registrationStatus && _registrationStatus->PhoneNumber().has_value();
}

void UserManager::UpdateRegistrationStatus(const fbs::user::RegistrationStatus& table) {
    // A new object replaces the old one, so a copy of the earlier pointer still shows the earlier
    // status. Status and options are both set before the dispatch, so listeners that ask this
    // manager see the new values.
    _registrationStatus = std::make_shared<RegistrationStatus>(table);
    _registrationOptions.Update(*_registrationStatus);
    Signal<>::Dispatch(RegistrationStatusUpdated{_registrationStatus});
}

// Each part is stored as soon as its check passes. Metadata without a crew, for example, throws
// with the adult flag and the local user already set.
void UserManager::OnSessionMetadata(const SessionMetadata& signal) {
    if (!signal.User)
        NoValue();
    _isAdult = signal.User->is_adult();
    if (!signal.User->local_user())
        NoValue();
    _localUser = GetUser(*signal.User->local_user());
    if (!signal.Crew)
        NoValue();
    _localUser->Update(signal.Crew->rank());
    _localUser->UpdateCrew(signal.Crew->crew());
    if (!signal.User->registration_status())
        NoValue();
    // Raises a signal, so it follows the user and crew updates: its listeners find the local user
    // in place with its new rank.
    UpdateRegistrationStatus(*signal.User->registration_status());
    CrashManager::SetMetaData("userId", _localUser->Id());
}

void UserManager::OnSessionEnd(const SessionEnd& signal) {
    // A session that ends without a logout keeps the local user, and HasLocalUser stays true until
    // then.
    if (signal.Logout())
        _localUser.reset();
}

}  // namespace ql
