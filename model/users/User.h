#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/text/UserNameBadge.h"
#include "base/DateTime.h"
#include "model/users/UserProperty.h"
#include "protocol/Models_generated.h"

namespace fbs::networking::socket::room::voice {
struct VoiceSpeaker;
}

namespace ql {

class Crew;
class ICurrentRoom;
class Outfit;
class PetEntity;
class ProfileBackground;

// One person as the client knows them: the signed-in user and everyone met
// in a room, a list, a profile or a message. The user manager keeps one
// object per id and merges every record that names the user into it; every
// view learns of a change through UserUpdated with the bits that changed.
//
// Name and DisplayName are optional: a missing name is a value of its own
// and compares unequal to an empty one. LastActive is a local-clock time
// and only moves forward.
//
// Threading: main thread only; signals are dispatched inside the update
// call, so listeners see the new values.
class User : public std::enable_shared_from_this<User> {
public:
    using Gender = fbs::user::Gender;
    using Privilege = fbs::user::Privilege;
    using Badge = fbs::user::UserBadge;
    using CrewRank = fbs::crew::CrewRank;
    using OptionalString = std::optional<std::string>;
    // The local clock the last-active times are read from.
    using Clock = base::DateTime (*)();

    static constexpr const char* LocalOnlyMessage = "This update method can only be called on the local user";

    // VoiceId is the id's ObjectId as 32 bits, so the id must parse as one.
    explicit User(std::string id, OptionalString name = std::nullopt);
    ~User();
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    // The user manager's signed-in user; none while it is not loaded.
    static std::shared_ptr<User> Local();
    // This very object is the local user.
    bool IsLocal() const;

    // A clock for tests; null restores the device's local clock.
    static void SetClock(Clock clock);
    static base::DateTime Now();
    // How long a user counts as speaking after their last report, in
    // seconds; 1 until the voice configuration sets another.
    static void SetSpeakingTimeout(float seconds);
    static float SpeakingTimeout();

    const std::string& Id() const { return _id; }
    const OptionalString& Name() const { return _name; }
    const OptionalString& DisplayName() const { return _displayName; }
    // "@" and the name.
    std::string Handle() const;
    Gender GetGender() const { return _gender; }
    const std::shared_ptr<Outfit>& GetOutfit() const { return _outfit; }
    bool HasOutfit() const { return _outfit != nullptr; }
    bool HideOnlineStatus() const { return _hideOnlineStatus; }
    const base::DateTime& LastActive() const { return _lastActive; }
    bool IsSpeaker() const { return _isSpeaker; }
    bool IsMuted() const { return _isMuted; }
    bool IsDeafened() const { return _isDeafened; }
    bool IsSilenced() const { return _isSilenced; }
    bool IsSpectator() const { return _isSpectator; }
    bool IsBlocked() const { return _isBlocked; }
    bool IsModerator() const { return _isModerator; }
    bool IsBot() const { return _isBot; }
    Badge GetBadge() const { return _badge; }
    CrewRank GetCrewRank() const { return _crewRank; }
    Privilege GetPrivilege() const { return _privilege; }
    const std::shared_ptr<const Crew>& GetCrew() const { return _crew; }
    uint32_t VoiceId() const { return _voiceId; }
    bool IsSubscriber() const { return _isSubscriber; }
    const std::shared_ptr<const ProfileBackground>& GetProfileBackground() const { return _profileBackground; }
    bool IsAgeVerifiedAbove18() const { return _isAgeVerifiedAbove18; }
    bool IsSpeaking() const { return _speaking; }

    bool IsNPC() const { return _badge == Badge::NPC; }
    bool IsStaff() const;
    bool IsAdmin() const { return _privilege == Privilege::Admin; }
    // Moderator, Moderator2, Moderator3 or Admin.
    bool HasModPrivilege() const { return _privilege > Privilege::Official; }
    // The user manager's activity test; false without a loaded manager.
    bool IsActive() const;

    UserNameBadge NameBadge() const;
    UserNameBadge GetProfileNameBadge(bool hideSubscriptionStatus) const;

    // Plain setters: no signal.
    void SetOutfit(std::shared_ptr<Outfit> outfit) { _outfit = std::move(outfit); }
    void SetHideOnlineStatus(bool hide) { _hideOnlineStatus = hide; }
    void SetIsSpeaking(bool value) { SetSpeaking(value, true); }

