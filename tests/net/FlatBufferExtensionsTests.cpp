// The wire-to-engine conversions, the isometric direction tables and the
// social-link vocabulary.
#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/commands/RouteToWebPage.h"
#include "app/links/LinkConfiguration.h"
#include "base/Exceptions.h"
#include "net/FlatBufferExtensions.h"
#include "protocol/Geometry_generated.h"
#include "protocol/Misc_generated.h"
#include "protocol/Models_generated.h"

namespace ql {
namespace {

using X = FlatBufferExtensions;
using Dir = fbs::geometry::IsoDirection;
using Link = fbs::user::SocialLinkType;

// The valid directions, walked by the round-trip test below. A new direction needs an entry here
// as well as a row in the direction table.
constexpr Dir kAll[] = {Dir::FrontRight, Dir::FrontLeft, Dir::BackRight, Dir::BackLeft};

// Makes the table the root of its buffer and returns a pointer into the builder's own memory. The
// builder must outlive the pointer and take no further writes, so each value in these tests gets
// its own builder.
template <typename T>
const T* Finished(flatbuffers::FlatBufferBuilder& fbb, flatbuffers::Offset<T> offset) {
    fbb.Finish(offset);
    return flatbuffers::GetRoot<T>(fbb.GetBufferPointer());
}

TEST(FlatBufferExtensions, TheDirectionTablesHoldForEachDirection) {
    // One row per direction, holding the expected result of each conversion. The rows also agree
    // with each other: a clockwise step adds 90 degrees of yaw (135, 225, 315, then 45), and two
    // steps give the flipped direction, as FrontRight goes over FrontLeft to BackLeft. The
    // furniture vector is the avatar vector with x and z exchanged, so the two must not be mixed
    // up.
    const struct {
        Dir d;
        bool mirrored;
        Dir mirror;
        bool front;
        Dir toFront;
        Dir clockwise;
        Dir counter;
        Dir flipped;
        CharacterSide side;
        engine::Vector3 avatar;
        engine::Vector3Int furniture;
        float yaw;
    } rows[] = {
        {Dir::FrontRight, false, Dir::FrontLeft, true, Dir::FrontRight, Dir::FrontLeft, Dir::BackRight, Dir::BackLeft,
         CharacterSide::Front, {0, 0, -1}, {-1, 0, 0}, 135},
        {Dir::FrontLeft, true, Dir::FrontRight, true, Dir::FrontLeft, Dir::BackLeft, Dir::FrontRight, Dir::BackRight,
         CharacterSide::Front, {-1, 0, 0}, {0, 0, -1}, 225},
        {Dir::BackRight, true, Dir::BackLeft, false, Dir::FrontRight, Dir::FrontRight, Dir::BackLeft, Dir::FrontLeft,
         CharacterSide::Back, {1, 0, 0}, {0, 0, 1}, 45},
        {Dir::BackLeft, false, Dir::BackRight, false, Dir::FrontLeft, Dir::BackRight, Dir::FrontLeft, Dir::FrontRight,
         CharacterSide::Back, {0, 0, 1}, {1, 0, 0}, 315},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.d));
        EXPECT_EQ(X::IsMirrored(r.d), r.mirrored);
        EXPECT_EQ(X::Mirrored(r.d), r.mirror);
        EXPECT_EQ(X::IsFront(r.d), r.front);
        EXPECT_EQ(X::ToFront(r.d), r.toFront);
        EXPECT_EQ(X::Clockwise(r.d), r.clockwise);
        EXPECT_EQ(X::CounterClockwise(r.d), r.counter);
        EXPECT_EQ(X::Flipped(r.d), r.flipped);
        EXPECT_EQ(X::ToSide(r.d), r.side);
        EXPECT_EQ(X::ToAvatarDirection(r.d), r.avatar);
        EXPECT_EQ(X::ToFurnitureDirection(r.d), r.furniture);
        EXPECT_EQ(X::ToCenteredYRotation(r.d, 0), r.yaw);
    }
    // The second argument is added to the direction's own yaw: 225 + 30 = 255.
    EXPECT_EQ(X::ToCenteredYRotation(Dir::FrontLeft, 30), 255);
    // A side has less detail than a direction, so the way back picks one fixed direction for each
    // side. FrontLeft has the side Front, but Front converts to FrontRight.
    EXPECT_EQ(X::ToDirection(CharacterSide::Front), Dir::FrontRight);
    EXPECT_EQ(X::ToDirection(CharacterSide::Back), Dir::BackLeft);
}

