/*
 * Converts between FlatBuffers geometry and the engine's math types, and maps isometric directions
 * and social link types to vectors, angles, texts and routes. The direction functions go through
 * one range check that turns the enumeration value into a row number for the constant tables, so
 * the row order and the enumeration values must change together. Social links have their own
 * table, where an unknown type gives empty texts instead of an exception. Nothing here keeps
 * state; the route builder reads the current link configuration on each call.
 */
#include "net/FlatBufferExtensions.h"

#include <cmath>
#include <vector>

#include "app/commands/RouteToWebPage.h"
#include "app/links/LinkConfiguration.h"
#include "base/Exceptions.h"
#include "protocol/Geometry_generated.h"
#include "protocol/Misc_generated.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

using Dir = fbs::geometry::IsoDirection;

// The wire enumeration is a signed byte, and FlatBuffers verification does not check enumeration
// ranges, so a value such as -1 or 7 can get this far. The check must come before the value is
// used as an array index.
int Index(Dir direction) {
    const auto value = static_cast<int>(direction);
    if (value < 0 || value > 3)
        throw base::NotImplementedException("No isometric direction has the value " + std::to_string(value) + ".");
    return value;
}

// One row per direction, in the order FrontRight, FrontLeft, BackRight,
// BackLeft.
constexpr Dir kMirrored[] = {Dir::FrontLeft, Dir::FrontRight, Dir::BackLeft, Dir::BackRight};
// Keeps left or right and drops back: BackRight becomes FrontRight, BackLeft becomes FrontLeft.
constexpr Dir kToFront[] = {Dir::FrontRight, Dir::FrontLeft, Dir::FrontRight, Dir::FrontLeft};
// Steps through FrontRight, FrontLeft, BackLeft, BackRight and round again. The next table walks
// the same ring backwards, so the two must stay inverses of each other.
constexpr Dir kClockwise[] = {Dir::FrontLeft, Dir::BackLeft, Dir::FrontRight, Dir::BackRight};
constexpr Dir kCounterClockwise[] = {Dir::BackRight, Dir::FrontRight, Dir::BackLeft, Dir::FrontLeft};
// Opposite directions hold negated vectors (rows 0 and 3, rows 1 and 2). ToIsoDirection is written
// as the inverse of this table, so a change here needs one there.
constexpr engine::Vector3 kAvatarDirection[] = {{0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 1}};
// The avatar table with x and z swapped. These vectors therefore don't go back through
// ToIsoDirection: FrontRight's (-1, 0, 0) would come out as FrontLeft.
constexpr engine::Vector3Int kFurnitureDirection[] = {{-1, 0, 0}, {0, 0, -1}, {0, 0, 1}, {1, 0, 0}};
// Degrees. Each clockwise step adds 90: FrontRight 135, FrontLeft 225, BackLeft 315, then
// BackRight at 405, stored as 45.
constexpr float kBaseYaw[] = {135, 225, 45, 315};

struct SocialTexts {
    const char* name;
    const char* icon;
    const char* tinyIcon;
};
// Rows are picked by the numeric value of SocialLinkType, so a new network belongs at the row
// matching its value; inserting one earlier would shift the texts of those after it.
constexpr SocialTexts kSocial[] = {
    {"Instagram", "icon-instagram-small", "icon-instagram-tiny"},
    {"Snapchat", "icon-snapchat-small", "icon-snapchat-tiny"},
    {"TikTok", "icon-tiktok-small", "icon-tiktok-tiny"},
    {"X", "icon-twitter-small", "icon-twitter-tiny"},
    {"Discord", "icon-discord-small", "icon-discord-tiny"},
};

// The underlying type is unsigned, so the upper bound is the one check needed. A type past the
// table gives null, which the three text getters turn into an empty string.
const SocialTexts* Social(fbs::user::SocialLinkType type) {
    const auto value = static_cast<std::size_t>(type);
    return value < std::size(kSocial) ? &kSocial[value] : nullptr;
}

}  // namespace

engine::Rect FlatBufferExtensions::ToEngine(const fbs::geometry::Rect* rect) {
    return rect ? ToEngine(*rect) : engine::Rect();
}

engine::Rect FlatBufferExtensions::ToEngine(const fbs::geometry::Rect& rect) {
    // Both members are required, so a verified buffer always has them.
    const auto origin = ToEngine(rect.origin());
    const auto size = ToEngine(rect.size());
    // The size travels as a Vec2: its x is the width and its y the height.
    return {origin.x, origin.y, size.x, size.y};
}

