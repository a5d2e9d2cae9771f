/*
 * Sends a text and its language to the server through the loaded session and returns the trimmed
 * translation. Nothing is kept between calls, so the same text asked for twice is sent twice.
 */
#include "model/users/Translation.h"

#include <utility>

#include "base/Exceptions.h"
#include "base/Task.h"
#include "base/Utf8.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Feed_generated.h"

namespace ql {

namespace feed = fbs::networking::socket::feed;

TranslationManager::TranslationManager() = default;
TranslationManager::~TranslationManager() = default;

// There is no state to load or drop, because Translate looks up the session on each call.
base::Task<> TranslationManager::LoadAsync(std::shared_ptr<AsyncContext>) { co_return; }

void TranslationManager::Unload() {}

base::Task<std::string> TranslationManager::Translate(std::shared_ptr<AsyncContext> context, std::string sourceText,
                                                      std::string sourceLanguage) {
    const auto session = RequireLoadedSession("texts cannot be translated");
    auto builder = FlatBufferBuilderPool::Get();
    const auto content = builder->CreateString(sourceText);
    const auto language = builder->CreateString(sourceLanguage);
    const auto request = feed::CreateTranslateContentRequest(*builder, content, language);
    // The request is an offset into the builder's buffer and means nothing without it, so both go
    // into the send together.
    const auto response = co_await session->SendAsync<feed::TranslateContentRequest, feed::TranslateContentResponse>(
        std::move(context), std::move(builder), request);
    // Missing content and content of white space alone both give an empty string, so callers
    // cannot tell them apart.
    if (!response->content())
        co_return std::string();
    // The trimmed view points into the response, so it is copied into a string before the response
    // goes away.
    co_return std::string(base::TrimWhiteSpace(response->content()->string_view()));
}

}  // namespace ql
