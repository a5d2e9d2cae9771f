#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/TaskFwd.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "model/users/RegistrationStatus.h"
#include "model/users/User.h"

namespace ql {

class AsyncContext;
class Outfit;
struct SessionEnd;
struct SessionMetadata;

// The profile requests' models.
class MiniProfile;
class Pose;
class ProfileBackgroundItem;
class ProfileSettings;
class UserProfile;

// How other modules and screens are handed the user manager.
class IUserManager {
public:
    virtual ~IUserManager() = default;

    virtual bool TryGetUser(const std::string& id, std::shared_ptr<User>& user) = 0;
    virtual std::shared_ptr<User> GetUser(const std::string& id, const std::optional<std::string>& name,
                                          std::shared_ptr<Outfit> outfit) = 0;
    virtual bool HasLocalUser() const = 0;

    // Profiles.
    virtual base::Task<std::shared_ptr<MiniProfile>> GetMiniProfileAsync(std::shared_ptr<AsyncContext> ctx,
                                                                         std::shared_ptr<User> user) = 0;
};

// The client's knowledge of users: one User per id while anything holds it
// (the cache itself holds them weakly), the signed-in user from each
// session's metadata, and the requests about people sent through the
// session. Every server record that names a user becomes a User here.
//
// The cache never keeps a user alive: an entry whose user is gone is
// removed by the next lookup that meets it, with no sweep.
//
// Threading: main thread only; no locks.
class UserManager final : public Module<UserManager>, public IModule, public IUserManager {
public:
    using Interfaces = ModuleInterfaces<UserManager, IUserManager>;

    // Seconds without an update after which a user counts as inactive.
    static constexpr int32_t DefaultInactiveTime = 180;

    UserManager();
    ~UserManager() override;

    bool IsAdult() const { return _isAdult; }
    const std::shared_ptr<User>& LocalUser() const { return _localUser; }
    bool HasLocalUser() const override { return _localUser != nullptr; }
    const std::shared_ptr<RegistrationStatus>& GetRegistrationStatus() const { return _registrationStatus; }
    const RegistrationOptions& GetRegistrationOptions() const { return _registrationOptions; }
    // Read only while a registration status is held.
    bool IsPhoneNumberRegistered() const;
    // The heads-up widgets tapped so far; kept for the life of the module.
    std::unordered_set<std::string>& VisitedHudHeads() { return _visitedHudHeads; }
    int32_t InactiveTime() const { return _inactiveTime; }
    void SetInactiveTime(int32_t seconds) { _inactiveTime = seconds; }

    // Cache and lookup; nothing is sent.

    bool TryGetUser(const std::string& id, std::shared_ptr<User>& user) override;
    // A new user merges the record without a signal, a known one with it.
    // A status must carry its user (InvalidOperationException otherwise).
    std::shared_ptr<User> GetUser(const fbs::user::User& fbs);
    std::shared_ptr<User> GetUser(const fbs::user::User* fbs);
    std::shared_ptr<User> GetUser(const fbs::user::UserStatus& fbs);
    std::shared_ptr<User> GetUser(const fbs::user::UserStatus* fbs);
    // An avatar always announces what it changed, also on a new user.
    std::shared_ptr<User> GetUser(const fbs::avatar::Avatar& avatar, std::optional<bool> isModerator = std::nullopt);
    // The name is used only for a new user; the outfit, when given, is
    // applied to a known one too.
    std::shared_ptr<User> GetUser(const std::string& userId, const std::optional<std::string>& name,
                                  std::shared_ptr<Outfit> outfit) override;

    // Users the cache never finds: one under a fresh id, and one under the
    // given id that announces its subscriber and age flags.
    std::shared_ptr<User> CreateUnmanagedUser(std::shared_ptr<Outfit> outfit);
    static std::shared_ptr<User> CreateUnmanagedUser(const std::string& id, const std::optional<std::string>& name,
                                                     std::shared_ptr<Outfit> outfit,
                                                     std::optional<User::Privilege> privilege, bool subscriber,
                                                     bool isAgeVerifiedAbove18);

