// The fixed report reasons, their lists, and a report written into the
// request the user service reads.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/localization/Strings.h"
#include "model/users/IReportSubject.h"
#include "model/users/ReportConfig.h"
#include "model/users/ReportReason.h"
#include "protocol/User_generated.h"

namespace ql {
namespace {

using ContentType = fbs::networking::socket::user::ReportedContentType;
using Request = fbs::networking::socket::user::ReportUserRequest;

// Pins the fixed report reasons to their offence strings and texts, the lists to their contents
// and order, and a finished report to the bytes of its request. The reasons are shared objects
// that the lists refer to by pointer, so identity is checked as well as content. For the request,
// a Subject supplies the reported user and content, ReportConfig::Config joins it with a reason
// and notes, and Written serialises, verifies and reads back the result.
TEST(ReportReasonTest, EveryReasonCarriesItsOffenceAndTexts) {
    // The comment title shared by the reasons in the table, except Impostor and Other, which ask a
    // question of their own.
    const LocalizedString comments = Strings::do_you_have_any_comments;
    const struct {
        // A reference, so that taking its address further down gives the shared reason itself. A
        // copy would have its own address in each row and make the count of distinct reasons
        // meaningless.
        const ReportReason& reason;
        const char* offense;
        LocalizedString title;
        LocalizedString description;
        LocalizedString commentTitle;
        bool allowSubmission;
    } cases[] = {
        {ReportReason::Impostor(), "impostor", Strings::pretending_to_be_someone,
         Strings::pretending_to_be_someone_description, Strings::who_are_they_pretending_to_be, true},
        {ReportReason::InappropriateProfileBio(), "inappropriate_profile_bio", Strings::inappropriate_profile_bio,
         Strings::inappropriate_profile_bio_description, comments, true},
        {ReportReason::InappropriateUsername(), "inappropriate_username", Strings::inappropriate_username,
         Strings::inappropriate_username_description, comments, true},
        {ReportReason::InappropriateName(), "inappropriate_name", Strings::inappropriate_name,
         Strings::inappropriate_name_description, comments, true},
        {ReportReason::InappropriateNewsfeed(), "inappropriate_newsfeed", Strings::inappropriate_newsfeed,
         Strings::inappropriate_newsfeed_description, comments, true},
        {ReportReason::InappropriateSocialLinks(), "inappropriate_social_links",
         Strings::inappropriate_social_links, Strings::inappropriate_social_links_description, comments, true},
        {ReportReason::InappropriateInboxMessages(), "inappropriate_inbox_messages",
         Strings::inappropriate_inbox_messages, Strings::inappropriate_inbox_messages_description, comments,
         false},
        {ReportReason::InappropriateVwChat(), "inappropriate_vw_chat", Strings::inappropriate_vw_chat,
         Strings::inappropriate_vw_chat_description, comments, false},
        {ReportReason::Underage(), "underage_user", Strings::underage, Strings::underage_description, comments,
         true},
        {ReportReason::GraphicViolence(), "violence", Strings::graphic_violence,
         Strings::graphic_violence_description, comments, true},
        {ReportReason::SelfInjury(), "self_injury", Strings::self_injury, Strings::self_injury_description,
         comments, true},
        {ReportReason::Bullying(), "bullying", Strings::bullying_and_harassment,
         Strings::bullying_and_harassment_description, comments, true},
        {ReportReason::HateSpeech(), "hate_speech", Strings::hate_speech, Strings::hate_speech_description,
         comments, true},
        {ReportReason::IllegalActivities(), "illegal_activities", Strings::illegal_activities,
         Strings::illegal_activities_description, comments, true},
        {ReportReason::Nudity(), "nudity", Strings::nudity_or_pornography,
         Strings::nudity_or_pornography_description, comments, true},
        {ReportReason::Scamming(), "scamming", Strings::frauds_and_scams, Strings::frauds_and_scams_description,
         comments, true},
        {ReportReason::MinorSafety(), "minor_safety", Strings::minor_safety, Strings::minor_safety_description,
         comments, true},
        {ReportReason::Other(), "other", Strings::other_reason, Strings::other_reason_description,
         Strings::why_do_you_want_to_report_this, true},
    };
    // Collects addresses, not offences, to show that each accessor returns its own object.
    std::set<const ReportReason*> distinct;
    for (const auto& c : cases) {
        EXPECT_EQ(c.reason.Offense(), c.offense);
        EXPECT_EQ(c.reason.Title(), c.title) << c.offense;
        EXPECT_EQ(c.reason.Description(), c.description) << c.offense;
        EXPECT_EQ(c.reason.CommentTitle(), c.commentTitle) << c.offense;
        // False for just two rows, the inbox messages and the vw chat; the others allow
        // submission.
        EXPECT_EQ(c.reason.AllowSubmission(), c.allowSubmission) << c.offense;
        distinct.insert(&c.reason);
    }
    // One address per row. A new reason needs a row above and a higher number here; two accessors
    // sharing one object would make the count fall short.
    EXPECT_EQ(distinct.size(), 18u);
}

// Turns a list of pointers into strings, so that a mismatch prints readable offences in their
// order.
std::vector<std::string> Offenses(const ReportReason::List& list) {
    std::vector<std::string> offenses;
    for (const auto* reason : list)
        offenses.push_back(reason->Offense());
    return offenses;
}

// Compares whole vectors, so a reason that is missing, added or moved fails the test.
TEST(ReportReasonTest, TheListsHoldTheSharedReasonsInOrder) {
    EXPECT_EQ(Offenses(ReportReason::UserReportReasons()),
              (std::vector<std::string>{"underage_user", "inappropriate_profile_bio", "inappropriate_username",
                                        "inappropriate_name", "inappropriate_newsfeed",
                                        "inappropriate_inbox_messages", "inappropriate_vw_chat",
                                        "inappropriate_social_links", "impostor"}));
    const std::vector<std::string> content{"violence",           "self_injury", "bullying",
                                           "hate_speech",        "illegal_activities", "nudity",
                                           "scamming",           "minor_safety"};
    // The two content lists differ only at the end: the default one has the eight shared offences
    // plus "other", nine in all, while the conversation one stops at "minor_safety".
    auto withOther = content;
    withOther.push_back("other");
    EXPECT_EQ(Offenses(ReportReason::DefaultContentReportReasons()), withOther);
    EXPECT_EQ(Offenses(ReportReason::ConversationContentReportReasons()), content);
    // The lists point at the reasons themselves, not at copies.
    EXPECT_EQ(ReportReason::UserReportReasons().front(), &ReportReason::Underage());
    // Checks the addresses at the ends of the lists; equal offence strings alone would also pass
    // for copies.
    EXPECT_EQ(ReportReason::DefaultContentReportReasons().back(), &ReportReason::Other());
    EXPECT_EQ(ReportReason::ConversationContentReportReasons().front(), &ReportReason::GraphicViolence());
}

// A minimal report subject. The type, content id and chats can be set by a test, while the user id
// and the rest are fixed.
class Subject final : public IReportSubject {
public:
    ContentType type = ContentType::Profile;
    std::string contentId = "5f00000000000000000000aa";
    std::vector<std::string> chats;

