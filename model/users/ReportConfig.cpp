/*
 * Copies what a report needs out of its subject and reason into a plain value, then writes that
 * value as a FlatBuffers request. Subject and reason are read only while Config runs, so the
 * result owns its strings and may outlive both.
 */
#include "model/users/ReportConfig.h"

#include <utility>

#include "model/users/IReportSubject.h"
#include "model/users/ReportReason.h"
#include "protocol/User_generated.h"

namespace ql {

namespace {

// A null offset makes the generated table code skip the field. None is therefore absent for the
// reader, while an empty string is still written, with length 0.
flatbuffers::Offset<flatbuffers::String> Optional(flatbuffers::FlatBufferBuilder& builder,
                                                  const std::optional<std::string>& text) {
    return text ? builder.CreateString(*text) : flatbuffers::Offset<flatbuffers::String>();
}

}  // namespace

ReportConfig ReportConfig::Config(const IReportSubject& subject, const ReportReason& reason,
                                  std::optional<std::string> notes) {
    ReportConfig config;
    config.OffenderID = subject.UserID();
    config.Offense = reason.Offense();
    config.Notes = std::move(notes);
    config.Chats = subject.Chats();
    config.ContentType = subject.GetContentType();
    config.ContentID = subject.ContentID();
    return config;
}

flatbuffers::Offset<fbs::networking::socket::user::ReportUserRequest> ReportConfig::Serialize(
    flatbuffers::FlatBufferBuilder& builder) const {
    // FlatBuffers forbids creating a string or vector while a table is open, so every offset must
    // exist before CreateReportUserRequest starts the table.
    const auto offenderId = builder.CreateString(OffenderID);
    const auto offense = builder.CreateString(Offense);
    const auto notes = Optional(builder, Notes);
    const auto chats = builder.CreateVectorOfStrings(Chats);
    const auto contentId = Optional(builder, ContentID);
    const auto contentKey = Optional(builder, ContentKey);
    return fbs::networking::socket::user::CreateReportUserRequest(builder, offenderId, offense, notes, chats,
                                                                  ContentType, contentId, contentKey);
}

}  // namespace ql
