// The small shared helpers: login kinds, post and reaction kinds, display
// names, the shuffle, the stored date and the platform flags.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/localization/BuiltInLocalization.h"
#include "app/utils/AnyLoginTypeExtensions.h"
#include "app/utils/InstalledApps.h"
#include "app/utils/JsonDateTime.h"
#include "app/utils/ModelExtensions.h"
#include "app/utils/Platform.h"
#include "app/utils/RandomExtensions.h"
#include "base/Exceptions.h"
#include "protocol/Models_generated.h"
#include "protocol/Room_generated.h"
#include "tests/app/LocalizationFixture.h"

namespace ql {
namespace {

using http_login = fbs::networking::http::AnyLoginType;
using Reg = fbs::user::AnyRegistrationType;
using RegType = fbs::user::RegistrationType;

// One table drives four mappings, so a new login kind needs just one row here. The rows cover the
// values 0 to 7, and the range test below starts at 8.
TEST(AnyLoginTypeExtensions, MapsEveryLoginKind) {
    struct Case {
        http_login type;
        const char* serviceClass;
        // Empty for the logins that have no registration counterpart, which are NONE, password and
        // device id. The mapping then returns an empty optional and does not raise.
        std::optional<Reg> registration;
        std::optional<RegType> removal;
        LoginMethod method;
    };
    const Case cases[] = {
        {http_login::NONE, "", std::nullopt, std::nullopt, LoginMethod::Password},
        {http_login::LoginPassword, "", std::nullopt, std::nullopt, LoginMethod::Password},
        {http_login::LoginDeviceId, "", std::nullopt, std::nullopt, LoginMethod::DeviceId},
        {http_login::LoginFacebook, "facebook", Reg::RegistrationFacebook, RegType::Facebook,
         LoginMethod::Facebook},
        {http_login::LoginSnapchat, "snapchat", Reg::RegistrationSnapchat, RegType::Snapchat,
         LoginMethod::Snapchat},
        {http_login::LoginApple, "apple", Reg::RegistrationApple, RegType::Apple, LoginMethod::Apple},
        {http_login::LoginGoogle, "google", Reg::RegistrationGoogle, RegType::Google, LoginMethod::Google},
        {http_login::LoginPhoneNumber, "phone", Reg::RegistrationPhoneNumber, RegType::PhoneNumber,
         LoginMethod::PhoneNumber},
    };
    // The rows share the same assertion lines, so the trace adds the numeric login kind to a
    // failure message; without it the failing row could not be told.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // STREQ compares the characters and tells an empty string from a null pointer, so kinds
        // without a service class must still return "".
        EXPECT_STREQ(AnyLoginTypeExtensions::ServiceClass(c.type), c.serviceClass);
        EXPECT_EQ(AnyLoginTypeExtensions::ToAnyRegistrationType(c.type), c.registration);
        EXPECT_EQ(AnyLoginTypeExtensions::ToRegistrationType(c.type), c.removal);
        EXPECT_EQ(AnyLoginTypeExtensions::AnalyticsLoginMethod(c.type), c.method);
    }
}

// The localized names, read in English from the client's own tables.
class SharedUtilsTexts : public test::LocalizationTest {
protected:
    // Runs before each test of the fixture, because the name lookups below read from the loaded
    // manager. The language is fixed to "en" since the tests compare literal English words.
    void SetUp() override { LoadManager(BuiltInLocalization::CreateDatabase(), "en"); }
};

TEST_F(SharedUtilsTexts, ServicesAreNamedByBrandOrInTheUsersLanguage) {
    EXPECT_EQ(AnyLoginTypeExtensions::ServiceName(http_login::LoginApple), "Apple");
    EXPECT_EQ(AnyLoginTypeExtensions::ServiceName(http_login::LoginSnapchat), "Snapchat");
    // A device login has no service to name, so the result is an empty string and not an
    // exception.
    EXPECT_EQ(AnyLoginTypeExtensions::ServiceName(http_login::LoginDeviceId), "");
    EXPECT_EQ(AnyLoginTypeExtensions::ServiceName(http_login::LoginPhoneNumber), "Phone number");
}

TEST(AnyLoginTypeExtensions, AKindPastTheUnionIsOutOfRange) {
    // 8 is the first value after the phone login and 255 the largest the one-byte union type can
    // hold. Both pass the cast unchanged, so the mapping itself has to reject them.
    for (const int value : {8, 255}) {
        try {
            AnyLoginTypeExtensions::AnalyticsLoginMethod(static_cast<http_login>(value));
            // Reached only when the call returns normally. Without it a mapping that stopped
            // raising would pass unnoticed, since the check in the handler would never run.
            ADD_FAILURE() << value << " was mapped";
        } catch (const base::ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), "type");
        }
    }
}

