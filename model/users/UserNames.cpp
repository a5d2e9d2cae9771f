// The name facet of the user manager: the checks made while a name is typed
// and the suggestion, over the HTTP endpoint because they must work before
// an account exists.

#include <typeindex>
#include <utility>

#include "app/networking/ConnectionErrorException.h"
#include "app/networking/ErrorResponseMapping.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/async/AsyncContext.h"
#include "model/users/UserManager.h"
#include "model/users/UsernameChange.h"
#include "net/HttpException.h"
#include "net/HttpManager.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Http_generated.h"

namespace ql {

namespace {

namespace http = fbs::networking::http;

std::shared_ptr<HttpManager> RequireHttp() {
    auto http = HttpManager::Instance();
    if (!http)
        throw base::InvalidOperationException("The HTTP manager is not loaded; names cannot be checked.");
    return http;
}

// The content of the expected kind. An error response inside the HTTP answer
// is raised as the mapping decides (a logout or a maintenance, else a server
// error for this request), so it is never read as a verdict on the name.
template <class Request, class Response>
const Response& ContentOf(const HttpResponse& response, const char* what) {
    const auto envelope = response.UnpackFlatBuffer();
    const auto* root = envelope.Root();
    if (root->content_type() == http::HTTPResponseContent::networking_ErrorResponse) {
        const auto* error = root->content_as_networking_ErrorResponse();
        if (!error)
            throw base::FormatException(std::string(what) + " holds no error response");
        ErrorResponseMapping::ThrowErrorResponse(std::type_index(typeid(Request)), *error);
    }
    const auto* content = root->template content_as<Response>();
    if (!content)
        throw base::FormatException(std::string(what) + " is of another kind");
    return *content;
}

}  // namespace

// --- Before an account exists ----------------------------------------------

base::Task<CheckUsernameResponse> UserManager::CheckUsernameAsync(std::shared_ptr<AsyncContext> context,
                                                                 std::string username) {
    auto http = RequireHttp();
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = http::CreateCheckUsernameRequest(*builder, builder->CreateString(username));
    HttpResponse response = co_await http->SendAsync(std::move(context), std::move(builder),
                                                     http::HTTPRequestContent::CheckUsernameRequest, request.Union());
    ContentOf<http::CheckUsernameRequest, http::CheckUsernameResponse>(response, "The username check's answer");
    co_return CheckUsernameResponse(std::move(response));
}

base::Task<http::DisplayNameResponseCodeType> UserManager::CheckDisplayNameAsync(
    std::shared_ptr<AsyncContext> context, std::string displayName) {
    auto http = RequireHttp();
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = http::CreateCheckDisplayNameRequest(*builder, builder->CreateString(displayName));
    const HttpResponse response =
        co_await http->SendAsync(std::move(context), std::move(builder),
                                 http::HTTPRequestContent::CheckDisplayNameRequest, request.Union());
    co_return ContentOf<http::CheckDisplayNameRequest, http::CheckDisplayNameResponse>(
        response, "The display-name check's answer")
        .response_code();
}

base::Task<std::optional<std::string>> UserManager::GetSuggestedUsernameAsync(
    std::shared_ptr<AsyncContext> context) {
    auto http = RequireHttp();
    std::optional<std::string> name;
    try {
        auto builder = FlatBufferBuilderPool::Get();
        const auto request = http::CreateSuggestAvailableUsernameRequestV2(*builder);
        const HttpResponse response =
            co_await http->SendAsync(std::move(context), std::move(builder),
                                     http::HTTPRequestContent::SuggestAvailableUsernameRequestV2, request.Union());
        const auto& suggestion =
            ContentOf<http::SuggestAvailableUsernameRequestV2, http::SuggestAvailableUsernameResponseV2>(
                response, "The username suggestion's answer");
        if (suggestion.name())
            name = suggestion.name()->str();
    } catch (const HttpException&) {
        // The suggestion only fills in a default: without the server the
        // user types a name of their own.
        name.reset();
    } catch (const ConnectionErrorException&) {
        name.reset();
    }
    co_return name;
}

}  // namespace ql
