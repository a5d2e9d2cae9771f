/*
 * Builds a short profile from the server's response: the constructors demand a status, and Read
 * then takes over the optional bio, its language and the crew.
 */
#include "model/users/MiniProfile.h"

#include "base/Exceptions.h"
#include "model/users/UserStatus.h"
#include "protocol/User_generated.h"
#include "social/crews/Crew.h"

namespace ql {

namespace {

using Response = fbs::networking::socket::user::GetMiniProfileResponse;

// Runs inside the initializer lists, so a response without a status throws before a UserStatus is
// built from it.
const fbs::user::UserStatus& RequireStatus(const Response& fbs) {
    if (!fbs.status())
        throw base::InvalidOperationException("A mini profile must carry the status of its user.");
    return *fbs.status();
}

// Keeps an absent string apart from an empty one.
std::optional<std::string> Text(const flatbuffers::String* text) {
    return text ? std::optional<std::string>(text->str()) : std::nullopt;
}

}  // namespace

MiniProfile::MiniProfile(const Response& fbs) : _status(std::make_shared<UserStatus>(RequireStatus(fbs))) {
    Read(fbs);
}

MiniProfile::MiniProfile(const Response& fbs, UserManager& users)
    : _status(std::make_shared<UserStatus>(RequireStatus(fbs), users)) {
    Read(fbs);
}

void MiniProfile::Read(const Response& fbs) {
    _bio = Text(fbs.bio());
    _bioLanguage = Text(fbs.bio_language());
    if (fbs.crew())
        _crew = std::make_shared<const Crew>(*fbs.crew());
}

}  // namespace ql