TEST(PostTypeExtensions, TellsUserAndMediaPosts) {
    using P = fbs::feed::PostType;
    struct Case {
        P type;
        bool user;
        bool media;
    };
    // Text is the row that keeps the two predicates apart: written by a user, yet without media.
    // Ads and follow recommendations are neither.
    const Case cases[] = {{P::Text, true, false},      {P::Photo, true, true},
                          {P::Video, true, true},      {P::InApp, true, true},
                          {P::MarketAd, false, false}, {P::FollowRecommendation, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        EXPECT_EQ(PostTypeExtensions::IsUserType(c.type), c.user);
        EXPECT_EQ(PostTypeExtensions::IsMediaType(c.type), c.media);
    }
}

TEST(ReactionTypeExtensions, OnlyTheFiveGesturesHaveAnimations) {
    using R = fbs::networking::socket::room::ReactionType;
    EXPECT_STREQ(ReactionTypeExtensions::ToAnimationName(R::Clap), "reaction-clap");
    EXPECT_STREQ(ReactionTypeExtensions::ToAnimationName(R::Heart), "reaction-heart");
    EXPECT_STREQ(ReactionTypeExtensions::ToAnimationName(R::Thumbs), "reaction-thumbs");
    EXPECT_STREQ(ReactionTypeExtensions::ToAnimationName(R::Wave), "reaction-wave");
    EXPECT_STREQ(ReactionTypeExtensions::ToAnimationName(R::Wink), "reaction-wink");
    // Kinds without an animation give a null pointer, not "", so a caller has to test the pointer
    // before using it as text.
    EXPECT_EQ(ReactionTypeExtensions::ToAnimationName(R::Tip), nullptr);
    EXPECT_EQ(ReactionTypeExtensions::ToAnimationName(R::Custom), nullptr);
}

TEST_F(SharedUtilsTexts, UnknownValuesFallBackOrRaise) {
    using C = fbs::room::directory::DirectoryRoomCategory;
    EXPECT_EQ(DirectoryExtensions::DisplayName(C::Chat), "Chat");
    // Only the difference is checked: Trade must have a name of its own and not share the one for
    // Other.
    EXPECT_NE(DirectoryExtensions::DisplayName(C::Trade), DirectoryExtensions::DisplayName(C::Other));
    try {
        // A category outside the enum raises, while an unknown access policy further down gets a
        // fallback text. The two helpers differ on purpose in this test, so a change to one should
        // not be copied to the other.
        DirectoryExtensions::DisplayName(static_cast<C>(4));
        ADD_FAILURE() << "category 4 was named";
    } catch (const base::ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "category");
    }
    using A = fbs::room::AccessPolicy;
    EXPECT_EQ(ModelExtensions::ToDisplayName(A::InviteOnly), "Invitation only");
    // This policy is a real enum value but shares its text with the out-of-range 200 on the next
    // line.
    EXPECT_EQ(ModelExtensions::ToDisplayName(A::MinumumLevel), "Not available");
    EXPECT_EQ(ModelExtensions::ToDisplayName(static_cast<A>(200)), "Not available");
    EXPECT_EQ(ModelExtensions::ToDisplayName(true), "Yes");
    EXPECT_EQ(ModelExtensions::ToDisplayName(false), "No");
}

