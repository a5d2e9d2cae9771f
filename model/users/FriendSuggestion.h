#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fbs::user {
struct FriendSuggestion;
}

namespace ql {

class UserManager;
class UserStatus;

// Someone the signed-in user may know: a phone contact, a friend of
// friends or a user followed by people they follow. The name lists hold
// some of the people; the counts say how many there are in all. Read-only
// once built, apart from the status a follow action updates.
class FriendSuggestion {
public:
    // The table must carry its status (InvalidOperationException
    // otherwise); the status's user comes from the user manager.
    explicit FriendSuggestion(const fbs::user::FriendSuggestion& fbs);
    FriendSuggestion(const fbs::user::FriendSuggestion& fbs, UserManager& users);

    const std::shared_ptr<UserStatus>& Status() const { return _status; }
    // The name in the local user's phone contacts, if any.
    const std::optional<std::string>& ContactName() const { return _contactName; }
    const std::vector<std::string>& FollowedBy() const { return _followedBy; }
    uint32_t FollowedByCount() const { return _followedByCount; }
    const std::vector<std::string>& Mutuals() const { return _mutuals; }
    uint32_t MutualsCount() const { return _mutualsCount; }

private:
    void Read(const fbs::user::FriendSuggestion& fbs);

    std::shared_ptr<UserStatus> _status;
    std::optional<std::string> _contactName;
    std::vector<std::string> _followedBy;
    uint32_t _followedByCount = 0;
    std::vector<std::string> _mutuals;
    uint32_t _mutualsCount = 0;
};

// How a suggestion is named and captioned in the friend-finding lists.
class FriendSuggestionExtensions {
public:
    // The contact name when there is one and it is primary, else the
    // user's handle when there is a contact name, else the user's name.
    static std::string ToName(const FriendSuggestion& suggestion, bool isContactNamePrimary);
    // The line under the name, in the current language. The names in it
    // are shown as they are, never translated. A count larger than the
    // names sent is read with the names there are: one name of two counted
    // reads "and 1 more"; without any name the next kind of caption is used.
    static std::string ToCaption(const FriendSuggestion& suggestion, bool isContactNamePrimary);
};

}  // namespace ql
