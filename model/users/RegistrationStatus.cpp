/*
 * Copies a registration table into owned members, so the object does not depend on the buffer it
 * was read from, and derives from them whether the account has a way to sign in.
 */
#include "model/users/RegistrationStatus.h"

#include "protocol/Models_generated.h"

namespace ql {

namespace {

// Absent text becomes nullopt while a present but empty text stays an empty string, a difference
// HasRegistration depends on.
std::optional<std::string> Read(const flatbuffers::String* text) {
    if (!text)
        return std::nullopt;
    return text->str();
}

}  // namespace

RegistrationStatus::RegistrationStatus(const fbs::user::RegistrationStatus& fbs)
    : _email(Read(fbs.email())),
      _hasPassword(fbs.has_password()),
      _facebookName(Read(fbs.facebook_name())),
      _snapchatName(Read(fbs.snapchat_name())),
      _appleName(Read(fbs.apple_name())),
      _googleName(Read(fbs.google_name())),
      _promptRegistration(fbs.prompt_registration()),
      _phoneNumber(Read(fbs.phone_number())),
      _isEmailVerified(fbs.is_email_verified()),
      _isMarketingOptedIn(fbs.marketing_opted_in()),
      _isVerificationEmailSent(fbs.verification_email_sent()) {
    if (const auto* rewards = fbs.verified_email_rewards()) {
        _verifiedEmailRewards.reserve(rewards->size());
        for (const auto* reward : *rewards)
            if (reward)
                _verifiedEmailRewards.emplace_back(*reward, false);
    }
}

// The optionals are tested for presence, not content, so a provider name sent as an empty string
// still counts.
bool RegistrationStatus::HasRegistration() const {
    return _hasPassword || _facebookName || _snapchatName || _appleName || _googleName || _phoneNumber;
}

}  // namespace ql