// Hands out the draws a test chose and records each bound it was asked for.
struct ScriptedDraws {
    std::deque<int> draws;
    std::vector<int> bounds;
    int Next(int maxExclusive) {
        bounds.push_back(maxExclusive);
        // The script must hold a draw for each call, because front() on an empty deque is
        // undefined. A shuffle of n items asks n - 1 times, so four items need three draws.
        const int k = draws.front();
        draws.pop_front();
        return k;
    }
};

TEST(RandomExtensions, ShufflesFromTheEndWithTheDrawsGiven) {
    struct Case {
        std::vector<int> items;
        std::deque<int> draws;
        std::vector<int> expected;
        std::vector<int> bounds;
    };
    // Each step draws k below the number of items still open, swaps item k with the last open one
    // and closes that place. For {1, 2, 3, 4} with draws 1, 0, 1: bound 4 swaps places 3 and 1 to
    // give {1, 4, 3, 2}, bound 3 swaps 2 and 0 to give {3, 4, 1, 2}, and bound 2 swaps place 1
    // with itself. Lists of one or no items must not draw at all, hence their empty bounds.
    const Case cases[] = {
        {{1, 2}, {0}, {2, 1}, {2}},
        {{1, 2}, {1}, {1, 2}, {2}},
        {{1, 2, 3}, {0, 0}, {2, 3, 1}, {3, 2}},
        {{1, 2, 3, 4}, {3, 2, 1}, {1, 2, 3, 4}, {4, 3, 2}},
        {{1, 2, 3, 4}, {1, 0, 1}, {3, 4, 1, 2}, {4, 3, 2}},
        {{7}, {}, {7}, {}},
        {{}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        // Next consumes the script, so each row works on copies and the table stays constant.
        ScriptedDraws generator{c.draws, {}};
        auto items = c.items;
        // The span is a view of the local copy, so the shuffle shows up in items without a return
        // value.
        RandomExtensions::Shuffle(generator, std::span<int>(items));
        EXPECT_EQ(items, c.expected);
        // Checking the bounds too catches a shuffle that ends in the right order but draws from
        // the wrong range, which would skew real results.
        EXPECT_EQ(generator.bounds, c.bounds);
    }
    std::array<int, 2> pair{5, 6};
    ScriptedDraws swapFirst{{0}, {}};
    RandomExtensions::Shuffle(swapFirst, std::span<int>(pair));
    EXPECT_EQ(pair, (std::array<int, 2>{6, 5})) << "arrays shuffle like lists";
}

TEST(RandomExtensions, DrawsStayInsideTheirRanges) {
    RandomSource random(7);
    // An empty list yields the element type's default value, here 0, and does not raise.
    EXPECT_EQ(RandomExtensions::GetRandomElement<int>({}, random), 0);
    const std::vector<std::string> one{"only"};
    EXPECT_EQ(RandomExtensions::GetRandomElement<std::string>(one, random), "only");
    // With equal ends the result must be exact, so no rounding tolerance is given.
    EXPECT_EQ(RandomExtensions::GetRandomValueFromRange({2.5f, 2.5f}, random), 2.5f);
    for (int i = 0; i < 200; ++i) {
        // The ends are passed in reverse, larger first, and the value must still fall between -1
        // and 3.
        const float value = RandomExtensions::GetRandomValueFromRange({3.0f, -1.0f}, random);
        EXPECT_GE(value, -1.0f);
        EXPECT_LE(value, 3.0f);
        // The corners are mixed as well: x runs from 1 down to -1, y from -2 up to 2, and z has no
        // extent, so it must come out as exactly 5.
        const auto p = RandomExtensions::GetRandomPositionInBox({1, -2, 5}, {-1, 2, 5}, random);
        EXPECT_GE(p.x, -1.0f);
        EXPECT_LE(p.x, 1.0f);
        EXPECT_GE(p.y, -2.0f);
        EXPECT_LE(p.y, 2.0f);
        EXPECT_EQ(p.z, 5.0f);
    }
    // Missing corners give the origin.
    const auto none = RandomExtensions::GetRandomPositionInBox(nullptr, nullptr, random);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.z, 0.0f);
}

