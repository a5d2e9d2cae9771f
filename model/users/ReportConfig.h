#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fbs::networking::socket::user {
enum class ReportedContentType : uint8_t;
struct ReportUserRequest;
}  // namespace fbs::networking::socket::user

namespace ql {

class IReportSubject;
class ReportReason;

// One report as it is sent: who is reported, for what, with the reporter's
// comment and the evidence.
struct ReportConfig {
    std::string OffenderID;
    std::string Offense;
    std::optional<std::string> Notes;
    std::vector<std::string> Chats;
    fbs::networking::socket::user::ReportedContentType ContentType{};
    std::optional<std::string> ContentID;
    std::optional<std::string> ContentKey;

    // The subject's user, chats and content with the reason's offence; no
    // content key.
    static ReportConfig Config(const IReportSubject& subject, const ReportReason& reason,
                               std::optional<std::string> notes);

    // The report request's strings in field order, then the table. A none
    // string is left out; the offender and the offence are required by the
    // server and always written.
    flatbuffers::Offset<fbs::networking::socket::user::ReportUserRequest> Serialize(
        flatbuffers::FlatBufferBuilder& builder) const;
};

}  // namespace ql
