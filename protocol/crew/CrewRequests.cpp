/*
 * Builds the crew requests whose fields need a decision: which optional texts to write, when a
 * search text is long enough, and which rank a member action leads to. Each builder function
 * writes its strings and nested tables first and the request table last, because FlatBuffers does
 * not allow them to be created inside an open table. SetMemberStatus takes its rank from RankFor,
 * and on the answer side a profile response is checked for its profile. No state is kept between
 * calls beyond the caller's builder.
 */
#include "protocol/crew/CrewRequests.h"

#include <cstddef>

#include "base/Exceptions.h"
#include "protocol/RequirePresent.h"

namespace ql {

namespace {

using Builder = flatbuffers::FlatBufferBuilder;
using Rank = fbs::crew::CrewRank;

flatbuffers::Offset<flatbuffers::String> Text(Builder& builder, std::string_view text) {
    return builder.CreateString(text.data(), text.size());
}

// A zero offset makes the generated Create function leave the field out, so None and an empty text
// look the same to the server.
flatbuffers::Offset<flatbuffers::String> OptionalText(Builder& builder, const std::optional<std::string_view>& text) {
    return text && !text->empty() ? Text(builder, *text) : 0;
}

// Every byte that does not continue a UTF-8 sequence starts a character.
std::size_t Characters(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // Continuation bytes have the form 10xxxxxx, which the mask reduces to 0x80. "é" is the
        // bytes C3 A9: only C3 is counted, giving one character.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

constexpr std::size_t kSearchMinimum = 3;

}  // namespace

flatbuffers::Offset<crew_fbs::CreateCrewRequest> CrewRequests::Create(Builder& builder, const CrewDraft& draft) {
    const auto name = Text(builder, draft.Name);
    const auto flag = crew::WriteCrewFlag(builder, draft.Flag);
    const auto description = OptionalText(builder, draft.Description);
    return crew_fbs::CreateCreateCrewRequest(builder, name, flag, description, draft.Open);
}

// Writes the same fields as Create into another table type, so a field added to CrewDraft has to
// be written in both.
flatbuffers::Offset<crew_fbs::UpdateCrewRequest> CrewRequests::Update(Builder& builder, const CrewDraft& draft) {
    const auto name = Text(builder, draft.Name);
    const auto flag = crew::WriteCrewFlag(builder, draft.Flag);
    const auto description = OptionalText(builder, draft.Description);
    return crew_fbs::CreateUpdateCrewRequest(builder, name, flag, description, draft.Open);
}

flatbuffers::Offset<crew_fbs::FindCrewsRequest> CrewRequests::Find(Builder& builder, std::string_view searchText) {
    // The limit applies to characters, not bytes: "éa" takes three bytes but counts as two, so it
    // sends the empty name.
    const auto name = Text(builder, Characters(searchText) >= kSearchMinimum ? searchText : std::string_view());
    return crew_fbs::CreateFindCrewsRequest(builder, name);
}

flatbuffers::Offset<crew_fbs::GetCrewMembersRequest> CrewRequests::Members(Builder& builder,
                                                                           std::string_view crewId) {
    const auto crew = Text(builder, crewId);
    return crew_fbs::CreateGetCrewMembersRequest(builder, crew);
}

flatbuffers::Offset<crew_fbs::GetCrewInvitesRequest> CrewRequests::Invites(
    Builder& builder, std::string_view crewId, std::optional<std::string_view> lastInviteeId) {
    const auto crew = Text(builder, crewId);
    // Unlike OptionalText, this tests only for presence: an empty but present id is still written.
    const auto last = lastInviteeId ? Text(builder, *lastInviteeId) : 0;
    return crew_fbs::CreateGetCrewInvitesRequest(builder, crew, last);
}

// `current` matters only for Promote and Demote; the other actions give the same rank whatever the
// member holds now.
std::optional<Rank> CrewRequests::RankFor(MemberAction action, Rank current) {
    switch (action) {
        case MemberAction::AcceptJoinRequest:
            return Rank::Member;
        case MemberAction::DeclineJoinRequest:
        case MemberAction::Remove:
            return Rank::NONE;
        case MemberAction::Promote:
            // The bounds are checked before the step, so the result stays between Member and
            // Founder. The step is arithmetic on the enum's number and relies on the ranks in
            // between being consecutive.
            if (current < Rank::Member || current >= Rank::Founder)
                return std::nullopt;
            return static_cast<Rank>(static_cast<int>(current) + 1);
        case MemberAction::Demote:
            if (current <= Rank::Member || current > Rank::Founder)
                return std::nullopt;
            return static_cast<Rank>(static_cast<int>(current) - 1);
    }
    return std::nullopt;
}

flatbuffers::Offset<crew_fbs::SetMemberStatusRequest> CrewRequests::SetMemberStatus(Builder& builder,
                                                                                     std::string_view userId,
                                                                                     MemberAction action,
                                                                                     Rank current) {
    // The rank is settled before anything is written, so a refused step throws with the builder
    // untouched.
    const auto rank = RankFor(action, current);
    if (!rank) {
        // Among the named actions only Promote and Demote can come back without a rank, so two
        // wordings are enough.
        const char* step = action == MemberAction::Promote ? " cannot be promoted." : " cannot be demoted.";
        throw base::ArgumentException(std::string("A crew member of rank ") + fbs::crew::EnumNameCrewRank(current) +
                                          step,
                                      base::Parameter{"current"});
    }
    const auto user = Text(builder, userId);
    return crew_fbs::CreateSetMemberStatusRequest(builder, user, *rank);
}

const fbs::crew::CrewProfile& CrewAnswers::Profile(const crew_fbs::GetCrewProfileResponse& answer) {
    return RequirePresent(answer.crew_profile(), "GetCrewProfileResponse", "CrewProfile");
}

}  // namespace ql
