/*
 * Holds one user's state, merges server records, room avatars and local actions into it, and
 * announces what changed. The merges compare most fields with the held values, collect a
 * UserProperty bit for each difference and hand the sum to Dispatch, so one record raises at most
 * one UserUpdated. Outfits and backgrounds are compared by id. Some updates first demand that this
 * object is the local user and throw otherwise. Speaking runs beside this on a timer tween, with
 * its own UserSpeakingChanged signal. Signals carry shared_from_this(), so a user must be owned by
 * a shared_ptr before an announcing update is called.
 */
#include "model/users/User.h"

#include <utility>

#include "base/Exceptions.h"
#include "core/Signal.h"
#include "core/content/ObjectId.h"
#include "core/extensions/DateTimeExtensions.h"
#include "core/tween/Tween.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/ClothingEntity.h"
#include "model/items/Outfit.h"
#include "model/items/PetEntity.h"
#include "model/items/ProfileBackground.h"
#include "model/users/UserManager.h"
#include "model/users/UserSignals.h"
#include "social/crews/Crew.h"

namespace ql {

namespace {

// The name of the avatar palette's default background colour.
constexpr std::string_view kDefaultBackgroundColorName = "default";

User::Clock g_clock = nullptr;
// Read when a time-out starts, so a new value does not alter one already running.
float g_speakingTimeout = 1.0f;

// An absent field becomes nullopt and a present but empty one an empty string, the same
// distinction that Equal makes.
User::OptionalString Read(const flatbuffers::String* text) {
    if (!text)
        return std::nullopt;
    return text->str();
}

// Compares against the wire text in place, so an unchanged name costs no string copy. Two absent
// values are equal, but nullopt against "" is a difference.
bool Equal(const User::OptionalString& value, const flatbuffers::String* text) {
    if (!value || !text)
        return !value && !text;
    return value->size() == text->size() && value->compare(0, value->size(), text->c_str(), text->size()) == 0;
}

std::shared_ptr<PetEntity> PetOf(const fbs::character::CharacterEntity* pet) {
    if (!pet)
        return nullptr;
    // With the inventory loaded, the pet entity comes from there; otherwise a standalone one is
    // built from the record.
    if (const auto inventory = InventoryManager::Instance())
        return inventory->GetPetEntity(pet);
    return std::make_shared<PetEntity>(*pet, nullptr);
}

std::shared_ptr<Outfit> OutfitOf(const fbs::clothing::ClothingEntityList* list, std::shared_ptr<PetEntity> pet) {
    // No clothing list still yields an outfit object, empty but carrying the pet, because the
    // merges dereference the result without a null check.
    if (!list)
        return std::make_shared<Outfit>(std::vector<ClothingEntity>{}, std::move(pet), true);
    return Outfit::Read(list, std::move(pet));
}

// Rule A5: outfits of equal ids count as the same here, pet included.
bool TakesOutfit(const std::shared_ptr<Outfit>& current, const Outfit& candidate) {
    // A user without an outfit takes whatever the record brings.
    return !current || current->Id() != candidate.Id();
}

// Whether the held background has the id of the record's (the default one
// when the record has none).
bool HoldsBackground(const std::shared_ptr<const ProfileBackground>& held,
                     const fbs::profileBackground::ProfileBackground* record) {
    // Nothing held matches nothing, not even a record without a background, so the first merge
    // installs the default and reports it.
    if (!held)
        return false;
    const std::string& id = held->Id();
    if (record) {
        const auto* recordId = record->id();
        // A record whose background has no id never counts as held, so it is built and reported on
        // each merge.
        return recordId && id == recordId->string_view();
    }
    const auto prefix = ProfileBackground::ColorPrefix;
    // Tests for the prefix followed by the default name without joining the two into a string. The
    // size check is what makes this exact: with "default" being 7 characters, an id of any length
    // but the prefix's plus 7 fails, so nothing can sit between the two parts.
    return id.size() == prefix.size() + kDefaultBackgroundColorName.size() && id.starts_with(prefix) &&
           id.ends_with(kDefaultBackgroundColorName);
}

// The pointer refers into the pet's own id and is valid only while the outfit keeps that pet; null
// means no pet.
const std::string* PetId(const Outfit& outfit) {
    return outfit.Pet() ? &outfit.Pet()->Id() : nullptr;
}

}  // namespace

// The voice id is parsed from _id, as the parameter has been moved from by then. This relies on
// _id being declared before _voiceId in the class, since members are initialized in declaration
// order.
User::User(std::string id, OptionalString name)
    : _id(std::move(id)), _name(std::move(name)), _voiceId(static_cast<uint32_t>(ObjectId::Parse(_id))) {}

User::~User() {
    // The tween's callback holds a bare this, so the timer must not outlive the object.
    StopSpeakingTimeout();
}

std::shared_ptr<User> User::Local() {
    const auto manager = UserManager::Instance();
    return manager ? manager->LocalUser() : nullptr;
}

bool User::IsLocal() const {
    // Compares addresses, not ids: a copy of the local user made by CopyWithUpdatedOutfit is not
    // local, and the local-only updates throw on it.
    return Local().get() == this;
}

void User::SetClock(Clock clock) {
    g_clock = clock;
}

base::DateTime User::Now() {
    return g_clock ? g_clock() : base::DateTime::Now();
}

void User::SetSpeakingTimeout(float seconds) {
    g_speakingTimeout = seconds;
}

float User::SpeakingTimeout() {
    return g_speakingTimeout;
}

std::string User::Handle() const {
    // A user without a name gets a bare "@".
    return "@" + _name.value_or(std::string());
}

bool User::IsStaff() const {
    return _badge == Badge::StaffCommunityManager || _badge == Badge::StaffDeveloper ||
           _badge == Badge::StaffArtist;
}

bool User::IsActive() const {
    const auto manager = UserManager::Instance();
    return manager && manager->IsUserActive(*this);
}

UserNameBadge User::NameBadge() const {
    if (IsStaff())
        return UserNameBadge::Staff;
    if (_isBot)
        return UserNameBadge::Bot;
    return UserNameBadge::None;
}

// Staff outranks the subscription and the subscription outranks bot. A subscribed bot shows
// QLPlus, or Bot when hideSubscriptionStatus is set.
UserNameBadge User::GetProfileNameBadge(bool hideSubscriptionStatus) const {
    if (IsStaff())
        return UserNameBadge::Staff;
    if (_isSubscriber && !hideSubscriptionStatus)
        return UserNameBadge::QLPlus;
    if (_isBot)
        return UserNameBadge::Bot;
    return UserNameBadge::None;
}

void User::Dispose() {
    if (const auto manager = UserManager::Instance())
        manager->RemoveUser(*this);
}

std::shared_ptr<User> User::CopyWithUpdatedOutfit(std::shared_ptr<Outfit> outfit) const {
    // The class cannot be copied, so the fields are carried over one by one, and a field added to
    // the class must be added here too. Crew and background are shared with the original, not
    // duplicated.
    auto copy = std::make_shared<User>(_id, _name);
    copy->_speaking = _speaking;
    copy->_displayName = _displayName;
    copy->_gender = _gender;
    copy->_outfit = std::move(outfit);
    copy->_hideOnlineStatus = _hideOnlineStatus;
    copy->_lastActive = _lastActive;
    copy->_isSpeaker = _isSpeaker;
    copy->_isMuted = _isMuted;
    copy->_isDeafened = _isDeafened;
    copy->_isSilenced = _isSilenced;
    copy->_isSpectator = _isSpectator;
    copy->_isBlocked = _isBlocked;
    copy->_isModerator = _isModerator;
    copy->_isBot = _isBot;
    copy->_badge = _badge;
    copy->_crewRank = _crewRank;
    copy->_privilege = _privilege;
    copy->_crew = _crew;
    copy->_voiceId = _voiceId;
    copy->_isSubscriber = _isSubscriber;
    copy->_profileBackground = _profileBackground;
    copy->_isAgeVerifiedAbove18 = _isAgeVerifiedAbove18;
    // The copy's speaking state has no time-out of its own to end it.
    return copy;
}

flatbuffers::Offset<fbs::user::User> User::Serialize(flatbuffers::FlatBufferBuilder& builder) const {
    // Strings, outfit and pet are written before the table is opened, since FlatBuffers does not
    // allow building one object inside another.
    const auto id = builder.CreateString(_id);
    // A missing name goes out as an empty string, so a reader of this table cannot tell the two
    // apart.
    const auto username = builder.CreateString(_name.value_or(std::string()));
    flatbuffers::Offset<fbs::clothing::ClothingEntityList> outfit;
    flatbuffers::Offset<fbs::character::CharacterEntity> pet;
    if (_outfit) {
        outfit = _outfit->Serialize(builder);
        if (_outfit->Pet())
            pet = _outfit->Pet()->Serialize(builder);
    }
    fbs::user::UserBuilder table(builder);
    table.add_id(id);
    table.add_username(username);
    // A null offset means nothing was written, and the field is then left out of the table.
    if (!outfit.IsNull())
        table.add_outfit(outfit);
    if (!pet.IsNull())
        table.add_pet(pet);
    table.add_is_subscriber(_isSubscriber);
    table.add_is_age_verified_above_18(_isAgeVerifiedAbove18);
    return table.Finish();
}

// --- Merging ---------------------------------------------------------------

void User::Update(const fbs::user::User& fbs, bool notify) {
    const auto changed = UpdateInternal(fbs);
    if (notify)
        Dispatch(changed);
}

void User::Update(const fbs::user::UserStatus& fbs, bool notify) {
    // A status without a user record changes nothing.
    if (const auto* user = fbs.user())
        Update(*user, notify);
}

// Privilege and the bot flag are taken over without a bit, so a record that differs only in those
// returns None and raises no signal. Crew, crew rank and the room flags are not touched here.
UserProperty User::UpdateInternal(const fbs::user::User& fbs) {
    auto changed = UserProperty::None;
    _privilege = fbs.privilege();
    if (!Equal(_name, fbs.username())) {
        _name = Read(fbs.username());
        changed |= UserProperty::Name;
    }
    if (!Equal(_displayName, fbs.display_name())) {
        _displayName = Read(fbs.display_name());
        changed |= UserProperty::DisplayName;
    }
    if (fbs.gender() != _gender) {
        _gender = fbs.gender();
        changed |= UserProperty::Gender;
    }
    // Without a pet the record's outfit id is worked out from the wire, so
    // an unchanged look builds nothing.
    const bool sameLook = _outfit && !fbs.pet() && fbs.outfit() && Outfit::ReadId(*fbs.outfit()) == _outfit->Id();
    // A record with a pet, or without a clothing list, always gets here and has its outfit built;
    // the id comparison then decides whether it replaces the held one.
    if (!sameLook) {
        auto outfit = OutfitOf(fbs.outfit(), PetOf(fbs.pet()));
        if (TakesOutfit(_outfit, *outfit)) {
            _outfit = std::move(outfit);
            changed |= UserProperty::Outfit;
        }
    }
    if (fbs.hide_online_status() != _hideOnlineStatus) {
        _hideOnlineStatus = fbs.hide_online_status();
        changed |= UserProperty::HideStatus;
    }
    if (fbs.badge() != _badge) {
        _badge = fbs.badge();
        changed |= UserProperty::Badge;
    }
    _isBot = fbs.is_bot();
    // Passes false so that the bit joins the others instead of raising a signal in the middle of
    // the merge.
    changed |= UpdateLastActive(fbs.last_active_in(), false);
    _privilege = fbs.privilege();
    // The ids are compared before a background is built: a page of known
    // users then builds none.
    if (!HoldsBackground(_profileBackground, fbs.profile_background())) {
        _profileBackground = fbs.profile_background()
                                 ? std::make_shared<const ProfileBackground>(*fbs.profile_background())
                                 : ProfileBackground::Default(kDefaultBackgroundColorName);
        changed |= UserProperty::ProfileBackground;
    }
    if (fbs.is_age_verified_above_18() != _isAgeVerifiedAbove18) {
        _isAgeVerifiedAbove18 = fbs.is_age_verified_above_18();
        changed |= UserProperty::IsAgeVerifiedAbove18;
    }
    if (fbs.is_subscriber() != _isSubscriber) {
        _isSubscriber = fbs.is_subscriber();
        changed |= UserProperty::ShowQlPlusBadge;
    }
    return changed;
}

UserProperty User::UpdateLastActive(int32_t lastActiveIn, bool notify) {
    // The argument is an offset in seconds from now. At 12:00:30.7 an offset of -90 gives
    // 11:59:00. Flooring first makes repeated reports within one second give equal times, which
    // the next check drops as no change.
    const auto candidate = DateTimeExtensions::FloorSeconds(Now()).AddSeconds(lastActiveIn);
    if (candidate <= _lastActive)
        return UserProperty::None;
    _lastActive = candidate;
    if (notify)
        Dispatch(UserProperty::LastActive);
    return UserProperty::LastActive;
}

void User::Update(const fbs::avatar::Avatar& avatar, std::optional<bool> isModerator) {
    auto changed = UserProperty::None;
    if (!Equal(_name, avatar.username())) {
        _name = Read(avatar.username());
        changed |= UserProperty::Name;
    }
    // As with user records, an avatar without clothing gets an empty outfit that still carries its
    // pet.
    auto outfit = avatar.outfit() ? Outfit::Read(avatar.outfit(), avatar.pet(), true)
                                  : OutfitOf(nullptr, PetOf(avatar.pet()));
    if (TakesOutfit(_outfit, *outfit)) {
        _outfit = std::move(outfit);
        changed |= UserProperty::Outfit;
    }
    // Writes the field and adds its bit only on a difference; the bits gather in the captured
    // variable for the single dispatch at the end.
    const auto take = [&changed](bool& field, bool value, UserProperty bit) {
        if (field != value) {
            field = value;
            changed |= bit;
        }
    };
    take(_isSpeaker, avatar.is_speaker(), UserProperty::Speaker);
    take(_isMuted, avatar.is_muted(), UserProperty::Muted);
    take(_isDeafened, avatar.is_deafened(), UserProperty::Deafened);
    take(_isBlocked, avatar.is_blocked(), UserProperty::Blocked);
    // An avatar tells only whether it is an NPC, so only that is compared. A staff badge survives
    // an avatar with is_npc false, while a held NPC badge falls back to NONE.
    if (avatar.is_npc() != IsNPC()) {
        _badge = avatar.is_npc() ? Badge::NPC : Badge::NONE;
        changed |= UserProperty::Badge;
    }
    if (isModerator)
        take(_isModerator, *isModerator, UserProperty::Moderator);
    _isBot = avatar.is_bot();
    Dispatch(changed);
}

void User::Update(std::shared_ptr<Outfit> newOutfit) {
    // A null on either side skips the comparison, so passing null clears the outfit and is
    // announced even when there was none.
    if (_outfit && newOutfit && _outfit->Id() == newOutfit->Id()) {
        const auto* currentPet = PetId(*_outfit);
        const auto* newPet = PetId(*newOutfit);
        // A pet on one side only is a change, as are two pets with different ids.
        const bool samePet = (!currentPet && !newPet) || (currentPet && newPet && *currentPet == *newPet);
        // The conditional yields a temporary, which the const reference keeps alive until the end
        // of the block.
        const auto& currentPetOutfit = _outfit->Pet() ? _outfit->Pet()->GetOutfit() : nullptr;
        const auto& newPetOutfit = newOutfit->Pet() ? newOutfit->Pet()->GetOutfit() : nullptr;
        // Catches the same pet in other clothes, which the outfit and pet ids alone would let pass
        // as unchanged.
        const bool samePetOutfit = (!currentPetOutfit && !newPetOutfit) ||
                                   (currentPetOutfit && newPetOutfit && currentPetOutfit->Id() == newPetOutfit->Id());
        if (samePet && samePetOutfit)
            return;
    }
    _outfit = std::move(newOutfit);
    Dispatch(UserProperty::Outfit);
}

void User::Update(std::shared_ptr<PetEntity> pet) {
    if (!_outfit)
        throw base::InvalidOperationException("The user has no outfit to put the pet in");
    // The held outfit may be shared through GetOutfit, so it is left as it is and a new one is
    // built from a copy of its clothing. The outfit overload then decides whether there is
    // anything to announce.
    const auto clothing = _outfit->Clothing();
    Update(std::make_shared<Outfit>(std::vector<ClothingEntity>(clothing.begin(), clothing.end()), std::move(pet),
                                    _outfit->IncludeFallbacks()));
}

namespace {

// Writes the value as well as testing it, so the callers' if conditions are where the field is
// set.
bool Changes(bool& field, bool value) {
    if (field == value)
        return false;
    field = value;
    return true;
}

}  // namespace

void User::UpdateSpeaker(bool speaker) {
    if (Changes(_isSpeaker, speaker))
        Dispatch(UserProperty::Speaker);
}

void User::UpdateMuted(bool muted) {
    if (Changes(_isMuted, muted))
        Dispatch(UserProperty::Muted);
}

void User::UpdateDeafened(bool deafened) {
    if (Changes(_isDeafened, deafened))
        Dispatch(UserProperty::Deafened);
}

void User::UpdateSilenced(bool silenced) {
    if (Changes(_isSilenced, silenced))
        Dispatch(UserProperty::Silenced);
}

void User::UpdateModerator(bool moderator) {
    if (Changes(_isModerator, moderator))
        Dispatch(UserProperty::Moderator);
}

void User::UpdateBlocked(bool isBlocked) {
    if (Changes(_isBlocked, isBlocked))
        Dispatch(UserProperty::Blocked);
}

void User::UpdateShowQLPlusBadge(bool show) {
    _isSubscriber = show;
    Dispatch(UserProperty::ShowQlPlusBadge);
}

void User::SetIsAgeVerifiedAbove18(bool isAgeVerifiedAbove18) {
    _isAgeVerifiedAbove18 = isAgeVerifiedAbove18;
    Dispatch(UserProperty::IsAgeVerifiedAbove18);
}

// --- The local user only ------------------------------------------------------

void User::RequireLocal() const {
    if (!IsLocal())
        throw base::InvalidOperationException(LocalOnlyMessage);
}

// Both flags are written before the single dispatch, so a listener never sees one updated without
// the other.
void User::Update(bool isSpectating, bool isModerating) {
    RequireLocal();
    auto changed = UserProperty::None;
    if (Changes(_isSpectator, isSpectating))
        changed |= UserProperty::Spectator;
    if (Changes(_isModerator, isModerating))
        changed |= UserProperty::Moderator;
    Dispatch(changed);
}

void User::UpdateSpectator(bool spectator) {
    RequireLocal();
    if (Changes(_isSpectator, spectator))
        Dispatch(UserProperty::Spectator);
}

void User::Update(CrewRank rank) {
    RequireLocal();
    _crewRank = rank;
    Dispatch(UserProperty::CrewRank);
}

void User::UpdateProfileBackground(std::shared_ptr<const ProfileBackground> profileBackground) {
    RequireLocal();
    _profileBackground = std::move(profileBackground);
    Dispatch(UserProperty::ProfileBackground);
}

void User::UpdateCrew(const fbs::crew::Crew* crew) {
    RequireLocal();
    // The conditional's type is a shared_ptr, which selects the other overload; a null table
    // clears the crew. The check above comes first so that no Crew is built for a user who may not
    // take it.
    UpdateCrew(crew ? std::make_shared<const Crew>(*crew) : nullptr);
}

void User::UpdateCrew(std::shared_ptr<const Crew> crew) {
    RequireLocal();
    _crew = std::move(crew);
    Dispatch(UserProperty::Crew);
}

void User::UpdateGender(Gender gender) {
    RequireLocal();
    _gender = gender;
    Dispatch(UserProperty::Gender);
}

// --- Speaking ------------------------------------------------------------------

void User::SetSpeaking(bool value, bool autoStop) {
    // Must be read before the assignment below, which would hide the change.
    const bool changed = value != _speaking;
    _speaking = value;
    // Each such report restarts the timer, even when the user already speaks. With a time-out of 1
    // second, reports at 0.0 and 0.6 end the speaking at 1.6.
    if (value && autoStop) {
        StopSpeakingTimeout();
        StartSpeakingTimeout();
    } else if (changed) {
        // A start without autoStop drops any pending timer and sets none. A stop replaces it with
        // one whose only remaining task is the delayed announcement.
        StopSpeakingTimeout();
        if (!value)
            StartSpeakingTimeout();
    } else if (value) {
        // Already speaking and now without autoStop: the running timer is dropped, so speaking
        // lasts until an explicit stop. A repeated stop matches no branch and leaves the pending
        // announcement on its schedule.
        StopSpeakingTimeout();
    }
    if (changed && value)
        Signal<>::Dispatch(UserSpeakingChanged{shared_from_this()});
}

void User::StopSpeakingTimeout() {
    // Zero stands for no running timer.
    if (_speakingTween == 0)
        return;
    tweening::Tween(_speakingTween).Stop(false);
    _speakingTween = 0;
}

void User::StartSpeakingTimeout() {
    // Overwrites the stored id, so callers stop the previous tween first; otherwise it could no
    // longer be reached to be stopped.
    _speakingTween = tweening::Tween::Wait(tweening::TweenTarget(this), g_speakingTimeout)
                         .OnStop([this] { OnSpeakingTimeout(); })
                         .Play()
                         .instanceId();
}

void User::OnSpeakingTimeout() {
    // The id is cleared before the signal, because a listener may call SetSpeaking and start a new
    // timer whose id must not be lost.
    _speakingTween = 0;
    _speaking = false;
    // Where no shared owner is left, lock() gives null and the signal is skipped;
    // shared_from_this() would throw there.
    if (auto self = weak_from_this().lock())
        Signal<>::Dispatch(UserSpeakingChanged{std::move(self)});
}

// --- Signals -------------------------------------------------------------------

void User::Dispatch(UserProperty properties) {
    // Lets the merges call this unconditionally, even when nothing differed.
    if (properties == UserProperty::None)
        return;
    Signal<>::Dispatch(UserUpdated{shared_from_this(), properties});
}

}  // namespace ql