    // Removes the entry under the user's id whatever object it holds.
    void RemoveUser(const User& user);
    // The live cached users; dead entries are skipped, not removed.
    std::vector<std::shared_ptr<User>> AllUsers() const;

    // Updated less than InactiveTime seconds ago and not hiding the online
    // status.
    bool IsUserActive(const User& user) const;

    // A cached user of exactly that name (case-sensitive), else the user of
    // the server's profile for it, stored in the cache.
    base::Task<std::shared_ptr<User>> GetUserByNameAsync(std::shared_ptr<AsyncContext> context,
                                                         std::string username);

    // Stores a new status, copies its prompt into the options and raises
    // RegistrationStatusUpdated.
    void UpdateRegistrationStatus(const fbs::user::RegistrationStatus& table);

    // Profiles, statuses and mini profiles.
    // The given user is updated from the profile's status and announces
    // what changed, also when it is not the cached object.
    base::Task<std::shared_ptr<UserProfile>> GetUserProfileAsync(std::shared_ptr<AsyncContext> ctx,
                                                                 std::shared_ptr<User> user);
    base::Task<std::shared_ptr<UserProfile>> GetUserProfileByIdAsync(std::shared_ptr<AsyncContext> ctx,
                                                                     std::string userId);
    base::Task<std::shared_ptr<UserProfile>> GetUserProfileByNameAsync(std::shared_ptr<AsyncContext> ctx,
                                                                       std::string username);
    // Writes the pose only when one is given and the links always (an empty
    // vector for none). Null when the answer carries no profile.
    base::Task<std::shared_ptr<UserProfile>> UpdateProfile(std::shared_ptr<AsyncContext> ctx,
                                                           ProfileSettings settings, std::optional<Pose> pose);
    base::Task<std::shared_ptr<MiniProfile>> GetMiniProfileAsync(std::shared_ptr<AsyncContext> ctx,
                                                                 std::shared_ptr<User> user) override;
    base::Task<std::shared_ptr<MiniProfile>> GetMiniProfileAsync(std::shared_ptr<AsyncContext> ctx,
                                                                 std::string userId);
    // Sent under the current context; nothing changes locally.
    base::Task<> UpdateProfileBackgroundAsync(std::shared_ptr<const ProfileBackgroundItem> item,
                                              bool overrideHomeBackground);

    // Profile and social models.

    // Follows, friends and blocks.

    // Search, lookup and suggestions.

    // Registration and account requests.

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    void OnSessionMetadata(const SessionMetadata& signal);
    void OnSessionEnd(const SessionEnd& signal);

    // The user under the id, a new one (stored) when there is none; `existed`
    // tells which.
    std::shared_ptr<User> GetOrCreate(std::string_view id, const std::optional<std::string>& name, bool& existed);
    std::shared_ptr<User> Find(std::string_view id);

    // Looked up by the wire's string views, so a known id builds no string.
    struct IdHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view id) const noexcept { return std::hash<std::string_view>()(id); }
    };
    using Cache = std::unordered_map<std::string, std::weak_ptr<User>, IdHash, std::equal_to<>>;

    int32_t _inactiveTime = DefaultInactiveTime;
    std::unique_ptr<Cache> _users;
    bool _isAdult = false;
    std::shared_ptr<User> _localUser;
    std::shared_ptr<RegistrationStatus> _registrationStatus;
    RegistrationOptions _registrationOptions;
    std::unordered_set<std::string> _visitedHudHeads;

    // State of the profile requests.
    base::Task<std::shared_ptr<UserProfile>> RequestProfileAsync(std::shared_ptr<AsyncContext> ctx,
                                                                 std::optional<std::string> userId,
                                                                 std::optional<std::string> username,
                                                                 std::shared_ptr<User> update);

    // State of the profile and social models.

    // State of the follow, friend and block requests.

    // State of the search requests.

    // State of the registration and account requests.
};

}  // namespace ql