    // Asks the user manager to drop the cache entry under this id.
    void Dispose();
    // A shallow copy with another outfit, for showing the user in another
    // look; never cached.
    std::shared_ptr<User> CopyWithUpdatedOutfit(std::shared_ptr<Outfit> outfit) const;
    // Id, username, outfit, pet, subscriber and age flags; every other field
    // of the table keeps its default.
    flatbuffers::Offset<fbs::user::User> Serialize(flatbuffers::FlatBufferBuilder& builder) const;

    // Merging server records. The table forms dispatch only when `notify`.
    void Update(const fbs::user::User& fbs, bool notify = true);
    void Update(const fbs::user::UserStatus& fbs, bool notify = true);
    // Merges without a signal and returns the changed bits.
    UserProperty UpdateInternal(const fbs::user::User& fbs);
    UserProperty UpdateLastActive(int32_t lastActiveIn = 0, bool notify = true);
    // A room's avatar; without `isModerator` the moderator flag stays.
    void Update(const fbs::avatar::Avatar& avatar, std::optional<bool> isModerator = std::nullopt);
    // Replaced and announced unless the look is the same: same outfit id,
    // same pet id and the same pet outfit (or none on both sides).
    void Update(std::shared_ptr<Outfit> newOutfit);
    // The current clothing with another pet; the user must have an outfit.
    void Update(std::shared_ptr<PetEntity> pet);
    // No signal.
    void Update(Privilege privilege) { _privilege = privilege; }
    // An entry of the room's voice-speaker list: the user holds a speaker
    // place, with the entry's muted and deafened flags.
    void Update(const fbs::networking::socket::room::voice::VoiceSpeaker& speaker);

    // Each announces its bit only when the value changed.
    void UpdateSpeaker(bool speaker);
    void UpdateMuted(bool muted);
    void UpdateDeafened(bool deafened);
    void UpdateSilenced(bool silenced);
    void UpdateModerator(bool moderator);
    void UpdateBlocked(bool isBlocked);
    // These two announce their bit whether or not the value changed.
    void UpdateShowQLPlusBadge(bool show);
    void SetIsAgeVerifiedAbove18(bool isAgeVerifiedAbove18);

    // The local user only: InvalidOperationException LocalOnlyMessage on any
    // other user, before anything changes.
    void Update(bool isSpectating, bool isModerating);
    void UpdateSpectator(bool spectator);
    // The next four always announce their bit.
    void Update(CrewRank rank);
    void UpdateProfileBackground(std::shared_ptr<const ProfileBackground> profileBackground);
    void UpdateCrew(const fbs::crew::Crew* crew);
    void UpdateCrew(std::shared_ptr<const Crew> crew);
    void UpdateGender(Gender gender);

    // With autoStop a report keeps the user speaking for one time-out; an
    // explicit stop clears IsSpeaking at once and is announced one time-out
    // later. UserSpeakingChanged is raised when speaking starts and when a
    // time-out runs out.
    void SetSpeaking(bool value, bool autoStop = true);

    // Whether this user may moderate the room: the room counts the user's
    // avatar as a moderator, the local user owns the room or the room lets
    // them moderate, or the user holds a moderator privilege. No room: no.
    bool CanModerate(const ICurrentRoom* room) const;

private:
    void Dispatch(UserProperty properties);
    void RequireLocal() const;
    void StopSpeakingTimeout();
    void StartSpeakingTimeout();
    void OnSpeakingTimeout();

    uint32_t _speakingTween = 0;
    bool _speaking = false;
    std::string _id;
    OptionalString _name;
    OptionalString _displayName;
    Gender _gender = Gender::Unknown;
    std::shared_ptr<Outfit> _outfit;
    bool _hideOnlineStatus = false;
    base::DateTime _lastActive;
    bool _isSpeaker = false;
    bool _isMuted = false;
    bool _isDeafened = false;
    bool _isSilenced = false;
    bool _isSpectator = false;
    bool _isBlocked = false;
    bool _isModerator = false;
    bool _isBot = false;
    Badge _badge = Badge::NONE;
    CrewRank _crewRank = CrewRank::NONE;
    Privilege _privilege = Privilege::NotRegistered;
    std::shared_ptr<const Crew> _crew;
    uint32_t _voiceId = 0;
    bool _isSubscriber = false;
    std::shared_ptr<const ProfileBackground> _profileBackground;
    bool _isAgeVerifiedAbove18 = false;
};

}  // namespace ql
