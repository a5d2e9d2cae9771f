#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/math/RectInt.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector3Int.h"

namespace fbs::geometry {
enum class IsoDirection : int8_t;
struct Rect;
struct Vec2;
struct Vec3;
}  // namespace fbs::geometry
namespace fbs::misc {
struct Color;
}
namespace fbs::user {
enum class SocialLinkType : uint8_t;
}

namespace ql {

class RouteToWebPage;

// Which way a character faces the camera.
enum class CharacterSide : uint8_t { Front = 0, Back = 1 };

// Where wire values meet the engine's value types and the app's display
// vocabulary. Pure functions; a direction or side outside its enumeration
// raises NotImplementedException, since every caller maps all of them.
struct FlatBufferExtensions {
    using IsoDirection = fbs::geometry::IsoDirection;
    using SocialLinkType = fbs::user::SocialLinkType;

    // Wire to engine; an absent table gives the zero value.
    static engine::Rect ToEngine(const fbs::geometry::Rect* rect);
    static engine::Rect ToEngine(const fbs::geometry::Rect& rect);
    static engine::Vector3 ToEngine(const fbs::geometry::Vec3* vector);
    static engine::Vector3 ToEngine(const fbs::geometry::Vec3& vector);
    static engine::Vector2 ToEngine(const fbs::geometry::Vec2* vector);
    static engine::Vector2 ToEngine(const fbs::geometry::Vec2& vector);
    // Each channel over 255.
    static engine::Color ToEngine(const fbs::misc::Color& color);

    // Engine to wire. A rectangle's origin is written before its size.
    static flatbuffers::Offset<fbs::geometry::Vec3> ToVec3(const engine::Vector3& vector,
                                                           flatbuffers::FlatBufferBuilder& fbb);
    static flatbuffers::Offset<fbs::geometry::Vec3> ToVec3(const engine::Vector3Int& vector,
                                                           flatbuffers::FlatBufferBuilder& fbb);
    static flatbuffers::Offset<fbs::geometry::Rect> ToRectOffset(const engine::Rect& rect,
                                                                 flatbuffers::FlatBufferBuilder& fbb);
    static flatbuffers::Offset<fbs::geometry::Rect> ToRectOffset(const engine::RectInt& rect,
                                                                 flatbuffers::FlatBufferBuilder& fbb);
    // The strings are created in order, so the buffer reads the same way.
    static flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>> ToOffsets(
        std::span<const std::string> strings, flatbuffers::FlatBufferBuilder& fbb);

    // Isometric directions.
    static bool IsMirrored(IsoDirection direction);
    static IsoDirection Mirrored(IsoDirection direction);
    static bool IsFront(IsoDirection direction);
    static IsoDirection ToFront(IsoDirection direction);
    static IsoDirection Clockwise(IsoDirection direction);
    static IsoDirection CounterClockwise(IsoDirection direction);
    static IsoDirection Flipped(IsoDirection direction);
    static CharacterSide ToSide(IsoDirection direction);
    static IsoDirection ToDirection(CharacterSide side);
    // The unit vector an avatar facing that way looks along.
    static engine::Vector3 ToAvatarDirection(IsoDirection direction);
    static engine::Vector3Int ToFurnitureDirection(IsoDirection direction);
    // The direction's base yaw plus the camera's, in degrees (not wrapped).
    static float ToCenteredYRotation(IsoDirection direction, float cameraYRotation);
    static engine::Quaternion ToRotation(IsoDirection direction);
    static IsoDirection ToIsoDirection(const engine::Quaternion& rotation);
    // Ties between the x and z components, and the zero vector, take the
    // z branch.
    static IsoDirection ToIsoDirection(const engine::Vector3& forward);

    // Social links; a kind above the known ones has empty texts.
    static std::string DisplayName(SocialLinkType type);
    static std::string IconClass(SocialLinkType type);
    static std::string TinyIconClass(SocialLinkType type);
    // The profile page of `username` on that network's web host, opened as a
    // plain page; none for a network without profile pages.
    static std::unique_ptr<RouteToWebPage> RouteCommand(SocialLinkType type, const std::string& username);
};

}  // namespace ql
