// The name facet of the user manager: the checks made while a name is typed
// and the suggestion, over the HTTP endpoint because they must work before
// an account exists, and the priced username change on the session.

#include <typeindex>
#include <utility>

#include "app/networking/ConnectionErrorException.h"
#include "app/networking/ErrorResponseMapping.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/async/AsyncContext.h"
#include "core/async/AsyncTaskSystemTaskExtensions.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/CurrencyCost.h"
#include "model/items/CurrencyDescriptor.h"
#include "model/items/DescriptorLoads.h"
#include "model/items/DescriptorProviders.h"
#include "model/users/UserManager.h"
#include "model/users/UsernameChange.h"
#include "net/HttpException.h"
#include "net/HttpManager.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Http_generated.h"
#include "protocol/User_generated.h"

namespace ql {

namespace {

namespace http = fbs::networking::http;
namespace user_socket = fbs::networking::socket::user;

// The shared HTTP manager, or an InvalidOperationException when there is none. The callers ask for
// it before they take a builder, so nothing is prepared for a request that cannot go out.
std::shared_ptr<HttpManager> RequireHttp() {
    auto http = HttpManager::Instance();
    if (!http)
        throw base::InvalidOperationException("The HTTP manager is not loaded; names cannot be checked.");
    return http;
}

// Sends one request of the priced change over the session and gives back the answer. The arguments
// are taken by value because this is a coroutine: they live in its frame until the answer arrives,
// whatever the caller does with its own copies.
template <class Request, class Response>
base::Task<TableView<Response>> Ask(std::shared_ptr<AsyncContext> context, PooledBuilder builder,
                                    flatbuffers::Offset<Request> request) {
    auto session = RequireLoadedSession("the username cannot be changed");
    co_return co_await session->SendAsync<Request, Response>(std::move(context), std::move(builder), request);
}

// The content of the expected kind. An error response inside the HTTP answer
// is raised as the mapping decides (a logout or a maintenance, else a server
// error for this request), so it is never read as a verdict on the name.
template <class Request, class Response>
const Response& ContentOf(const HttpResponse& response, const char* what) {
    const auto envelope = response.UnpackFlatBuffer();
    const auto* root = envelope.Root();
    // The error kind is tested before the expected one. Otherwise a refusal by the server would
    // end as "is of another kind" below, and its reason would be lost.
    if (root->content_type() == http::HTTPResponseContent::networking_ErrorResponse) {
        const auto* error = root->content_as_networking_ErrorResponse();
        // The type tag and the table are separate fields, so an answer can claim to be an error
        // and carry none.
        if (!error)
            throw base::FormatException(std::string(what) + " holds no error response");
        ErrorResponseMapping::ThrowErrorResponse(std::type_index(typeid(Request)), *error);
    }
    // Gives null when the tag names a different content type, which turns a mismatched answer into
    // an exception instead of a misread table.
    const auto* content = root->template content_as<Response>();
    if (!content)
        throw base::FormatException(std::string(what) + " is of another kind");
    return *content;
}

// The descriptor provider's loads fill the cache the prices are read from.
struct Providers {
    std::shared_ptr<IDescriptorProvider> loader;
    std::shared_ptr<ICachedDescriptorProvider> cache;
};

// Finds the loader and views the same object as a cache. Both pointers share ownership, so holding
// the struct keeps the object alive.
Providers TakeProviders() {
    Providers providers;
    providers.loader = Module<>::Get<IDescriptorProvider>();
    // The cast gives null for a null loader as well as for a loader that is no cache, so the one
    // check below covers both.
    providers.cache = std::dynamic_pointer_cast<ICachedDescriptorProvider>(providers.loader);
    if (!providers.cache)
        throw base::InvalidOperationException("The descriptor provider has no cache to read prices from");
    return providers;
}

// Nothing is asked for when no price was given.
base::Task<> LoadCurrencies(std::shared_ptr<IDescriptorProvider> loader, std::vector<std::string> ids) {
    if (ids.empty())
        co_return;
    // The ids are moved into the load. The await ends when the load does, so a caller may read
    // prices from the cache right after it.
    co_await ToTask(DescriptorLoads::LoadDescriptors<CurrencyDescriptor>(*loader, std::move(ids)));
}

}  // namespace

// --- Before an account exists ----------------------------------------------

base::Task<CheckUsernameResponse> UserManager::CheckUsernameAsync(std::shared_ptr<AsyncContext> context,
                                                                  std::string username) {
    auto http = RequireHttp();
    auto builder = FlatBufferBuilderPool::Get();
    // The string is an argument and so is finished before the request table is started;
    // FlatBuffers does not allow a string to be written while a table is open.
    const auto request = http::CreateCheckUsernameRequest(*builder, builder->CreateString(username));
    // The request is an offset and not a pointer, so it stays usable in the same call that moves
    // the builder away.
    HttpResponse response =
        co_await http->SendAsync(std::move(context), std::move(builder),
                                 http::HTTPRequestContent::CheckUsernameRequest, request.Union());
    // Called for its checks alone: an error answer or one of another kind throws here, before the
    // response is wrapped. The returned reference is dropped.
    ContentOf<http::CheckUsernameRequest, http::CheckUsernameResponse>(response,
                                                                       "The username check's answer");
    // The whole response is moved into the result, which spares copying the content out of it.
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
    // The code is an enum returned by value, so it outlives the response, which is destroyed when
    // the coroutine ends.
    co_return ContentOf<http::CheckDisplayNameRequest, http::CheckDisplayNameResponse>(
        response, "The display-name check's answer")
        .response_code();
}

// Gives no name both when the server offers none and when it cannot be asked, so the caller has
// one case to handle.
base::Task<std::optional<std::string>> UserManager::GetSuggestedUsernameAsync(
    std::shared_ptr<AsyncContext> context) {
    // Stands outside the try, so a missing HTTP manager is still raised and not taken for a
    // missing suggestion.
    auto http = RequireHttp();
    std::optional<std::string> name;
    try {
        auto builder = FlatBufferBuilderPool::Get();
        const auto request = http::CreateSuggestAvailableUsernameRequestV2(*builder);
        const HttpResponse response = co_await http->SendAsync(
            std::move(context), std::move(builder),
            http::HTTPRequestContent::SuggestAvailableUsernameRequestV2, request.Union());
        const auto& suggestion =
            ContentOf<http::SuggestAvailableUsernameRequestV2, http::SuggestAvailableUsernameResponseV2>(
                response, "The username suggestion's answer");
        // An answer without a name is valid and leaves the result empty. The text is copied
        // because the response ends with this block.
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

// --- The priced change ------------------------------------------------------

base::Task<std::shared_ptr<const ChangeUsernameInfo>> UserManager::GetChangeUsernameInfoAsync(
    std::shared_ptr<AsyncContext> context) {
    // Taken before the request is sent, so a provider without a cache fails before the server is
    // asked.
    const Providers providers = TakeProviders();
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = user_socket::CreateGetChangeUsernameInfoRequest(*builder);
    const auto response =
        co_await Ask<user_socket::GetChangeUsernameInfoRequest, user_socket::GetChangeUsernameInfoResponse>(
            std::move(context), std::move(builder), request);
    // The prices are read from the cache, so their currencies go in first.
    co_await LoadCurrencies(providers.loader, PreloadCurrencies(response.get(), nullptr));
    // The constructor gets a bare pointer to the cache. The local providers own it across both
    // awaits, so it is valid while the prices are read.
    co_return std::make_shared<const ChangeUsernameInfo>(*response, providers.cache.get());
}

// Asks about a name on the session and returns the verdict with its price. The order is that of
// GetChangeUsernameInfoAsync: providers, request, currencies, then the result.
base::Task<std::shared_ptr<const CheckUsernameResult>> UserManager::CheckChangeUsernameAsync(
    std::shared_ptr<AsyncContext> context, std::string username) {
    const Providers providers = TakeProviders();
    auto builder = FlatBufferBuilderPool::Get();
    const auto request =
        user_socket::CreateCheckChangeUsernameRequest(*builder, builder->CreateString(username));
    const auto response =
        co_await Ask<user_socket::CheckChangeUsernameRequest, user_socket::CheckChangeUsernameResponse>(
            std::move(context), std::move(builder), request);
    // There is no change info here, so the first argument is null and the check's own price is the
    // one source of ids.
    co_await LoadCurrencies(providers.loader, PreloadCurrencies(nullptr, response.get()));
    co_return std::make_shared<const CheckUsernameResult>(*response, providers.cache.get());
}

// Sends the new name together with the cost the caller passes in. It loads no currencies itself
// and needs no descriptor provider.
base::Task<std::shared_ptr<const ChangeUsernameResult>> UserManager::ChangeUsernameAsync(
    std::shared_ptr<AsyncContext> context, std::string username, CurrencyCost changeCost) {
    auto builder = FlatBufferBuilderPool::Get();
    // The name and the price are written before the request table that refers to them, since
    // nested objects cannot be written inside an open table.
    const auto name = builder->CreateString(username);
    const auto price = changeCost.Serialize(*builder);
    const auto request = user_socket::CreateChangeUsernameRequest(*builder, name, price);
    auto response = co_await Ask<user_socket::ChangeUsernameRequest, user_socket::ChangeUsernameResponse>(
        std::move(context), std::move(builder), request);
    // The local user keeps the old name: the screen asks for a restart.
    if (response->wallet())
        if (const auto inventory = InventoryManager::Instance())
            inventory->UpdateWallet(response->wallet());
    // The response is moved last: the wallet read above points into it, so handing it over sooner
    // would leave the inventory update without its data.
    co_return std::make_shared<const ChangeUsernameResult>(std::move(response));
}

}  // namespace ql
