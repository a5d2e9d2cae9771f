/*
 * Builds the events requests that need more than a plain call to their generated Create function.
 * Each method writes its strings into the builder first and the table last, because FlatBuffers
 * does not allow a string to be created while a table is open. The returned offset is meaningful
 * only in the builder that was passed in, which the caller still has to finish.
 */
#include "protocol/events/EventRequests.h"

namespace ql {

namespace {

using Builder = flatbuffers::FlatBufferBuilder;

flatbuffers::Offset<flatbuffers::String> Text(Builder& builder, std::string_view text) {
    return builder.CreateString(text.data(), text.size());
}

flatbuffers::Offset<flatbuffers::String> OptionalText(Builder& builder,
                                                      const std::optional<std::string_view>& text) {
    // Offset 0 makes the generated Create function leave the field out, which differs from sending
    // a string of length zero.
    return text ? Text(builder, *text) : 0;
}

uint32_t EntryOf(const fbs::events::style::StyleContestant* contestant) {
    return contestant ? contestant->entry_id() : 0;
}

}  // namespace

flatbuffers::Offset<events_fbs::style::JudgeContestantsRequest> EventRequests::Judge(
    Builder& builder, std::string_view eventId, const fbs::events::style::StyleContestant* a,
    const fbs::events::style::StyleContestant* b, JudgeVote vote) {
    const auto event = Text(builder, eventId);
    // ForA and MagicGlasses share a branch, and the flag below tells them apart: with entries 7
    // and 9, ForB sends 9 and false, MagicGlasses 7 and true.
    const uint32_t chosen = vote == JudgeVote::ForB ? EntryOf(b) : EntryOf(a);
    return events_fbs::style::CreateJudgeContestantsRequest(builder, event, chosen,
                                                            vote == JudgeVote::MagicGlasses);
}

flatbuffers::Offset<events_fbs::ootd::GetOOTDInfoRequest> EventRequests::OOTDInfo(
    Builder& builder, std::optional<std::string_view> versionHash) {
    const auto hash = OptionalText(builder, versionHash);
    return events_fbs::ootd::CreateGetOOTDInfoRequest(builder, events_fbs::ootd::OOTDType::Daily, hash);
}

flatbuffers::Offset<events_fbs::ootd::SubmitOOTDRequest> EventRequests::SubmitOOTD(
    Builder& builder, flatbuffers::Offset<fbs::clothing::ClothingEntityList> clothes) {
    // Uses Text, not OptionalText, so the field is present with length zero.
    const auto emote = Text(builder, std::string_view());
    return events_fbs::ootd::CreateSubmitOOTDRequest(builder, clothes, emote);
}

flatbuffers::Offset<events_fbs::GetCrewEventDetailsRequest> EventRequests::CrewEventDetails(
    Builder& builder, std::string_view crewId, std::string_view eventId,
    std::optional<std::string_view> lastMemberId) {
    const auto crew = Text(builder, crewId);
    const auto event = Text(builder, eventId);
    const auto last = OptionalText(builder, lastMemberId);
    return events_fbs::CreateGetCrewEventDetailsRequest(builder, crew, event, 0, last);
}

}  // namespace ql
