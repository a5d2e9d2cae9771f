/*
 * Pins down how JSON values become scalars, enumerations, vectors, colours, curves and gradients,
 * and how some of them are written back. The readers are mostly lenient: an unsuitable value gives
 * the caller's default or an absent result, and a number outside the target's range adds a warning
 * to the log. The exceptions to that leniency are tested as well, such as a null object for
 * GetValue or a wrong element inside a curve. Many tests are tables of JSON text and expected
 * result, with defaults chosen so that they cannot be mistaken for a value read.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/Exceptions.h"
#include "core/Log.h"
#include "core/extensions/JsonExtensions.h"
#include "core/extensions/JsonWriter.h"

namespace ql {
namespace {

using J = JsonExtensions;
using Json = JsonExtensions::Json;
using engine::Color;
using engine::Vector3;

Json Parse(const char* text) {
    return Json::parse(text);
}

TEST(JsonScalars, NumbersConvertLeniently) {
    struct Case {
        const char* json;
        float expected;
    };
    // Text is read as a number with spaces around it allowed, and true counts as 1. Anything else
    // gives the default of -1, including "1,5", as a comma is no decimal point.
    for (const Case& c : {Case{"1.5", 1.5f}, Case{"\"2.25\"", 2.25f}, Case{"\" 3 \"", 3.0f},
                          Case{"true", 1.0f}, Case{"\"abc\"", -1.0f}, Case{"null", -1.0f}, Case{"[1]", -1.0f},
                          Case{"{}", -1.0f}, Case{"\"1,5\"", -1.0f}}) {
        Json v = Parse(c.json);
        EXPECT_FLOAT_EQ(J::GetFloat(&v, -1), c.expected) << c.json;
    }
    EXPECT_FLOAT_EQ(J::GetFloat(nullptr, 7), 7) << "a missing token is an error";

    // The value of "big" is 2^32, one more than a uint32 can hold. A fraction is treated by its
    // form: the number 2.5 is rounded, while the text "1.5" is not accepted for an integer.
    Json obj = Parse(R"({"n": 12, "neg": -1, "s": "40", "f": "1.5", "big": 4294967296, "r": 2.5})");
    EXPECT_EQ(J::GetUInt32(&obj, "n"), 12u);
    EXPECT_EQ(J::GetUInt32(&obj, "neg", 9), 9u);
    EXPECT_EQ(J::GetUInt32(&obj, "s"), 40u);
    EXPECT_EQ(J::GetUInt32(&obj, "f", 9), 9u);
    EXPECT_EQ(J::GetUInt32(&obj, "big", 9), 9u);
    EXPECT_EQ(J::GetUInt32(&obj, "r"), 2u) << "half to even";
    EXPECT_EQ(J::GetUInt32(&obj, "absent", 5), 5u);
}

// Counts the warnings logged while it lives.
class WarningCounter {
public:
    // The handler captures this, so the destructor must remove it; otherwise the log would go on
    // calling into an object that is gone. It is a member so that the same object serves to add
    // and to remove it.
    WarningCounter() { Log::LogAdded.Add(_handler); }
    ~WarningCounter() { Log::LogAdded.Remove(_handler); }
    int count = 0;

private:
    Log::LogAddedHandler _handler{[this](LogLevel level, const std::string& text) {
        // Other warnings do not count, only those whose text names JsonExtensions.
        if (level == LogLevel::Warning && text.find("JsonExtensions") != std::string::npos)
            ++count;
    }};
};

TEST(JsonScalars, IntegersOutsideTheirRangeGiveTheDefaultAndALogLine) {
    // 9223372036854775808.0 is 2^63: the largest int64 rounds up to it as a
    // double, so a bound taken from the type's maximum lets it through.
    struct Case {
        const char* json;
        bool logged;
    };
    // Values out of range are logged whether written as a fraction, an exponent, a text or a plain
    // integer. Text that is no finite number gives the default silently.
    for (const Case& c :
         {Case{"9223372036854775808.0", true}, Case{"9.3e18", true}, Case{"-9.3e18", true},
          Case{"1e308", true}, Case{"\"9223372036854775808\"", true}, Case{"9223372036854775808", true},
          Case{"\"NaN\"", false}, Case{"\"abc\"", false}}) {
        Json v = Parse(c.json);
        WarningCounter warnings;
        // The default of -7 is neither zero nor an end of the range, so a wrapped or clamped
        // result would be noticed.
        EXPECT_EQ(J::GetValue<int64_t>(&v, int64_t{-7}), -7) << c.json;
        EXPECT_EQ(warnings.count, c.logged ? 1 : 0) << c.json;
    }
    // One past each end of int32, which runs from -2147483648 to 2147483647.
    for (const char* json : {"2147483648.0", "-2147483649.0"}) {
        Json v = Parse(json);
        WarningCounter warnings;
        EXPECT_EQ(J::GetValue<int32_t>(&v, -7), -7) << json;
        EXPECT_EQ(warnings.count, 1) << json;
    }
    {
        Json v = Parse("4294967296.0");
        WarningCounter warnings;
        EXPECT_EQ(J::GetUInt32(&v, 9), 9u);
        EXPECT_EQ(warnings.count, 1);
    }

    // The ends of the range themselves still read, without a line.
    Json edges = Parse(R"({"low": -9223372036854775808.0, "high": 9223372036854774784.0,
                           "i32": 2147483647.0, "u32": 4294967295.0})");
    WarningCounter warnings;
    // The minimum, -2^63, is exact as a double, so the lower bound has to be inclusive.
    EXPECT_EQ(J::GetValue<int64_t>(&edges, "low", int64_t{0}), std::numeric_limits<int64_t>::min());
    // This is 2^63 - 1024, the largest double below 2^63, and so the highest value a fraction can
    // give an int64.
    EXPECT_EQ(J::GetValue<int64_t>(&edges, "high", int64_t{0}), int64_t{9223372036854774784});
    EXPECT_EQ(J::GetValue<int32_t>(&edges, "i32", 0), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(J::GetUInt32(&edges, "u32"), std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(warnings.count, 0);
}

TEST(JsonScalars, BoolAbsentIsFalseEvenWithDefaultTrue) {
    Json obj = Parse(R"({"t": true, "s": "False", "yes": "yes", "n": 0})");
    // The default does not serve for an absent property, only for one that is present but
    // unreadable, as "yes" shows below.
    EXPECT_FALSE(J::GetBool(&obj, "absent", true));
    EXPECT_TRUE(J::GetBool(&obj, "t"));
    // Text is matched without regard to case, so "False" is read and wins over the default.
    EXPECT_FALSE(J::GetBool(&obj, "s", true));
    EXPECT_TRUE(J::GetBool(&obj, "yes", true));
    EXPECT_FALSE(J::GetBool(&obj, "yes", false));
    EXPECT_FALSE(J::GetBool(&obj, "n", true));
}

TEST(JsonScalars, PathsStringsAndValues) {
    Json null = nullptr;
    // A JSON null gives the default, just as an absent property does.
    EXPECT_EQ(J::GetPath(&null, "def"), "def");
    Json obj = Parse(R"({"p": "a/b/c", "num": 5, "o": {}, "a": [], "z": null})");
    EXPECT_EQ(J::GetPath(&obj, "p", ""), "a/b/c");
    EXPECT_EQ(J::GetPath(&obj, "absent", "x"), "x");

    std::optional<std::string> text;
    EXPECT_TRUE(J::TryGetString(&obj, "num", text));
    // A number is accepted and handed over as its text.
    EXPECT_EQ(text, "5");
    for (const char* name : {"o", "a", "z", "absent"}) {
        EXPECT_FALSE(J::TryGetString(&obj, name, text)) << name;
        // Failure also clears the output. It still holds "5" when the loop starts, so a value left
        // over would be caught.
        EXPECT_EQ(text, std::nullopt);
    }
    EXPECT_FALSE(J::TryGetString(nullptr, "p", text));

    EXPECT_EQ(J::GetValue<int32_t>(&obj, "num", 0), 5);
    EXPECT_EQ(J::GetValue<std::string>(&obj, "p", ""), "a/b/c");
    EXPECT_EQ(J::GetValue<int32_t>(&obj, "p", -3), -3);
    // Unlike TryGetString, which returns false for a null object, GetValue throws. The exception
    // is caught by hand because its message and parameter name are checked too.
    try {
        J::GetValue<int32_t>(nullptr, "num", 0);
        ADD_FAILURE() << "a null object was read";
    } catch (const base::ArgumentNullException& e) {
        EXPECT_STREQ(e.what(), "Value cannot be null. (Parameter 'obj')");
        EXPECT_EQ(e.ParamName(), "obj");
    }
}

// The values 2 and 3 are left free, so a number that belongs to no member can be tried.
enum class Kind { Zero = 0, Chair = 1, Table = 4 };
constexpr std::array<std::pair<std::string_view, Kind>, 3> kKinds{
    {{"Zero", Kind::Zero}, {"Chair", Kind::Chair}, {"Table", Kind::Table}}};

TEST(JsonScalars, Enumerations) {
    Json obj = Parse(R"({"a": "Table", "b": "table", "c": "4", "d": 1})");
    Kind kind{};
    EXPECT_TRUE(J::TryGetEnum<Kind>(&obj, "a", kKinds, kind));
    EXPECT_EQ(kind, Kind::Table);
    EXPECT_FALSE(J::TryGetEnum<Kind>(&obj, "b", kKinds, kind)) << "case-sensitive";
    // A failed lookup resets the output to zero; it held Table from the lookup before.
    EXPECT_EQ(kind, Kind::Zero);
    // A number given as text is accepted if it is a member's value.
    EXPECT_TRUE(J::TryGetEnum<Kind>(&obj, "c", kKinds, kind));
    EXPECT_EQ(kind, Kind::Table);
    // The default differs from the stored value, so getting Chair proves that the property was
    // read.
    EXPECT_EQ(J::GetEnumValue<Kind>(&obj, "d", kKinds, Kind::Table), Kind::Chair);
    EXPECT_EQ(J::GetEnumValue<Kind>(&obj, "missing", kKinds, Kind::Table), Kind::Table);
}

// Eight bits wide, so 257 = 256 + 1 would wrap to A and -56 = 200 - 256 to B. Both must be
// refused, which requires checking the number before it is narrowed.
enum class Small : uint8_t { A = 1, B = 200 };
constexpr std::array<std::pair<std::string_view, Small>, 2> kSmall{{{"A", Small::A}, {"B", Small::B}}};

TEST(JsonScalars, EnumerationNumbersMustNameAMember) {
    // Numbers no member has, and wide ones that narrow onto a member (2^32+1
    // to 1 in 32 bits), are refused like any unknown text.
    Json obj = Parse(R"({"gap": "2", "neg": "-1", "wide": "4294967297", "huge": "999999999999999999",
                         "four": 4, "zero": "0"})");
    struct Case {
        const char* property;
        bool found;
        Kind value;
    };
    for (const Case& c :
         {Case{"gap", false, Kind::Zero}, Case{"neg", false, Kind::Zero}, Case{"wide", false, Kind::Zero},
          Case{"huge", false, Kind::Zero}, Case{"four", true, Kind::Table}, Case{"zero", true, Kind::Zero}}) {
        // Starts at a member no row expects, so the reset to Zero on failure is visible. "zero"
        // also ends at Zero, and only the returned flag tells the two apart.
        Kind kind = Kind::Chair;
        EXPECT_EQ(J::TryGetEnum<Kind>(&obj, c.property, kKinds, kind), c.found) << c.property;
        EXPECT_EQ(kind, c.value) << c.property;
    }
    Json small = Parse(R"({"narrowed": "257", "b": "200", "neg": "-56"})");
    Small value{};
    EXPECT_FALSE(J::TryGetEnum<Small>(&small, "narrowed", kSmall, value)) << "257 narrows to A";
    EXPECT_FALSE(J::TryGetEnum<Small>(&small, "neg", kSmall, value)) << "-56 narrows to B";
    EXPECT_TRUE(J::TryGetEnum<Small>(&small, "b", kSmall, value));
    EXPECT_EQ(value, Small::B);
    EXPECT_EQ(J::GetEnumValue<Small>(&small, "narrowed", kSmall, Small::B), Small::B);
}

TEST(JsonScalars, ObjectIds) {
    Json id = "5f1a2b3c4d5e6f7081928374";
    ObjectId parsed;
    EXPECT_TRUE(J::TryGetObjectId(&id, parsed));
    EXPECT_EQ(parsed.ToString(), "5f1a2b3c4d5e6f7081928374");
    Json empty = "";
    EXPECT_FALSE(J::TryGetObjectId(&empty, parsed));
}

TEST(JsonValues, VectorsNeedTheExactLength) {
    const Vector3 def(9, 9, 9);
    struct Case {
        const char* json;
        Vector3 expected;
    };
    // A wrong length or type rejects the whole value, but an element that is not a number only
    // becomes 0 in its place, as in {0, 2, 3}.
    for (const Case& c : {Case{"[1, 2, 3]", {1, 2, 3}}, Case{"[1, 2]", def}, Case{"[1, 2, 3, 4]", def},
                          Case{"[\"x\", 2, 3]", {0, 2, 3}}, Case{"{}", def}, Case{"\"1,2,3\"", def}}) {
        Json v = Parse(c.json);
        EXPECT_EQ(J::GetVector3(&v, def), c.expected) << c.json;
    }
    Json four = Parse("[1, 2, 3, 4]"), three = Parse("[1, 2, 3]");
    EXPECT_EQ(J::GetVector4(&four), engine::Vector4(1, 2, 3, 4));
    EXPECT_EQ(J::GetVector4(&three), engine::Vector4());
    const engine::Quaternion q = J::GetQuaternion(&four);
    EXPECT_EQ((std::array{q.x, q.y, q.z, q.w}), (std::array{1.0f, 2.0f, 3.0f, 4.0f}));
    const engine::Quaternion identity = J::GetQuaternion(&three);
    // With the wrong length a quaternion falls back to the identity, whose w is 1, and not to all
    // zeros.
    EXPECT_EQ(identity.w, 1.0f);
    Json obj = Parse(R"({"pos": [4, 5, 6]})");
    EXPECT_EQ(J::GetVector3(&obj, "pos"), Vector3(4, 5, 6));
}

TEST(JsonValues, ColoursReadInEveryForm) {
    const Color red(1, 0, 0, 1);
    const Color def(0.5f, 0.5f, 0.5f, 0.5f);
    // Three, four, six or eight hex digits, with or without '#', in either case. Short forms
    // double each digit: "F00F" stands for FF0000FF, with the alpha last.
    for (const char* text : {"\"ff0000\"", "\"#FF0000\"", "\"#f00\"", "\"#FF0000FF\"", "\"F00F\""}) {
        Json v = Parse(text);
        EXPECT_EQ(J::GetColor(&v, def), red) << text;
    }
    // Five digits match no form, and a number with a fraction is not taken as a colour.
    for (const char* text : {"\"red\"", "\"#12345\"", "\"\"", "null", "[1]", "1.5"}) {
        Json v = Parse(text);
        EXPECT_EQ(J::GetColor(&v, def), def) << text;
    }
    Json number = 123456;
    // The decimal digits of the number are read as if they were hex: 123456 means "123456" and not
    // its hex value 1E240.
    EXPECT_EQ(J::GetColor(&number), Color(0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 1));
    Json half = "#FF000080";
    EXPECT_FLOAT_EQ(J::GetColor(&half).a, 128 / 255.0f);
    EXPECT_EQ(J::GetColor(nullptr), Color::White());
}

TEST(JsonValues, ColourWrittenWithoutAlphaRoundsHalfToEven) {
    const Json written = J::SerializeToJson(Color(1, 0.5f, 0, 0.25f));
    // Half of 255 is 127.5, which goes to the even 128, or 80 in hex. The alpha of 0.25 is not
    // written, so reading the text back gives an alpha of 1.
    EXPECT_EQ(written.get<std::string>(), "#FF8000");
    EXPECT_EQ(J::GetColor(&written), Color(1, 128 / 255.0f, 0, 1));
    // Channels are clamped to 0 and 1 first. 0.1 gives about 25.5, which becomes 26, or 1A.
    EXPECT_EQ(J::SerializeToJson(Color(-1, 2, 0.1f)).get<std::string>(), "#00FF1A");
    // NaN is taken as 0 and infinities as the ends of the range.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(J::SerializeToJson(Color(nan, inf, -inf, nan)).get<std::string>(), "#00FF00");
    // 3e38 is finite, but 255 times it no longer fits a float; the channel must still come out as
    // FF.
    EXPECT_EQ(J::SerializeToJson(Color(1e30f, -nan, 3e38f)).get<std::string>(), "#FF00FF");
}

TEST(JsonValues, CurvesRoundTripWithModeLost) {
    engine::AnimationCurve curve(
        {engine::Keyframe{0.5f, 2, 0.1f, 0.2f, 0.3f, 0.4f, engine::WeightedMode::Both},
         engine::Keyframe{1, -1, 0, 0, 0, 0, engine::WeightedMode::None}});
    const Json written = J::SerializeToJson(curve);
    // The floats are widened to double, so 0.1 appears as 0.10000000149011612. The names are not
    // in alphabetical order, so this text also relies on Json keeping the order of insertion.
    EXPECT_EQ(
        written[0].dump(),
        R"({"inTangent":0.10000000149011612,"outTangent":0.20000000298023224,"inWeight":0.30000001192092896,)"
        R"("outWeight":0.4000000059604645,"weightedMode":"Both","time":0.5,"value":2.0})");
    auto read = J::GetAnimationCurve(&written);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->length(), 2);
    engine::Keyframe expected = curve.keys()[0];
    // The mode is written, as "Both" above, but not read back, so the expected key has it reset.
    // The numbers survive exactly, since a float passes through a double without loss.
    expected.weightedMode = engine::WeightedMode::None;
    EXPECT_EQ(read->keys()[0], expected);
    EXPECT_EQ(read->keys()[1], curve.keys()[1]);

    Json notArray = Parse("{}");
    EXPECT_FALSE(J::GetAnimationCurve(&notArray));
    EXPECT_FALSE(J::GetAnimationCurve(nullptr));
    Json badElement = Parse(R"([{"time": 1}, 3])");
    // An array with a wrong element throws, while a value that is no array at all gives an absent
    // curve.
    EXPECT_THROW(J::GetAnimationCurve(&badElement), nlohmann::json::type_error);
}

TEST(JsonValues, Gradients) {
    Json empty = Parse("{}");
    auto plain = J::GetGradient(&empty);
    ASSERT_TRUE(plain);
    // Missing key lists do not make the gradient absent: it gets one white key and one opaque key,
    // both at time 0.
    EXPECT_EQ(plain->colorKeys(), (std::vector<engine::GradientColorKey>{{Color::White(), 0}}));
    EXPECT_EQ(plain->alphaKeys(), (std::vector<engine::GradientAlphaKey>{{1, 0}}));

    Json full = Parse(R"({"colorKeys": [{"color": "#00F", "time": 0.25}, {"time": 1}],
                          "alphaKeys": [{"alpha": 0.5, "time": "0.75"}, {}]})");
    // Missing fields have defaults of their own: white for a colour, 0 for a time and 0 for an
    // alpha. So {} in alphaKeys is a transparent key, while leaving out the whole list gives an
    // opaque one. The time may also be a text.
    auto gradient = J::GetGradient(&full);
    ASSERT_TRUE(gradient);
    EXPECT_EQ(gradient->colorKeys(),
              (std::vector<engine::GradientColorKey>{{Color(0, 0, 1, 1), 0.25f}, {Color::White(), 1}}));
    EXPECT_EQ(gradient->alphaKeys(), (std::vector<engine::GradientAlphaKey>{{0.5f, 0.75f}, {0, 0}}));
    Json array = Parse("[]");
    EXPECT_FALSE(J::GetGradient(&array));
}

TEST(JsonWriting, VectorsAndStreamingShortcuts) {
    EXPECT_EQ(J::SerializeToJson(Vector3(1, 2.5f, -3)).dump(), "[1.0,2.5,-3.0]");
    EXPECT_EQ(J::SerializeToJson(engine::Quaternion::Identity()).dump(), "[0.0,0.0,0.0,1.0]");

    JsonWriter writer;
    writer.WriteStartObject();
    // An empty or absent string writes nothing, not even its name, so neither property appears in
    // the result.
    J::WriteProperty(writer, "empty", std::string());
    J::WriteProperty(writer, "absent", std::nullopt);
    J::WriteProperty(writer, "name", std::string("a\"b"));
    // Writes the name and opens the array; the caller has to close it with WriteEndArray.
    J::WriterStartArrayProperty(writer, "list");
    writer.WriteValue(1.0);
    writer.WriteValue(true);
    writer.WriteEndArray();
    writer.WriteEndObject();
    EXPECT_EQ(writer.ToString(), R"({"name":"a\"b","list":[1.0,true]})");
}

}  // namespace
}  // namespace ql
