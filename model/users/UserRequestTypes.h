#pragma once

// What the user manager's container, favourite, indicator, invite, widget,
// report, moderation, creation and character requests name, declared only,
// so the manager's header stays light.

#include <cstdint>

#include "app/signals/ObjectFavoriteType.h"

namespace fbs::networking::socket::user {
struct CheckChangeUsernameResponse;
struct GetChangeUsernameInfoResponse;
enum class ResolutionType : int8_t;
enum class WidgetCategory : uint8_t;
}  // namespace fbs::networking::socket::user

namespace fbs::room::indicator {
enum class UserStatusType : uint8_t;
}  // namespace fbs::room::indicator

namespace ql {

class ContainerItem;
class ExperienceInvite;
class RoomAddress;
class UserDesignedItems;
class WidgetsConfiguration;
struct ContainerRewards;
struct ReportConfig;

}  // namespace ql
