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
#include "model/users/AccountRecords.h"
#include "model/users/RegistrationStatus.h"
#include "model/users/User.h"
#include "model/users/UserRequestTypes.h"
#include "model/users/UserSearchResult.h"
#include "model/users/UserSocialGraph.h"
#include "model/users/UsernameChange.h"

namespace ql {

struct ActivitiesResponse;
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

// The page of an owned room's bans, a world model.
class BannedUsersResult;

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
    //
    // Friends are paged by number and the wire holds the page in one byte:
    // a page outside 0 to 255 throws ArgumentOutOfRangeException before
    // anything is sent, so a caller paging on while HasMore holds stops
    // instead of wrapping round to page 0 for ever. The other lists are paged
    // by cursor: the last id of the previous page, none for the first.

    base::Task<OnlineFriendsPage> GetOnlineFriendsAsync(std::shared_ptr<AsyncContext> ctx, int page);
    base::Task<FriendsPage> GetFriendsAsync(std::shared_ptr<AsyncContext> ctx, std::string userId, int page);
    // The followers of the user, or the users it follows.
    base::Task<std::vector<std::shared_ptr<UserStatus>>> GetFollowsAsync(std::shared_ptr<AsyncContext> ctx,
                                                                         std::string userId, bool isFollowers,
                                                                         std::optional<std::string> lastUserId);
    // Follows or unfollows; nothing changes here, whatever the outcome.
    base::Task<FollowOutcomeType> RequestFollow(std::shared_ptr<AsyncContext> ctx, std::string userId,
                                                bool follow);
    base::Task<> RespondToFollowRequest(std::shared_ptr<AsyncContext> ctx, std::string userId, bool follow);
    // The requests others sent to the signed-in user.
    base::Task<std::vector<std::shared_ptr<User>>> GetFollowRequests(std::shared_ptr<AsyncContext> ctx,
                                                                      std::optional<std::string> lastUserId);
    // Sent under the context current when it runs.
    base::Task<> RemoveFollowerAsync(std::string userId);
    base::Task<BlockedUsersPage> GetBlockedUsers(std::shared_ptr<AsyncContext> ctx,
                                                 std::optional<std::string> lastUserId);
    // Marks the cached user as the server now reports it (UserUpdated with
    // Blocked when that changes), then raises UserBlocked with the flag asked
    // for. A response without the profile's user fails the task and raises
    // neither.
    base::Task<std::shared_ptr<UserProfile>> BlockUserAsync(std::shared_ptr<AsyncContext> ctx, std::string userId,
                                                            bool block);

    // Search, lookup and suggestions.
    //
    // Users found by the search, the suggestions and the recent users come
    // as statuses; autocompletion and the batch lookup as cached users.

    base::Task<UserSearchResult> SearchUsersAsync(std::shared_ptr<AsyncContext> ctx, std::string query, int page);
    // A page of users to follow, the search without a text; page on while
    // HasMore holds.
    base::Task<UserSearchResult> GetSuggestedFollowersAsync(std::shared_ptr<AsyncContext> ctx, int page);
    // The first suggestion of the first page; null when there is none.
    base::Task<std::shared_ptr<UserSuggestion>> GetSuggestedFollowerAsync(std::shared_ptr<AsyncContext> ctx);
    base::Task<FriendSuggestionsPage> FindFriendsAsync(std::shared_ptr<AsyncContext> ctx,
                                                       std::optional<std::string> query,
                                                       std::optional<std::string> page, FriendSuggestionType type);
    base::Task<> RemoveFriendSuggestionAsync(std::shared_ptr<AsyncContext> ctx, std::string userId);
    // Users whose names complete the text, for mentions; `userIds`, when
    // given, is sent as it is, also when empty.
    base::Task<std::vector<std::shared_ptr<User>>> AutocompleteUsers(std::shared_ptr<AsyncContext> ctx,
                                                                      std::string searchString,
                                                                      std::optional<std::vector<std::string>> userIds);
    base::Task<std::vector<std::shared_ptr<User>>> GetBatchUsers(std::shared_ptr<AsyncContext> ctx,
                                                                  std::vector<std::string> userIds);
    base::Task<std::vector<std::shared_ptr<UserStatus>>> GetRecentUsersAsync(std::shared_ptr<AsyncContext> ctx);

    // Registration and account requests.
    // Those that must work before a session go to the HTTP endpoint; the
    // others are user-service requests on the session. Operations without a
    // context run in the caller's current one. Every status an answer
    // carries is stored first (UpdateRegistrationStatus). Nothing here logs
    // an address, a number, a password or a token.

