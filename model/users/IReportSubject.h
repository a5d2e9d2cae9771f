#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/localization/LocalizedString.h"
#include "model/users/ReportReason.h"

namespace fbs::networking::socket::user {
enum class ReportedContentType : uint8_t;
}

namespace ql {

// Anything that can be reported: a user, a post, a conversation, a voice
// clip. The reporting services build the subjects; the report screens read
// them and the report is made from the subject and the chosen reason.
class IReportSubject {
public:
    using ContentType = fbs::networking::socket::user::ReportedContentType;

    virtual ~IReportSubject() = default;

    virtual ContentType GetContentType() const = 0;
    virtual std::string ContentID() const = 0;
    // The user held responsible.
    virtual std::string UserID() const = 0;
    // Chat lines sent along as evidence; empty when there are none.
    virtual std::vector<std::string> Chats() const = 0;
    virtual LocalizedString Title() const = 0;
    virtual const ReportReason::List& PossibleReasons() const = 0;
    virtual bool ShowsInstructions() const = 0;
};

}  // namespace ql