engine::Vector3 FlatBufferExtensions::ToEngine(const fbs::geometry::Vec3* vector) {
    return vector ? ToEngine(*vector) : engine::Vector3::Zero();
}

engine::Vector3 FlatBufferExtensions::ToEngine(const fbs::geometry::Vec3& vector) {
    return {vector.x(), vector.y(), vector.z()};
}

engine::Vector2 FlatBufferExtensions::ToEngine(const fbs::geometry::Vec2* vector) {
    return vector ? ToEngine(*vector) : engine::Vector2();
}

engine::Vector2 FlatBufferExtensions::ToEngine(const fbs::geometry::Vec2& vector) {
    return {vector.x(), vector.y()};
}

engine::Color FlatBufferExtensions::ToEngine(const fbs::misc::Color& color) {
    // The float divisor avoids integer division: a channel of 51 becomes 0.2, not 0.
    return {color.r() / 255.0f, color.g() / 255.0f, color.b() / 255.0f, color.a() / 255.0f};
}

flatbuffers::Offset<fbs::geometry::Vec3> FlatBufferExtensions::ToVec3(const engine::Vector3& vector,
                                                                      flatbuffers::FlatBufferBuilder& fbb) {
    return fbs::geometry::CreateVec3(fbb, vector.x, vector.y, vector.z);
}

flatbuffers::Offset<fbs::geometry::Vec3> FlatBufferExtensions::ToVec3(const engine::Vector3Int& vector,
                                                                      flatbuffers::FlatBufferBuilder& fbb) {
    // Floats hold whole numbers exactly up to 16777216 (2^24); larger coordinates may be rounded.
    return fbs::geometry::CreateVec3(fbb, static_cast<float>(vector.x), static_cast<float>(vector.y),
                                     static_cast<float>(vector.z));
}

flatbuffers::Offset<fbs::geometry::Rect> FlatBufferExtensions::ToRectOffset(const engine::Rect& rect,
                                                                            flatbuffers::FlatBufferBuilder& fbb) {
    // Both Vec2 tables must be finished before the Rect that refers to them is started. Separate
    // statements also fix their order in the buffer, which nested call arguments would leave to
    // the compiler.
    const auto origin = fbs::geometry::CreateVec2(fbb, rect.x, rect.y);
    const auto size = fbs::geometry::CreateVec2(fbb, rect.width, rect.height);
    return fbs::geometry::CreateRect(fbb, origin, size);
}

flatbuffers::Offset<fbs::geometry::Rect> FlatBufferExtensions::ToRectOffset(const engine::RectInt& rect,
                                                                            flatbuffers::FlatBufferBuilder& fbb) {
    return ToRectOffset(engine::Rect(static_cast<float>(rect.x), static_cast<float>(rect.y),
                                     static_cast<float>(rect.width), static_cast<float>(rect.height)),
                        fbb);
}

flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>> FlatBufferExtensions::ToOffsets(
    std::span<const std::string> strings, flatbuffers::FlatBufferBuilder& fbb) {
    // The vector stores offsets of finished strings, so the strings are written first and their
    // offsets collected here. An empty span still yields a vector, with no elements, not a null
    // offset.
    std::vector<flatbuffers::Offset<flatbuffers::String>> offsets;
    offsets.reserve(strings.size());
    for (const auto& text : strings)
        offsets.push_back(fbb.CreateString(text));
    return fbb.CreateVector(offsets);
}

// True for FrontLeft and BackRight, the two directions ToDirection never returns; Mirrored turns
// each into one that it does.
bool FlatBufferExtensions::IsMirrored(IsoDirection direction) {
    const int i = Index(direction);
    return i == 1 || i == 2;
}

FlatBufferExtensions::IsoDirection FlatBufferExtensions::Mirrored(IsoDirection direction) {
    return kMirrored[Index(direction)];
}

// Relies on the two front directions having the values 0 and 1.
bool FlatBufferExtensions::IsFront(IsoDirection direction) {
    return Index(direction) < 2;
}

FlatBufferExtensions::IsoDirection FlatBufferExtensions::ToFront(IsoDirection direction) {
    return kToFront[Index(direction)];
}

FlatBufferExtensions::IsoDirection FlatBufferExtensions::Clockwise(IsoDirection direction) {
    return kClockwise[Index(direction)];
}

