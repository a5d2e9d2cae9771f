/*
 * Takes the required content out of feed answers, throwing when it is absent. The results are
 * references, views and pointers into the answer's buffer, so the caller must keep that buffer
 * alive while using them.
 */
#include "protocol/feed/FeedAnswers.h"

#include <string>

#include "protocol/ProtocolException.h"
#include "protocol/RequirePresent.h"

namespace ql {

const fbs::feed::Comment& FeedAnswers::Comment(const feed_fbs::CreateCommentResponse& answer) {
    return RequirePresent(answer.comment(), "CreateCommentResponse", "Comment");
}

const fbs::feed::Post& FeedAnswers::Post(const feed_fbs::CreatePostResponse& answer) {
    return RequirePresent(answer.post(), "CreatePostResponse", "Post");
}

const fbs::feed::Post& FeedAnswers::Post(const feed_fbs::UpdatePostResponse& answer) {
    return RequirePresent(answer.post(), "UpdatePostResponse", "Post");
}

std::string_view FeedAnswers::Translation(const feed_fbs::TranslateContentResponse& answer) {
    return RequirePresent(answer.content(), "TranslateContentResponse", "Content").string_view();
}

std::vector<const feed_fbs::UploadLink*> FeedAnswers::UploadLinks(
    const feed_fbs::CreateUploadLinksResponse& answer, std::size_t asked) {
    const auto* links = answer.links();
    // A missing vector counts as zero links, so it passes only when no files were asked for, and
    // the result is then empty.
    const std::size_t count = links ? links->size() : 0;
    if (count != asked) {
        throw ProtocolException("CreateUploadLinksResponse has " + std::to_string(count) + " links, not " +
                                std::to_string(asked) + ".");
    }
    std::vector<const feed_fbs::UploadLink*> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto* link = links->Get(static_cast<flatbuffers::uoffset_t>(i));
        // One incomplete link refuses the whole answer, since the exception leaves before the
        // partly filled vector is returned.
        RequirePresent(link->url(), "UploadLink", "Url");
        RequirePresent(link->thumbnail_url(), "UploadLink", "ThumbnailUrl");
        RequirePresent(link->file_key(), "UploadLink", "FileKey");
        out.push_back(link);
    }
    return out;
}

}  // namespace ql
