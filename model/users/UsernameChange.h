#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "net/HttpResponse.h"
#include "protocol/ServerMessage.h"

namespace fbs::item {
struct CurrencyCost;
}  // namespace fbs::item
namespace fbs::user {
struct Wallet;
}  // namespace fbs::user
namespace fbs::networking::http {
enum class DisplayNameResponseCodeType : int8_t;
enum class UsernameResponseCodeType : int8_t;
}  // namespace fbs::networking::http
namespace fbs::networking::socket::user {
enum class ChangeUsernameResponseCodeType : int8_t;
struct ChangeUsernameResponse;
struct CheckChangeUsernameResponse;
struct GetChangeUsernameInfoResponse;
}  // namespace fbs::networking::socket::user

namespace ql {

class CurrencyCost;
class CurrencyCostDescriptor;
class ICachedDescriptorProvider;

using ChangeUsernameResponseCodeType = fbs::networking::socket::user::ChangeUsernameResponseCodeType;

// The answer of the username check made before an account exists: the
// verdict and the free names the server offers instead. The names are read
// from the kept answer each time they are asked for.
class CheckUsernameResponse {
public:
    // `response` holds a verified envelope whose content is the check's
    // answer.
    explicit CheckUsernameResponse(HttpResponse response);

    fbs::networking::http::UsernameResponseCodeType ResponseCode() const { return _responseCode; }
    // In the server's order; empty when it offered none.
    std::vector<std::string> SuggestedNames() const;

private:
    HttpResponse _response;
    fbs::networking::http::UsernameResponseCodeType _responseCode;
};

// The terms of the next username change: a name held for the user and the
// prices. A price is null when the answer has none or its currency is not
// cached; the request loads the currencies before building this. Immutable.
class ChangeUsernameInfo {
public:
    // The hold's end is a count of 100 ns ticks since 0001-01-01; one
    // outside the date range (negative, or at or past the year 10000) fails
    // with ArgumentOutOfRangeException.
    ChangeUsernameInfo(const fbs::networking::socket::user::GetChangeUsernameInfoResponse& fbs,
                       const ICachedDescriptorProvider* descriptorProvider);

    // None or empty when no name is held.
    const std::optional<std::string>& ReservedUsername() const { return _reservedUsername; }
    // No time zone: the wire gives none.
    base::DateTime ReservedUsernameUntil() const { return _reservedUsernameUntil; }
    const std::shared_ptr<const CurrencyCostDescriptor>& NextChangePrice() const { return _nextChangePrice; }
    const std::shared_ptr<const CurrencyCostDescriptor>& FullChangePrice() const { return _fullChangePrice; }

private:
    std::optional<std::string> _reservedUsername;
    base::DateTime _reservedUsernameUntil;
    std::shared_ptr<const CurrencyCostDescriptor> _nextChangePrice;
    std::shared_ptr<const CurrencyCostDescriptor> _fullChangePrice;
};

// The server's verdict on a wanted username and what changing to it costs.
// Immutable.
class CheckUsernameResult {
public:
    CheckUsernameResult(const fbs::networking::socket::user::CheckChangeUsernameResponse& fbs,
                        const ICachedDescriptorProvider* descriptorProvider);

    ChangeUsernameResponseCodeType ResponseCode() const { return _responseCode; }
    // Null when the answer has no price or its currency is not cached.
    const std::shared_ptr<const CurrencyCostDescriptor>& ChangePrice() const { return _changePrice; }

private:
    ChangeUsernameResponseCodeType _responseCode;
    std::shared_ptr<const CurrencyCostDescriptor> _changePrice;
};

// The outcome of a username change. The wallet is the answer's own table,
// kept with the answer's bytes; the request has already handed it to the
// inventory. Immutable.
class ChangeUsernameResult {
public:
    explicit ChangeUsernameResult(TableView<fbs::networking::socket::user::ChangeUsernameResponse> fbs);

    // Null when the answer carried no wallet.
    const fbs::user::Wallet* Wallet() const;
    ChangeUsernameResponseCodeType ResponseCode() const { return _responseCode; }

private:
    TableView<fbs::networking::socket::user::ChangeUsernameResponse> _response;
    ChangeUsernameResponseCodeType _responseCode;
};

}  // namespace ql
