/*
 * Holds the fixed set of report reasons and the lists that group them. One function-local static
 * owns everything: the accessors return references into it, and the lists hold pointers to its
 * members, so a reason reached either way is the same object and can be compared by address.
 * ReportConfig::Config copies a reason's offence key into the report, which makes the key strings
 * below part of what is sent. Callers own nothing they get here and must not delete it.
 */
#include "model/users/ReportReason.h"

#include <utility>

#include "app/localization/Strings.h"

namespace ql {

// The key is taken by value and moved, so a literal becomes a string only once. Entries that leave
// out the last argument allow submission, as the declaration defaults it to true.
ReportReason::ReportReason(std::string offense, LocalizedString title, LocalizedString description,
                           LocalizedString commentTitle, bool allowSubmission)
    : _offense(std::move(offense)),
      _title(title),
      _description(description),
      _commentTitle(commentTitle),
      _allowSubmission(allowSubmission) {}

namespace {

// The reasons in one place, built on first use so that no other static
// initialiser can meet them half made.
struct Reasons {
    // Must stay ahead of the reasons: members are initialised in declaration order, and the
    // reasons that take this shared comment title copy it while they are built.
    const LocalizedString comments = Strings::do_you_have_any_comments;

    // The first argument is the key that is sent, and it need not match the accessor:
    // GraphicViolence() carries "violence" and Underage() carries "underage_user". Renaming a
    // member or accessor leaves the request alone, while editing the key changes it. This reason
    // and the last one, other, bring their own comment title instead of the shared one.
    const ReportReason impostor{"impostor", Strings::pretending_to_be_someone,
                                Strings::pretending_to_be_someone_description,
                                Strings::who_are_they_pretending_to_be};
    const ReportReason profileBio{"inappropriate_profile_bio", Strings::inappropriate_profile_bio,
                                  Strings::inappropriate_profile_bio_description, comments};
    const ReportReason username{"inappropriate_username", Strings::inappropriate_username,
                                Strings::inappropriate_username_description, comments};
    const ReportReason name{"inappropriate_name", Strings::inappropriate_name,
                            Strings::inappropriate_name_description, comments};
    const ReportReason newsfeed{"inappropriate_newsfeed", Strings::inappropriate_newsfeed,
                                Strings::inappropriate_newsfeed_description, comments};
    const ReportReason socialLinks{"inappropriate_social_links", Strings::inappropriate_social_links,
                                   Strings::inappropriate_social_links_description, comments};
    // These two only inform: no comment and no submit for them.
    const ReportReason inboxMessages{"inappropriate_inbox_messages", Strings::inappropriate_inbox_messages,
                                     Strings::inappropriate_inbox_messages_description, comments, false};
    const ReportReason vwChat{"inappropriate_vw_chat", Strings::inappropriate_vw_chat,
                              Strings::inappropriate_vw_chat_description, comments, false};
    const ReportReason underage{"underage_user", Strings::underage, Strings::underage_description, comments};
    const ReportReason violence{"violence", Strings::graphic_violence, Strings::graphic_violence_description,
                                comments};
    const ReportReason selfInjury{"self_injury", Strings::self_injury, Strings::self_injury_description, comments};
    const ReportReason bullying{"bullying", Strings::bullying_and_harassment,
                                Strings::bullying_and_harassment_description, comments};
    const ReportReason hateSpeech{"hate_speech", Strings::hate_speech, Strings::hate_speech_description, comments};
    const ReportReason illegal{"illegal_activities", Strings::illegal_activities,
                               Strings::illegal_activities_description, comments};
    const ReportReason nudity{"nudity", Strings::nudity_or_pornography, Strings::nudity_or_pornography_description,
                              comments};
    const ReportReason scamming{"scamming", Strings::frauds_and_scams, Strings::frauds_and_scams_description,
                                comments};
    const ReportReason minorSafety{"minor_safety", Strings::minor_safety, Strings::minor_safety_description,
                                   comments};
    const ReportReason other{"other", Strings::other_reason, Strings::other_reason_description,
                             Strings::why_do_you_want_to_report_this};

    // The pointers refer to members of this same object, so they hold only while it stays where it
    // was built. The deleted copy of ReportReason keeps Reasons from being copied or moved. Both
    // reasons that refuse submission are in this list and in no other, so code walking it has to
    // check AllowSubmission.
    const ReportReason::List user{&underage, &profileBio, &username, &name,    &newsfeed,
                                  &inboxMessages, &vwChat, &socialLinks, &impostor};
    // Shares no entry with the user list: the eighteen reasons split into nine here and nine
    // there. A new reason is reachable through a list only once it is added to one by hand.
    const ReportReason::List content{&violence, &selfInjury, &bullying,    &hateSpeech, &illegal,
                                     &nudity,   &scamming,   &minorSafety, &other};
    // Repeats the content list in the same order up to its last entry, so a change to the shared
    // eight has to be made in both.
    const ReportReason::List conversation{&violence, &selfInjury, &bullying, &hateSpeech,
                                          &illegal,  &nudity,     &scamming, &minorSafety};
};

// The language runs this initialisation once, even when several threads arrive together. No
// initialiser inside Reasons may call a ReportReason accessor, since that would re-enter the
// static while it is still being built, which is undefined.
const Reasons& All() {
    static const Reasons reasons;
    return reasons;
}

}  // namespace

// Whichever accessor is called first builds all the reasons and lists; later calls only return a
// reference, which is cheap enough to repeat instead of storing.
const ReportReason& ReportReason::Impostor() { return All().impostor; }
const ReportReason& ReportReason::InappropriateProfileBio() { return All().profileBio; }
const ReportReason& ReportReason::InappropriateUsername() { return All().username; }
const ReportReason& ReportReason::InappropriateName() { return All().name; }
const ReportReason& ReportReason::InappropriateNewsfeed() { return All().newsfeed; }
const ReportReason& ReportReason::InappropriateSocialLinks() { return All().socialLinks; }
const ReportReason& ReportReason::InappropriateInboxMessages() { return All().inboxMessages; }
const ReportReason& ReportReason::InappropriateVwChat() { return All().vwChat; }
const ReportReason& ReportReason::Underage() { return All().underage; }
const ReportReason& ReportReason::GraphicViolence() { return All().violence; }
const ReportReason& ReportReason::SelfInjury() { return All().selfInjury; }
const ReportReason& ReportReason::Bullying() { return All().bullying; }
const ReportReason& ReportReason::HateSpeech() { return All().hateSpeech; }
const ReportReason& ReportReason::IllegalActivities() { return All().illegal; }
const ReportReason& ReportReason::Nudity() { return All().nudity; }
const ReportReason& ReportReason::Scamming() { return All().scamming; }
const ReportReason& ReportReason::MinorSafety() { return All().minorSafety; }
const ReportReason& ReportReason::Other() { return All().other; }

const ReportReason::List& ReportReason::UserReportReasons() { return All().user; }
const ReportReason::List& ReportReason::DefaultContentReportReasons() { return All().content; }
const ReportReason::List& ReportReason::ConversationContentReportReasons() { return All().conversation; }

}  // namespace ql
