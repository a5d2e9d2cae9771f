/*
 * Turns the server's answers about usernames into objects the client can keep. The HTTP check and
 * the change result hold on to the answer itself and read from it later, while the change terms
 * and the socket check read theirs out during construction. Prices in both of the latter go
 * through PriceOf, which needs the currency to be cached beforehand. A malformed answer surfaces
 * as an exception from a constructor, so no half-built object reaches a caller.
 */
#include "model/users/UsernameChange.h"

#include <utility>

#include "base/Exceptions.h"
#include "model/items/Currencies.h"
#include "model/items/CurrencyCost.h"
#include "protocol/Http_generated.h"
#include "protocol/User_generated.h"

namespace ql {

namespace {

namespace http = fbs::networking::http;
namespace user_socket = fbs::networking::socket::user;

// 9999-12-31 23:59:59.9999999 is the last tick a date can hold.
constexpr int64_t EndOfDateTicks = 3'155'378'976'000'000'000;

std::shared_ptr<const CurrencyCostDescriptor> PriceOf(const fbs::item::CurrencyCost* wire,
                                                      const ICachedDescriptorProvider* provider) {
    // No cost on the wire ends here. The lookup's return value is not used below, so callers learn
    // of an uncached currency only through the null price.
    if (!wire)
        return nullptr;
    std::shared_ptr<const CurrencyCostDescriptor> price;
    CurrencyLookups::TryGetCurrency(provider, std::make_shared<const CurrencyCost>(wire), price);
    return price;
}

// The reference points into the response's payload, so it may be used only while that response is
// alive and unchanged.
const http::CheckUsernameResponse& CheckTable(const HttpResponse& response) {
    // Verified when the answer was read; this only finds the root again.
    const auto* root = flatbuffers::GetRoot<http::HTTPResponse>(response.Payload().data());
    const auto* table = root->content_as_CheckUsernameResponse();
    if (!table)
        throw base::InvalidOperationException("The answer holds no username check");
    return *table;
}

}  // namespace

// The code is read from the member, as the parameter has been moved from by then. This relies on
// _response being declared before _responseCode in the class.
CheckUsernameResponse::CheckUsernameResponse(HttpResponse response)
    : _response(std::move(response)), _responseCode(CheckTable(_response).response_code()) {}

std::vector<std::string> CheckUsernameResponse::SuggestedNames() const {
    std::vector<std::string> names;
    const auto* suggested = CheckTable(_response).suggested_names();
    if (!suggested)
        return names;
    names.reserve(suggested->size());
    // A null entry becomes an empty string instead of being dropped, so the result keeps the
    // server's count and positions.
    for (const auto* name : *suggested)
        names.push_back(name ? name->str() : std::string());
    return names;
}

ChangeUsernameInfo::ChangeUsernameInfo(const user_socket::GetChangeUsernameInfoResponse& fbs,
                                       const ICachedDescriptorProvider* descriptorProvider) {
    const int64_t until = fbs.reserved_username_until();
    // Checked before the name is looked at, so a bad time rejects the answer even when no name is
    // held. The upper bound is exclusive: 3155378975999999999 passes, 3155378976000000000 throws,
    // and 0 passes.
    if (until < 0 || until >= EndOfDateTicks)
        throw base::ArgumentOutOfRangeException(
            "The reserved username's hold ends outside the range of dates (" + std::to_string(until) +
                " ticks)",
            base::Parameter{"ticks"});
    _reservedUsernameUntil = base::DateTime(until, base::DateTimeKind::Unspecified);
    if (fbs.reserved_username())
        _reservedUsername = fbs.reserved_username()->str();
    _nextChangePrice = PriceOf(fbs.next_change_price(), descriptorProvider);
    _fullChangePrice = PriceOf(fbs.full_change_price(), descriptorProvider);
}

CheckUsernameResult::CheckUsernameResult(const user_socket::CheckChangeUsernameResponse& fbs,
                                         const ICachedDescriptorProvider* descriptorProvider)
    : _responseCode(fbs.response_code()), _changePrice(PriceOf(fbs.change_price(), descriptorProvider)) {}

ChangeUsernameResult::ChangeUsernameResult(TableView<user_socket::ChangeUsernameResponse> fbs)
    : _response(std::move(fbs)) {
    // Must come before the first dereference below; an empty view has no response code to read.
    if (!_response)
        throw base::ArgumentNullException(base::Parameter{"fbs"});
    _responseCode = _response->response_code();
}

// The pointer leads into the answer kept by this result, so it must not outlive it.
const fbs::user::Wallet* ChangeUsernameResult::Wallet() const {
    return _response->wallet();
}

}  // namespace ql
