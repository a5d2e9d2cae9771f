/*
 * Copies a friend suggestion out of its FlatBuffers table and works out the name and caption shown
 * for it. Both constructors build the required status first, then share Read for the rest. With a
 * contact name present, ToName and ToCaption split it and the handle between them by the same
 * flag, so callers should pass both the same value.
 */
#include "model/users/FriendSuggestion.h"

#include "app/localization/Strings.h"
#include "base/Exceptions.h"
#include "model/users/User.h"
#include "model/users/UserStatus.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

// Called from the initializer lists, so a table without a status throws before a UserStatus is
// built from it.
const fbs::user::UserStatus& RequireStatus(const fbs::user::FriendSuggestion& fbs) {
    if (!fbs.user_status())
        throw base::InvalidOperationException("A friend suggestion must carry the status of its user.");
    return *fbs.user_status();
}

// A missing vector gives an empty list. A null element becomes an empty string, so the others keep
// their positions.
std::vector<std::string> Names(const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>* names) {
    std::vector<std::string> copied;
    if (!names)
        return copied;
    copied.reserve(names->size());
    for (const auto* name : *names)
        copied.push_back(name ? name->str() : std::string());
    return copied;
}

struct CaptionKeys {
    LocalizedText<1> one;
    LocalizedText<2> two;
    LocalizedText<2> plusMore;
};

// The caption of one list, or none when it names nobody.
std::optional<std::string> ListCaption(const std::vector<std::string>& names, uint32_t count,
                                       const CaptionKeys& keys) {
    // The count picks the wording and the names fill it. A count of 5 with names A and B gives A
    // plus 4; a count of 2 with only A gives A plus 1. Leaving on zero here also keeps the later
    // count - 1 from wrapping around.
    if (count == 0 || names.empty())
        return std::nullopt;
    const LocalizedValue first(names[0]);
    if (count == 1)
        return keys.one.Format(first);
    if (count == 2 && names.size() >= 2)
        return keys.two.Format(first, LocalizedValue(names[1]));
    return keys.plusMore.Format(first, LocalizedValue(std::to_string(count - 1)));
}

// Empty when the status has no user.
std::string HandleOf(const FriendSuggestion& suggestion) {
    const auto& user = suggestion.Status()->GetUser();
    return user ? user->Handle() : std::string();
}

}  // namespace

FriendSuggestion::FriendSuggestion(const fbs::user::FriendSuggestion& fbs)
    : _status(std::make_shared<UserStatus>(RequireStatus(fbs))) {
    Read(fbs);
}

FriendSuggestion::FriendSuggestion(const fbs::user::FriendSuggestion& fbs, UserManager& users)
    : _status(std::make_shared<UserStatus>(RequireStatus(fbs), users)) {
    Read(fbs);
}

void FriendSuggestion::Read(const fbs::user::FriendSuggestion& fbs) {
    if (fbs.contact_name())
        _contactName = fbs.contact_name()->str();
    _followedBy = Names(fbs.followed_by());
    _followedByCount = fbs.followed_by_count();
    _mutuals = Names(fbs.mutuals());
    _mutualsCount = fbs.mutuals_count();
}

std::string FriendSuggestionExtensions::ToName(const FriendSuggestion& suggestion, bool isContactNamePrimary) {
    if (suggestion.ContactName())
        return isContactNamePrimary ? *suggestion.ContactName() : HandleOf(suggestion);
    const auto& user = suggestion.Status()->GetUser();
    return user ? user->Name().value_or(std::string()) : std::string();
}

std::string FriendSuggestionExtensions::ToCaption(const FriendSuggestion& suggestion, bool isContactNamePrimary) {
    // Tested before the contact name, so with the flag set a suggestion without a contact name is
    // captioned with its handle too.
    if (isContactNamePrimary)
        return HandleOf(suggestion);
    if (suggestion.ContactName())
        return Strings::contact_name.Format(LocalizedValue(*suggestion.ContactName()));
    if (auto caption = ListCaption(suggestion.FollowedBy(), suggestion.FollowedByCount(),
                                   {Strings::followed_by, Strings::followed_by_two, Strings::followed_by_plus_more}))
        return *caption;
    if (auto caption = ListCaption(suggestion.Mutuals(), suggestion.MutualsCount(),
                                   {Strings::friends_with, Strings::friends_with_two, Strings::friends_with_plus_more}))
        return *caption;
    return Strings::suggested.ToString();
}

}  // namespace ql