    // Sends the account with a fresh signature and fills the outputs of
    // `userInfo` whatever the answer's code. An error response inside the
    // HTTP answer is raised as its mapped exception.
    base::Task<fbs::networking::http::CreateUserResponseCodeType> CreateUserAsync(
        std::shared_ptr<AsyncContext> context, std::shared_ptr<NewUserInfo> userInfo);
    // Empty, with nothing sent, while this device has no stored device id;
    // empty too when the server answers with an error response.
    base::Task<GetLocalUsersResponse> GetLocalUsersAsync(std::shared_ptr<AsyncContext> context,
                                                         uint32_t page);
    base::Task<> ResetPassword(std::shared_ptr<AsyncContext> context, std::string username);
    // True when the answer carried a status.
    base::Task<bool> AddEmailRegistrationAsync(std::string email, std::string password);
    base::Task<bool> ChangeEmailAsync(std::shared_ptr<AsyncContext> context, std::string email,
                                      bool marketingOptedIn);
    base::Task<bool> SendVerificationEmailAsync(std::shared_ptr<AsyncContext> context, std::string email);
    // The new status's password flag; false when no status came.
    base::Task<bool> SetPasswordAsync(std::shared_ptr<AsyncContext> context, std::string password);
    base::Task<bool> ChangePasswordAsync(std::shared_ptr<AsyncContext> context, std::string oldPassword,
                                         std::string newPassword);
    // False, with nothing sent, for a kind that is no sign-in service.
    base::Task<bool> ConnectSocialMediaAccount(std::shared_ptr<AsyncContext> context,
                                               fbs::networking::http::AnyLoginType serviceType,
                                               std::string token);
    base::Task<bool> DisconnectSocialMediaAccount(std::shared_ptr<AsyncContext> context,
                                                  fbs::networking::http::AnyLoginType serviceType);
    // Always sends the text-message opt-in as true: the screen that calls
    // this is where the user consents. A refusal is raised as
    // AddRegistrationException after the status it came with is stored.
    base::Task<bool> AddPhoneNumberRegistration(std::string phoneNumber, std::string accessToken);
    base::Task<SendVerificationCodeResponse> RequestVerificationCode(std::string phoneNumber);
    // The access token for the verified number; nullopt when anything fails.
    base::Task<std::optional<std::string>> VerifyPhoneNumber(std::string phoneNumber, std::string code);
    base::Task<bool> UpdateAdIdentifiersAsync(std::shared_ptr<AsyncContext> context,
                                              std::string analyticsDeviceId, std::string aid,
                                              std::string gaid, std::string idfa, std::string idfv,
                                              std::string asid);
    base::Task<> UpdateGenderAsync(fbs::user::Gender gender);
    // One-way sends about the signed-in user.
    base::Task<> SetUserBirthday(std::string birthday);
    base::Task<> AcknowledgeWarningAsync();
    base::Task<> UpdateQLPlusBadgeAsync(std::shared_ptr<AsyncContext> context, bool show);
    // Marks the held status verified when the event names its address.
    void OnEmailVerified(const ServerMessage<fbs::networking::socket::user::EmailVerifiedEvent>& event);

    // The activity list.
    // A page of the signed-in user's activities with the entries pinned
    // above them. A pinned entry of a kind this client does not know, or one
    // that cannot be read, is logged and left out; a row that cannot be read
    // fails the page. Defined in model/users/activities, which links the
    // world models this library sits below.
    base::Task<ActivitiesResponse> GetActivitiesAsync(std::shared_ptr<AsyncContext> ctx, int page);

    // Bans in owned rooms.
    // World-service requests, sent under the current context and defined
    // with the world models (model/worlds), which the page is one of. No
    // owned room bans from the whole world.
    base::Task<> BanUserAsync(bool ban, std::string worldId, std::optional<std::string> ownedRoomId,
                              std::string userId);
    // The first page has no page id; the next passes the last NextPageId.
    base::Task<std::shared_ptr<BannedUsersResult>> GetOwnedRoomBannedUsersAsync(
        std::string worldId, std::optional<std::string> ownedRoomId, std::optional<std::string> pageId);

    // Activities, containers and other requests.
    // Operations with a context argument send under it, the others under the
    // context current when they run; none of these answers carries item
    // descriptors.

    // The currency ids whose descriptors the username-change screens load
    // before they show a price: the change info's next and then full change
    // price, then the check's price, each only when its answer and price are
    // given. Sends nothing; every call computes the list afresh.
    static std::vector<std::string> PreloadCurrencies(
        const fbs::networking::socket::user::GetChangeUsernameInfoResponse* change,
        const fbs::networking::socket::user::CheckChangeUsernameResponse* check);