TEST(FlatBufferExtensions, TurningAndMirroringComeBackToTheStart) {
    for (const auto d : kAll) {
        SCOPED_TRACE(static_cast<int>(d));
        // Four quarter turns make a full circle. This catches a turn table that skips a direction
        // or enters a shorter loop, which a single step would not show.
        EXPECT_EQ(X::Clockwise(X::Clockwise(X::Clockwise(X::Clockwise(d)))), d);
        EXPECT_EQ(X::CounterClockwise(X::Clockwise(d)), d);
        EXPECT_EQ(X::Mirrored(X::Mirrored(d)), d);
        EXPECT_EQ(X::Flipped(X::Flipped(d)), d);
        EXPECT_EQ(X::ToIsoDirection(X::ToRotation(d)), d) << "a rotation reads back as its direction";
    }
}

TEST(FlatBufferExtensions, AForwardVectorFallsIntoItsQuadrant) {
    // The larger of x and z by size decides the axis, and its sign then decides the direction. For
    // {1, 0, 0.5} x wins and is positive, which gives BackRight. The zero vector is a tie too, so
    // it takes the z branch, and a z that is not positive gives FrontRight.
    const struct {
        engine::Vector3 forward;
        Dir expected;
    } cases[] = {
        {{1, 0, 1}, Dir::BackLeft},      // a tie takes the z branch
        {{1, 0, 0.5f}, Dir::BackRight},
        {{-1, 0, 0.5f}, Dir::FrontLeft},
        {{0.2f, 0, -1}, Dir::FrontRight},
        {{0, 0, 0}, Dir::FrontRight},
        {{0, 5, 0}, Dir::FrontRight},    // height plays no part
    };
    for (const auto& c : cases)
        EXPECT_EQ(X::ToIsoDirection(c.forward), c.expected) << c.forward.x << "," << c.forward.z;
}

TEST(FlatBufferExtensions, AValueOutsideTheEnumerationsIsNotImplemented) {
    // The casts make values that no enumerator has, such as a newer server could send. The
    // conversions must throw on them and not fall through to some default direction.
    const auto bad = static_cast<Dir>(4);
    EXPECT_THROW(X::Mirrored(bad), base::NotImplementedException);
    EXPECT_THROW(X::ToCenteredYRotation(static_cast<Dir>(-1), 0), base::NotImplementedException);
    EXPECT_THROW(X::ToRotation(bad), base::NotImplementedException);
    EXPECT_THROW(X::ToDirection(static_cast<CharacterSide>(2)), base::NotImplementedException);
}

TEST(FlatBufferExtensions, WireValuesBecomeEngineValuesAndBack) {
    flatbuffers::FlatBufferBuilder colorBuilder;
    // Wire colours are bytes from 0 to 255 and engine colours are floats from 0 to 1. Each channel
    // is divided by 255, so 128 becomes about 0.502 and 255 becomes exactly 1.
    const auto* color = Finished(colorBuilder, fbs::misc::CreateColor(colorBuilder, 255, 0, 128, 255));
    EXPECT_EQ(X::ToEngine(*color), engine::Color(1.0f, 0.0f, 128 / 255.0f, 1.0f));

    // A rectangle goes out with its origin written first, and reads back.
    flatbuffers::FlatBufferBuilder rectBuilder;
    const auto* rect = Finished(rectBuilder, X::ToRectOffset(engine::Rect(1, 2, 30, 40), rectBuilder));
    EXPECT_EQ(X::ToEngine(*rect), engine::Rect(1, 2, 30, 40));
    // The pointer overload must agree with the reference overload when the table is present. The
    // null cases are at the end of this test.
    EXPECT_EQ(X::ToEngine(rect), engine::Rect(1, 2, 30, 40));
    // Reading the values back cannot show the order in which the parts were written, so the
    // addresses are compared to fix the byte layout as well.
    EXPECT_GT(reinterpret_cast<const uint8_t*>(rect->origin()), reinterpret_cast<const uint8_t*>(rect->size()))
        << "the builder writes backwards, so the origin created first lies after the size";
    flatbuffers::FlatBufferBuilder intRectBuilder;
    // An integer rectangle goes out as the same wire table as a float one, so it reads back as
    // engine::Rect. The negative origin checks that the sign is kept.
    const auto* intRect = Finished(intRectBuilder, X::ToRectOffset(engine::RectInt(-3, 4, 5, 6), intRectBuilder));
    EXPECT_EQ(X::ToEngine(*intRect), engine::Rect(-3, 4, 5, 6));

    flatbuffers::FlatBufferBuilder vecBuilder;
    const auto* vec = Finished(vecBuilder, X::ToVec3(engine::Vector3Int(7, -8, 9), vecBuilder));
    EXPECT_EQ(X::ToEngine(*vec), engine::Vector3(7, -8, 9));
    flatbuffers::FlatBufferBuilder vec2Builder;
    const auto* vec2 = Finished(vec2Builder, fbs::geometry::CreateVec2(vec2Builder, 0.5f, -2));
    EXPECT_EQ(X::ToEngine(*vec2), engine::Vector2(0.5f, -2));

    // An absent table field reads as a null pointer in FlatBuffers, and these conversions turn it
    // into a default value. The variables are typed because a bare nullptr would not tell the
    // overloads apart.
    const fbs::geometry::Rect* noRect = nullptr;
    const fbs::geometry::Vec3* noVec3 = nullptr;
    const fbs::geometry::Vec2* noVec2 = nullptr;
    EXPECT_EQ(X::ToEngine(noRect), engine::Rect());
    EXPECT_EQ(X::ToEngine(noVec3), engine::Vector3::Zero());
    EXPECT_EQ(X::ToEngine(noVec2), engine::Vector2());
}

