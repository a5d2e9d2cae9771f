#pragma once

#include <string>
#include <vector>

#include "app/localization/LocalizedString.h"

namespace ql {

// One reason a user or a piece of content can be reported for: the offence
// key the server knows it by and the texts of the report screens. The
// reasons are fixed; each exists once for the life of the process and every
// report shares it.
//
// A reason that does not allow submission only informs: the report details
// screen shows its title and description and no comment field or submit
// button.
class ReportReason {
public:
    ReportReason(std::string offense, LocalizedString title, LocalizedString description,
                 LocalizedString commentTitle, bool allowSubmission = true);
    ReportReason(const ReportReason&) = delete;
    ReportReason& operator=(const ReportReason&) = delete;

    const std::string& Offense() const { return _offense; }
    LocalizedString Title() const { return _title; }
    LocalizedString Description() const { return _description; }
    LocalizedString CommentTitle() const { return _commentTitle; }
    bool AllowSubmission() const { return _allowSubmission; }

    static const ReportReason& Impostor();
    static const ReportReason& InappropriateProfileBio();
    static const ReportReason& InappropriateUsername();
    static const ReportReason& InappropriateName();
    static const ReportReason& InappropriateNewsfeed();
    static const ReportReason& InappropriateSocialLinks();
    static const ReportReason& InappropriateInboxMessages();
    static const ReportReason& InappropriateVwChat();
    static const ReportReason& Underage();
    static const ReportReason& GraphicViolence();
    static const ReportReason& SelfInjury();
    static const ReportReason& Bullying();
    static const ReportReason& HateSpeech();
    static const ReportReason& IllegalActivities();
    static const ReportReason& Nudity();
    static const ReportReason& Scamming();
    static const ReportReason& MinorSafety();
    static const ReportReason& Other();

    using List = std::vector<const ReportReason*>;
    // What a user can be reported for.
    static const List& UserReportReasons();
    // What any content other than an inbox conversation can be reported for.
    static const List& DefaultContentReportReasons();
    // The content reasons without Other.
    static const List& ConversationContentReportReasons();

private:
    std::string _offense;
    LocalizedString _title;
    LocalizedString _description;
    LocalizedString _commentTitle;
    bool _allowSubmission = true;
};

}  // namespace ql