    // Opens the container, for the recipient when one is given, then takes
    // it out of the inventory and adds the rewards; a gift also logs
    // GiftSent. A failed request leaves the inventory as it was. The
    // inventory module must be loaded (InvalidOperationException before
    // anything is sent otherwise).
    base::Task<ContainerRewards> UseContainerAsync(std::shared_ptr<const ContainerItem> item,
                                                   std::optional<std::string> giftToUserId);
    // After the answer: ItemFavoritedStatusChanged, then the added or removed
    // toast shown at once, keeping the toasts already waiting.
    base::Task<> FavoriteObjectAsync(std::string objectId, ObjectFavoriteType type, bool favorite);
    // The indicator over the signed-in user's avatar in the current room,
    // sent without an answer; Unknown sends the event without an indicator.
    // Outside a room, or signed out, nothing is sent. `ctx` is not used: the
    // send is not awaited for an answer.
    base::Task<> SetUserIndicatorAsync(std::shared_ptr<AsyncContext> ctx,
                                       fbs::room::indicator::UserStatusType status);
    // The new invite's id.
    base::Task<std::string> CreateExperienceInvite(RoomAddress roomAddress);
    // Null when the server knows no such invite.
    base::Task<std::shared_ptr<ExperienceInvite>> GetExperienceInvite(std::string inviteId);
    // The id is written only when one is given.
    base::Task<std::shared_ptr<WidgetsConfiguration>> GetVWWidgetsConfigurationAsync(
        fbs::networking::socket::user::WidgetCategory category, std::optional<std::string> id);
    // The configuration writes the whole request; nothing changes here.
    base::Task<> Report(std::shared_ptr<AsyncContext> ctx, ReportConfig config);
    // A moderator's resolution; no chat lines go with it.
    base::Task<> ModerateAsync(std::shared_ptr<AsyncContext> ctx, std::string userId,
                               std::optional<std::string> postId, std::optional<std::string> commentId,
                               std::string offense, fbs::networking::socket::user::ResolutionType resolution,
                               std::optional<std::string> explanation, std::optional<std::string> notes);
    // The user's designed items and worlds. Defined with the world models,
    // which sit above this library; only their users call it.
    base::Task<std::shared_ptr<UserCreations>> FetchUserCreationsAsync(std::shared_ptr<AsyncContext> ctx,
                                                                       std::string userId);
    // One page of the items the user designed. The wire holds the page
    // unsigned: a negative page throws ArgumentOutOfRangeException before
    // anything is sent.
    base::Task<std::shared_ptr<UserDesignedItems>> FetchAllUserDesignedItemsAsync(std::shared_ptr<AsyncContext> ctx,
                                                                                  int page, std::string userId);
    base::Task<> RenameCharacterAsync(std::string characterId, std::string newName);

    // Usernames and display names.
    // The checks and the suggestion go to the HTTP endpoint, since they must
    // work before an account exists; an error response inside the HTTP
    // answer is raised as its mapped exception. The change requests go to
    // the user service on the session and read their prices from the
    // descriptor cache after loading the prices' currencies into it; the
    // info and the check run inside an asynchronous context, to which that
    // load is bound.

    base::Task<CheckUsernameResponse> CheckUsernameAsync(std::shared_ptr<AsyncContext> context,
                                                         std::string username);
    base::Task<fbs::networking::http::DisplayNameResponseCodeType> CheckDisplayNameAsync(
        std::shared_ptr<AsyncContext> context, std::string displayName);
    // None when the server is out of reach or answers with an HTTP failure,
    // and when it suggests nothing.
    base::Task<std::optional<std::string>> GetSuggestedUsernameAsync(std::shared_ptr<AsyncContext> context);
    base::Task<std::shared_ptr<const ChangeUsernameInfo>> GetChangeUsernameInfoAsync(
        std::shared_ptr<AsyncContext> context);
    base::Task<std::shared_ptr<const CheckUsernameResult>> CheckChangeUsernameAsync(
        std::shared_ptr<AsyncContext> context, std::string username);
    // Hands the answer's wallet, when it has one, to the loaded inventory.
    // The local user keeps its name until the app restarts.
    base::Task<std::shared_ptr<const ChangeUsernameResult>> ChangeUsernameAsync(
        std::shared_ptr<AsyncContext> context, std::string username, CurrencyCost changeCost);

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
    // Stores a status an answer carried; false when it carried none.
    bool TakeRegistrationStatus(const fbs::user::RegistrationStatus* table);

    // State of the other requests.

    // State of the name requests.
};

}  // namespace ql