FlatBufferExtensions::IsoDirection FlatBufferExtensions::CounterClockwise(IsoDirection direction) {
    return kCounterClockwise[Index(direction)];
}

// Pairs 0 with 3 and 1 with 2, a half turn: FrontRight becomes BackLeft, the same as two clockwise
// steps. This holds only for the present enumeration order.
FlatBufferExtensions::IsoDirection FlatBufferExtensions::Flipped(IsoDirection direction) {
    return static_cast<IsoDirection>(3 - Index(direction));
}

CharacterSide FlatBufferExtensions::ToSide(IsoDirection direction) {
    return IsFront(direction) ? CharacterSide::Front : CharacterSide::Back;
}

// Picks the unmirrored direction of each side. Going through ToSide and back therefore loses left
// and right: FrontLeft becomes Front, then FrontRight.
FlatBufferExtensions::IsoDirection FlatBufferExtensions::ToDirection(CharacterSide side) {
    switch (side) {
    case CharacterSide::Front:
        return Dir::FrontRight;
    case CharacterSide::Back:
        return Dir::BackLeft;
    }
    // Both enumerators return above, so this is reached only by a number cast to the type.
    throw base::NotImplementedException("No character side has the value " +
                                        std::to_string(static_cast<int>(side)) + ".");
}

engine::Vector3 FlatBufferExtensions::ToAvatarDirection(IsoDirection direction) {
    return kAvatarDirection[Index(direction)];
}

engine::Vector3Int FlatBufferExtensions::ToFurnitureDirection(IsoDirection direction) {
    return kFurnitureDirection[Index(direction)];
}

float FlatBufferExtensions::ToCenteredYRotation(IsoDirection direction, float cameraYRotation) {
    // The sum may pass 360: BackLeft with the camera at 90 gives 405.
    return kBaseYaw[Index(direction)] + cameraYRotation;
}

engine::Quaternion FlatBufferExtensions::ToRotation(IsoDirection direction) {
    return engine::Quaternion::LookRotation(ToAvatarDirection(direction), engine::Vector3::Up());
}

// Undoes ToRotation: turning the forward axis by the rotation gives back the vector it looks
// along.
FlatBufferExtensions::IsoDirection FlatBufferExtensions::ToIsoDirection(const engine::Quaternion& rotation) {
    return ToIsoDirection(rotation * engine::Vector3::Forward());
}

// The larger of x and z by size decides the axis and its sign the direction; y is ignored and the
// length does not matter. For example (0.8, 0, -0.5) gives BackRight, (1, 0, 1) ties and gives
// BackLeft, and the zero vector ends at FrontRight.
FlatBufferExtensions::IsoDirection FlatBufferExtensions::ToIsoDirection(const engine::Vector3& forward) {
    const float a = forward.x;
    const float b = forward.z;
    if (std::fabs(a) > std::fabs(b))
        return a > 0 ? Dir::BackRight : Dir::FrontLeft;
    return b > 0 ? Dir::BackLeft : Dir::FrontRight;
}

std::string FlatBufferExtensions::DisplayName(SocialLinkType type) {
    const auto* texts = Social(type);
    return texts ? texts->name : "";
}

std::string FlatBufferExtensions::IconClass(SocialLinkType type) {
    const auto* texts = Social(type);
    return texts ? texts->icon : "";
}

std::string FlatBufferExtensions::TinyIconClass(SocialLinkType type) {
    const auto* texts = Social(type);
    return texts ? texts->tinyIcon : "";
}

std::unique_ptr<RouteToWebPage> FlatBufferExtensions::RouteCommand(SocialLinkType type, const std::string& username) {
    const auto& hosts = LinkConfiguration::Current();
    std::string root;
    std::string page = username;
    switch (type) {
    case SocialLinkType::Instagram:
        root = hosts.InstagramHost;
        break;
    case SocialLinkType::Snapchat:
        root = hosts.SnapchatHost + "/add";
        break;
    case SocialLinkType::TikTok:
        root = hosts.TikTokHost;
        // TikTok profile pages carry an @ before the name, so "sam" becomes "@sam". Snapchat
        // instead puts a fixed path segment in the root.
        page = "@" + username;
        break;
    case SocialLinkType::Twitter:
        root = hosts.TwitterHost;
        break;
    // Discord lands here although it has a name and icons in the table above, so callers must
    // expect null even for a known type.
    default:
        return nullptr;
    }
    return std::make_unique<RouteToWebPage>(std::move(page), std::move(root), false, false);
}

}  // namespace ql
