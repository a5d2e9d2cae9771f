#include <string>
#include <vector>

#include "model/items/CurrencyCost.h"
#include "model/users/UserManager.h"
#include "protocol/User_generated.h"

namespace ql {

namespace {

namespace user_socket = fbs::networking::socket::user;

}  // namespace

std::vector<std::string> UserManager::PreloadCurrencies(const user_socket::GetChangeUsernameInfoResponse* change,
                                                        const user_socket::CheckChangeUsernameResponse* check) {
    std::vector<std::string> ids;
    if (change && change->next_change_price())
        ids.push_back(CurrencyCost(change->next_change_price()).CurrencyId());
    if (change && change->full_change_price())
        ids.push_back(CurrencyCost(change->full_change_price()).CurrencyId());
    if (check && check->change_price())
        ids.push_back(CurrencyCost(check->change_price()).CurrencyId());
    return ids;
}

}  // namespace ql