    ContentType GetContentType() const override { return type; }
    std::string ContentID() const override { return contentId; }
    std::string UserID() const override { return "5f0000000000000000000007"; }
    std::vector<std::string> Chats() const override { return chats; }
    LocalizedString Title() const override { return Strings::other_reason; }
    const ReportReason::List& PossibleReasons() const override { return ReportReason::UserReportReasons(); }
    bool ShowsInstructions() const override { return false; }
};

// Serialises the config as the root of the buffer and reads it back. The returned reference points
// into the builder's memory, so the builder must outlive it and must not be changed or reused
// meanwhile; that is why the caller owns the builder.
const Request& Written(flatbuffers::FlatBufferBuilder& builder, const ReportConfig& config) {
    builder.Finish(config.Serialize(builder));
    flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
    // Passes null because no file identifier is written. Verification checks the offsets and the
    // required fields before anything is read from the buffer.
    EXPECT_TRUE(verifier.VerifyBuffer<Request>(nullptr));
    return *flatbuffers::GetRoot<Request>(builder.GetBufferPointer());
}

TEST(ReportConfigTest, AUserReportCarriesTheSubjectAndNoContentKey) {
    Subject subject;
    subject.chats = {"first line", "second line"};
    const auto config = ReportConfig::Config(subject, ReportReason::Impostor(), "they copy my name");
    // The config is checked before it is serialised, so a failure shows whether the mapping from
    // the subject or the writing of the request went wrong.
    EXPECT_EQ(config.OffenderID, "5f0000000000000000000007");
    EXPECT_EQ(config.Offense, "impostor");
    EXPECT_EQ(config.ContentType, ContentType::Profile);
    EXPECT_EQ(config.ContentID, "5f00000000000000000000aa");
    // The subject offers no content key, so Config leaves it unset; a caller that has one sets it
    // afterwards, as the next test does.
    EXPECT_FALSE(config.ContentKey);

    flatbuffers::FlatBufferBuilder builder;
    const auto& request = Written(builder, config);
    EXPECT_EQ(request.offender_id()->str(), "5f0000000000000000000007");
    EXPECT_EQ(request.offense()->str(), "impostor");
    // An optional field that was not written reads as a null pointer, so it is asserted before
    // being dereferenced.
    ASSERT_TRUE(request.notes());
    EXPECT_EQ(request.notes()->str(), "they copy my name");
    ASSERT_TRUE(request.chats());
    ASSERT_EQ(request.chats()->size(), 2u);
    EXPECT_EQ(request.chats()->Get(0)->str(), "first line");
    EXPECT_EQ(request.chats()->Get(1)->str(), "second line");
    EXPECT_EQ(request.content_type(), ContentType::Profile);
    EXPECT_EQ(request.content_id()->str(), "5f00000000000000000000aa");
    EXPECT_FALSE(request.content_key()) << "no content-key field, not an empty one";
}

// Strings and the list differ when there is nothing to send: a missing string leaves its field out
// and reads as null, while missing chats are written as a vector of size 0.
TEST(ReportConfigTest, NoneStringsAreLeftOutAndNoChatsAreAnEmptyList) {
    Subject subject;
    subject.type = ContentType::VoiceCall;
    auto config = ReportConfig::Config(subject, ReportReason::Other(), std::nullopt);
    // Config fills the content id from the subject, so it has to be cleared by hand to reach the
    // case without one.
    config.ContentID.reset();
    config.ContentKey = "clip-3";
    flatbuffers::FlatBufferBuilder builder;
    const auto& request = Written(builder, config);
    EXPECT_FALSE(request.notes());
    EXPECT_FALSE(request.content_id());
    // Must be present even when empty, so a reader can go through the chats without a null check.
    ASSERT_TRUE(request.chats());
    EXPECT_EQ(request.chats()->size(), 0u);
    EXPECT_EQ(request.content_type(), ContentType::VoiceCall);
    ASSERT_TRUE(request.content_key());
    EXPECT_EQ(request.content_key()->str(), "clip-3");
}

}  // namespace
}  // namespace ql
