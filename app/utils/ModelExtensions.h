#pragma once

#include <cstdint>
#include <string>

namespace fbs::room {
enum class AccessPolicy : uint8_t;
namespace directory {
enum class DirectoryRoomCategory : uint8_t;
}
}  // namespace fbs::room
namespace fbs::feed {
enum class PostType : uint8_t;
}
namespace fbs::networking::socket::room {
enum class ReactionType : int8_t;
}

namespace ql {

enum class OwnedRoomAccessPolicy : int32_t;

// Localized names of the room directory's categories.
class DirectoryExtensions {
public:
    // ArgumentOutOfRangeException ("category") for a value the directory
    // does not have.
    static std::string DisplayName(fbs::room::directory::DirectoryRoomCategory category);
};

// Localized names of the settings that screens show as plain words.
class ModelExtensions {
public:
    // A policy without a name of its own reads "not available".
    static std::string ToDisplayName(fbs::room::AccessPolicy policy);
    static std::string ToDisplayName(bool value);
    // Defined with the owned rooms (model/worlds), whose users link it.
    static std::string ToDisplayName(OwnedRoomAccessPolicy policy);
};

class PostTypeExtensions {
public:
    // Posts a user writes, as opposed to ads and recommendations.
    static bool IsUserType(fbs::feed::PostType type);
    // Posts that show a photo, a video or an in-app capture.
    static bool IsMediaType(fbs::feed::PostType type);
};

class ReactionTypeExtensions {
public:
    // The animation a reaction plays; nullptr for those without one (tips
    // and custom reactions).
    static const char* ToAnimationName(fbs::networking::socket::room::ReactionType type);
};

}  // namespace ql
