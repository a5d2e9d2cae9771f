#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/items/GameItem.h"

namespace fbs::user {
struct RegistrationStatus;
}

namespace ql {

// The signed-in account's sign-in methods and e-mail verification state.
// Read-only apart from the verification flag. The address, the number and
// the provider names are personal: nothing here writes them to a log or a
// text form.
class RegistrationStatus {
public:
    explicit RegistrationStatus(const fbs::user::RegistrationStatus& fbs);

    const std::optional<std::string>& Email() const { return _email; }
    bool HasPassword() const { return _hasPassword; }
    const std::optional<std::string>& FacebookName() const { return _facebookName; }
    const std::optional<std::string>& SnapchatName() const { return _snapchatName; }
    const std::optional<std::string>& AppleName() const { return _appleName; }
    const std::optional<std::string>& GoogleName() const { return _googleName; }
    bool PromptRegistration() const { return _promptRegistration; }
    const std::optional<std::string>& PhoneNumber() const { return _phoneNumber; }
    bool IsEmailVerified() const { return _isEmailVerified; }
    const std::vector<GameItem>& VerifiedEmailRewards() const { return _verifiedEmailRewards; }
    bool IsMarketingOptedIn() const { return _isMarketingOptedIn; }
    bool IsVerificationEmailSent() const { return _isVerificationEmailSent; }

    // A password or any linked provider or phone; an e-mail address alone
    // is no registration.
    bool HasRegistration() const;
    RegistrationStatus& Update(bool isEmailVerified) {
        _isEmailVerified = isEmailVerified;
        return *this;
    }

private:
    std::optional<std::string> _email;
    bool _hasPassword = false;
    std::optional<std::string> _facebookName;
    std::optional<std::string> _snapchatName;
    std::optional<std::string> _appleName;
    std::optional<std::string> _googleName;
    bool _promptRegistration = false;
    std::optional<std::string> _phoneNumber;
    bool _isEmailVerified = false;
    std::vector<GameItem> _verifiedEmailRewards;
    bool _isMarketingOptedIn = false;
    bool _isVerificationEmailSent = false;
};

// Whether the screens offer to secure a guest account.
struct RegistrationOptions {
    bool ShowSecureYourAccount = false;
    void Update(const RegistrationStatus& status) { ShowSecureYourAccount = status.PromptRegistration(); }
};

}  // namespace ql
