#pragma once

// Steps the follow, friend, block and search requests of the user manager
// share; included by their sources only.

#include <flatbuffers/flatbuffers.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "model/users/UserManager.h"
#include "protocol/Models_generated.h"

namespace ql {

class Session;
class UserStatus;

namespace social_graph {

using Descriptors = flatbuffers::Vector<flatbuffers::Offset<fbs::item::GameItemDescriptor>>;

// A response without a table the request needs.
[[noreturn]] void NoValue();

// The loaded session; InvalidOperationException when there is none.
std::shared_ptr<Session> RequireSession();

// Hands the response's descriptors to the loaded descriptor provider before
// any model is built from the response; nothing without a provider or a
// vector.
void Prepopulate(const Descriptors* descriptors);

// An absent string field for an absent argument.
inline flatbuffers::Offset<flatbuffers::String> OptionalText(flatbuffers::FlatBufferBuilder& builder,
                                                             const std::optional<std::string>& text) {
    return text ? builder.CreateString(*text) : flatbuffers::Offset<flatbuffers::String>();
}

inline std::optional<std::string> OptionalString(const flatbuffers::String* text) {
    return text ? std::optional<std::string>(text->str()) : std::nullopt;
}

// New statuses of a vector of status tables, in order; an absent vector
// gives none of them.
template <class Vector>
std::vector<std::shared_ptr<UserStatus>> Statuses(const Vector* tables) {
    std::vector<std::shared_ptr<UserStatus>> statuses;
    if (!tables)
        return statuses;
    statuses.reserve(tables->size());
    for (const auto* table : *tables) {
        if (!table)
            NoValue();
        statuses.push_back(std::make_shared<UserStatus>(*table));
    }
    return statuses;
}

// The cached users of a vector of user tables, in order; an absent vector
// gives none of them.
template <class Vector>
std::vector<std::shared_ptr<User>> CachedUsers(UserManager& users, const Vector* tables) {
    std::vector<std::shared_ptr<User>> result;
    if (!tables)
        return result;
    result.reserve(tables->size());
    for (const auto* table : *tables) {
        if (!table)
            NoValue();
        result.push_back(users.GetUser(*table));
    }
    return result;
}

}  // namespace social_graph
}  // namespace ql
