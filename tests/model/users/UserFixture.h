#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "engine/Engine.h"
#include "model/users/User.h"
#include "model/users/UserSignals.h"

namespace ql {

class UserManager;

namespace test {

// The fields of a wire user the tests vary; the rest keep their defaults.
struct UserRecord {
    std::string Id;
    std::optional<std::string> Name = std::string("ann");
    std::optional<std::string> DisplayName;
    fbs::user::Gender Gender = fbs::user::Gender::Unknown;
    std::vector<std::string> Clothing{"body-flesh"};
    bool HideOnlineStatus = false;
    fbs::user::UserBadge Badge = fbs::user::UserBadge::NONE;
    int32_t LastActiveIn = 0;
    bool IsBot = false;
    std::optional<std::string> Background;
    bool IsSubscriber = false;
    bool IsAgeVerifiedAbove18 = false;
    fbs::user::Privilege Privilege = fbs::user::Privilege::Normal;
};

// A finished buffer whose root is the table.
struct Buffer {
    std::vector<uint8_t> Bytes;
    template <class T>
    const T& As() const {
        return *flatbuffers::GetRoot<T>(Bytes.data());
    }
};

flatbuffers::Offset<fbs::user::User> WriteUser(flatbuffers::FlatBufferBuilder& builder, const UserRecord& record);
Buffer UserTable(const UserRecord& record);
Buffer StatusTable(const std::optional<UserRecord>& record);

struct AvatarRecord {
    std::string UserId;
    std::optional<std::string> Name = std::string("ann");
    std::vector<std::string> Clothing{"body-flesh"};
    bool IsNpc = false;
    bool IsSpeaker = false;
    bool IsMuted = false;
    bool IsDeafened = false;
    bool IsBlocked = false;
    bool IsBot = false;
};
Buffer AvatarTable(const AvatarRecord& record);

// Ids in the text form of an ObjectId.
std::string IdOf(int n);

// An engine for the tweens, a bound user manager, a clock the test moves
// and every UserUpdated and UserSpeakingChanged recorded.
class UserTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void SetNow(const base::DateTime& now);
    static base::DateTime Now();

    struct Update {
        User* Who = nullptr;
        UserProperty Properties = UserProperty::None;
    };
    std::vector<Update> UpdatesOf(const User& user) const;
    // The bits of each update of the user, in order.
    std::vector<UserProperty> Bits(const User& user) const;
    int SpeakingChangesOf(const User& user) const;
    void Step(float seconds, int frames = 1);

    engine::Engine _engine;
    std::shared_ptr<UserManager> _manager;
    std::vector<Update> _updates;
    std::vector<User*> _speakingChanges;

private:
    void OnUserUpdated(const UserUpdated& signal);
    void OnSpeakingChanged(const UserSpeakingChanged& signal);
};

}  // namespace test
}  // namespace ql