TEST(JsonDateTime, CountsFileTimeFrom1601InUtc) {
    using base::DateTime;
    using base::DateTimeKind;
    // The start of the file time count, so it must map to exactly zero.
    EXPECT_EQ(JsonDateTime::From(DateTime(1601, 1, 1, 0, 0, 0, DateTimeKind::Utc)).fileTime, 0);
    const DateTime utc(2024, 3, 1, 12, 30, 0, DateTimeKind::Utc);
    // 2024-03-01 12:30 UTC as a file time.
    constexpr int64_t expected = 133537698000000000;
    EXPECT_EQ(JsonDateTime::From(utc).fileTime, expected);
    // Same ticks with only the kind changed, so a difference here could come only from how the
    // kind is read.
    EXPECT_EQ(JsonDateTime::From(DateTime(utc.Ticks(), DateTimeKind::Unspecified)).fileTime, expected)
        << "an unspecified time is taken as UTC";
    EXPECT_EQ(JsonDateTime::From(utc.ToLocalTime()).fileTime, expected) << "a local time is converted";

    const auto back = JsonDateTime{expected}.ToDateTime();
    // The way back yields local time, so the ticks are compared after converting to UTC; comparing
    // them directly would depend on the time zone of the machine.
    EXPECT_EQ(back.Kind(), DateTimeKind::Local);
    EXPECT_EQ(back.ToUniversalTime().Ticks(), utc.Ticks());

    const nlohmann::json json = JsonDateTime{expected};
    // The number is above 2^53, so it has to stay a 64-bit integer; passing it through a double
    // could lose its last digits.
    EXPECT_EQ(json.dump(), "{\"fileTime\":133537698000000000}");
    EXPECT_EQ(json.get<JsonDateTime>(), JsonDateTime{expected});
    // The text is valid JSON, so the exception comes from the conversion, which requires the
    // fileTime key and does not default to 0.
    EXPECT_THROW(nlohmann::json::parse(R"({"time":1})").get<JsonDateTime>(), nlohmann::json::exception);
}

TEST(Platform, ThisBuildIsLinux) {
    // Platforms are compared by address: Current() must return the shared object itself, not an
    // equal copy.
    EXPECT_EQ(&Platform::Current(), &Platform::Linux);
    struct Case {
        const Platform* platform;
        bool keyboards, push, promo;
    };
    // Keyboards and push go together on the two mobile platforms, while promo codes are hidden on
    // iOS alone.
    const Case cases[] = {{&Platform::iOS, true, true, false},
                          {&Platform::Android, true, true, true},
                          {&Platform::MacOS, false, false, true},
                          {&Platform::Windows, false, false, true},
                          {&Platform::Linux, false, false, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.platform->SupportsSoftwareKeyboards(), c.keyboards);
        EXPECT_EQ(c.platform->SupportsPushNotifications(), c.push);
        EXPECT_EQ(c.platform->ShowPromoCodes(), c.promo);
    }
}

TEST(InstalledApps, NamesEveryFlagInOrder) {
    InstalledApps apps;
    // Two flags apart from each other are set, so a value printed under the wrong name shows up.
    // The others rely on being false by default.
    apps.Facebook = true;
    apps.X = true;
    EXPECT_EQ(apps.ToString(),
              "InstalledApps: Discord=(False), Facebook=(True), Instagram=(False), Snapchat=(False), "
              "Tiktok=(False), Roblox=(False), WhatsApp=(False), X=(True)");
}

}  // namespace
}  // namespace ql