TEST(FlatBufferExtensions, StringsAreWrittenInArrayOrder) {
    flatbuffers::FlatBufferBuilder fbb;
    const std::vector<std::string> names = {"b", "a", "c"};
    const auto* vector = Finished(fbb, X::ToOffsets(names, fbb));
    // The loop below indexes the vector up to 2, so a wrong size must end the test here.
    ASSERT_EQ(vector->size(), 3u);
    for (flatbuffers::uoffset_t i = 0; i < 3; ++i)
        EXPECT_EQ(vector->Get(i)->str(), names[i]);
    EXPECT_LT(reinterpret_cast<const uint8_t*>(vector->Get(2)), reinterpret_cast<const uint8_t*>(vector->Get(0)))
        << "created in order, so the last lies first in the buffer";
}

TEST(FlatBufferExtensions, SocialLinksHaveTheirNamesIconsAndRoutes) {
    LinkConfiguration hosts;
    hosts.InstagramHost = "insta.test";
    hosts.SnapchatHost = "snap.test";
    hosts.TikTokHost = "tok.test";
    hosts.TwitterHost = "tw.test";
    // The configuration is shared by the whole process and RouteCommand reads its hosts from
    // there, so it has to be set before the loop.
    LinkConfiguration::SetCurrent(hosts);
    // The irregular rows matter most. Snapchat adds "/add" to its host, TikTok puts "@" before the
    // name, and Twitter is displayed as "X" while its icons keep the old name. Discord has a name
    // and icons but no route. The unknown value 5 gives empty strings and no route, where an
    // unknown direction throws.
    const struct {
        Link type;
        const char* name;
        const char* icon;
        const char* tiny;
        const char* root;  // null: no route
        const char* path;
    } rows[] = {
        {Link::Instagram, "Instagram", "icon-instagram-small", "icon-instagram-tiny", "insta.test", "bea"},
        {Link::Snapchat, "Snapchat", "icon-snapchat-small", "icon-snapchat-tiny", "snap.test/add", "bea"},
        {Link::TikTok, "TikTok", "icon-tiktok-small", "icon-tiktok-tiny", "tok.test", "@bea"},
        {Link::Twitter, "X", "icon-twitter-small", "icon-twitter-tiny", "tw.test", "bea"},
        {Link::Discord, "Discord", "icon-discord-small", "icon-discord-tiny", nullptr, nullptr},
        {static_cast<Link>(5), "", "", "", nullptr, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.type));
        EXPECT_EQ(X::DisplayName(r.type), r.name);
        EXPECT_EQ(X::IconClass(r.type), r.icon);
        EXPECT_EQ(X::TinyIconClass(r.type), r.tiny);
        const auto route = X::RouteCommand(r.type, "bea");
        // Without a route there is nothing to read fields from, so the row ends here.
        if (!r.root) {
            EXPECT_EQ(route, nullptr);
            continue;
        }
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(route->Root, r.root);
        EXPECT_EQ(route->Path, r.path);
        EXPECT_FALSE(route->RequiresLogin);
        EXPECT_FALSE(route->ForceExternalBrowser);
    }
    // Puts the default hosts back, so that later tests in this process do not see the ones set
    // above.
    LinkConfiguration::SetCurrent({});
    EXPECT_EQ(X::RouteCommand(Link::Twitter, "bea")->Root, LinkConfiguration().TwitterHost)
        << "the placeholder host stands until a deployment sets one";
}

}  // namespace
}  // namespace ql
