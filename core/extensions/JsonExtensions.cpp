/*
 * Turns JSON tokens into numbers, flags, text and engine value types, and writes some of those
 * types back as JSON trees or as streamed text. A named read first finds the member through
 * Property, which gives null for anything it cannot find. The token then goes to AsNumber,
 * AsInteger, AsBool or AsText; these answer nullopt when it does not convert, and the public
 * reader puts its default in that place. Vectors, colors, curves and gradients rest on the same
 * scalar steps. The streaming writer's calls share the text so far, a stack with one flag per open
 * container, and a mark that a name awaits its value.
 */
#include "core/extensions/JsonExtensions.h"

#include "base/Hex.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/Exceptions.h"
#include "core/Log.h"
#include "core/extensions/JsonWriter.h"

namespace ql {

using Json = JsonExtensions::Json;

namespace {

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// from_chars ignores the locale, so the decimal mark is a point everywhere, but it refuses a
// leading plus, which is why one is dropped first. " +1.5 " gives 1.5.
std::optional<double> ParseNumber(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: the error covers text with no number or one too large for a double,
    // and the end pointer catches a number followed by something else, such as "1.5x".
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The token as a number, by the conversion rules of the readers.
std::optional<double> AsNumber(const Json* value) {
    if (!value)
        return std::nullopt;
    if (value->is_number())
        return value->get<double>();
    if (value->is_boolean())
        return value->get<bool>() ? 1.0 : 0.0;
    if (value->is_string())
        return ParseNumber(value->get_ref<const std::string&>());
    // JSON null, objects and arrays end here.
    return std::nullopt;
}

// Logs and hands back nullopt, so a caller can return the call itself as its empty result. The
// type parameter serves only the message: a 4-byte type is reported as 32-bit.
template <class I>
std::nullopt_t OutOfRange() {
    // No value in the line: the token may come from anywhere.
    Log::Warning(std::string("JsonExtensions: a number outside the range of ") +
                 (std::is_signed_v<I> ? "a signed " : "an unsigned ") + std::to_string(sizeof(I) * 8) +
                 "-bit integer reads as the default");
    return std::nullopt;
}

// Integer tokens are compared as integers, because a detour through double would lose digits above
// 2^53. Strings must hold integer text. What remains goes through AsNumber, so true gives 1 and a
// fraction is rounded.
template <class I>
std::optional<I> AsInteger(const Json* value) {
    if (value && value->is_number_integer()) {
        // The JSON library keeps non-negative parsed integers as unsigned and negative ones as
        // signed. A value above the int64_t maximum fits only the unsigned form, so that form is
        // read first and on its own.
        if (value->is_number_unsigned()) {
            const auto u = value->get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<I>::max()))
                return OutOfRange<I>();
            return static_cast<I>(u);
        }
        const auto s = value->get<int64_t>();
        // For an unsigned target the minimum is 0, so every negative value stops here. The s > 0
        // test guards the cast beside it: -1 as uint64_t would be the largest value there is and
        // would be refused even for a signed target.
        if (s < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
            (s > 0 && static_cast<uint64_t>(s) > static_cast<uint64_t>(std::numeric_limits<I>::max())))
            return OutOfRange<I>();
        return static_cast<I>(s);
    }
    if (value && value->is_string()) {
        // Integer text only: "1.5" is not an integer.
        std::string_view text = Trim(value->get_ref<const std::string&>());
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        I parsed{};
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        // Tested before the range error, so that "99999999999x" is quietly not a number, while
        // "99999999999" read as 32 bits is logged. from_chars moves past all the digits even when
        // the value does not fit. A minus sign before an unsigned target stops the parse at the
        // first character and also ends here.
        if (text.empty() || end != text.data() + text.size())
            return std::nullopt;
        if (error == std::errc::result_out_of_range)
            return OutOfRange<I>();
        if (error != std::errc())
            return std::nullopt;
        return parsed;
    }
    auto number = AsNumber(value);
    if (!number)
        return std::nullopt;
    // Rounds in the current mode, by default to nearest with halves to even: 2.5 gives 2 and 3.5
    // gives 4.
    const double rounded = std::nearbyint(*number);
    // The type's maximum is 2^digits - 1, which a double cannot hold for 64
    // bits: it rounds up to 2^digits, itself out of range. Compare against
    // that power of two, which is exact, and keep the comparison false for NaN.
    const double limit = std::ldexp(1.0, std::numeric_limits<I>::digits);
    // With int32_t the limit is 2147483648: 2147483647.4 rounds down and passes, 2147483647.5
    // rounds up to the limit and is refused. NaN gives nullopt without a log line.
    if (!(rounded >= static_cast<double>(std::numeric_limits<I>::min()) && rounded < limit))
        return std::isnan(rounded) ? std::nullopt : OutOfRange<I>();
    return static_cast<I>(rounded);
}

// Any number other than 0 is true, but a string counts only as "true" or "false", in any case and
// with blanks around it. The number 1 therefore converts and the string "1" does not.
std::optional<bool> AsBool(const Json* value) {
    if (!value)
        return std::nullopt;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() != 0;
    if (value->is_string()) {
        std::string text(Trim(value->get_ref<const std::string&>()));
        // The parameter is unsigned char because tolower is undefined for negative values, which
        // bytes above 127 would be where char is signed.
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (text == "true")
            return true;
        if (text == "false")
            return false;
    }
    return std::nullopt;
}

// A string gives its bare content, since dump would add quotes and escapes. Numbers do use dump,
// so 5 gives "5" and 1.0 gives "1.0".
std::optional<std::string> AsText(const Json* token) {
    if (!token)
        return std::nullopt;
    if (token->is_string())
        return token->get<std::string>();
    if (token->is_boolean())
        return token->get<bool>() ? "true" : "false";
    if (token->is_number())
        return token->dump();
    return std::nullopt;
}

// Accepts null and non-object tokens, so lookups can be chained without checks. The result points
// into obj and holds only until obj changes, as adding a member may move the others. A member that
// is present with JSON null gives a real pointer, not nullptr.
const Json* Property(const Json* obj, std::string_view name) {
    if (!obj || !obj->is_object())
        return nullptr;
    auto it = obj->find(name);
    return it == obj->end() ? nullptr : &*it;
}


std::optional<engine::Color> ParseHtmlColor(const std::string& text) {
    if (text.empty() || text[0] != '#')
        return std::nullopt;
    const std::string_view digits = std::string_view(text).substr(1);
    const std::size_t n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8)
        return std::nullopt;
    // Alpha keeps its 255 when the text has only 3 or 6 digits.
    int channel[4] = {255, 255, 255, 255};
    const bool shortForm = n <= 4;
    // One channel per digit in the short forms, one per pair of digits in the long ones.
    const std::size_t count = shortForm ? n : n / 2;
    for (std::size_t i = 0; i < count; ++i) {
        if (shortForm) {
            const int d = base::HexDigitValue(digits[i]);
            if (d < 0)
                return std::nullopt;
            // Multiplying by 17 repeats the digit, as 17 is 16 + 1: F becomes 255 and 8 becomes
            // 136, so "#F80" equals "#FF8800".
            channel[i] = d * 17;
        } else {
            const int hi = base::HexDigitValue(digits[2 * i]), lo = base::HexDigitValue(digits[2 * i + 1]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            channel[i] = hi * 16 + lo;
        }
    }
    return engine::Color(channel[0] / 255.0f, channel[1] / 255.0f, channel[2] / 255.0f, channel[3] / 255.0f);
}

// NaN compares false with both ends, so the clamp would hand it on to the
// conversion (undefined): it is taken as 0. Infinities clamp to the ends.
int Channel(float v) {
    if (std::isnan(v))
        return 0;
    // Rounded before the clamp and cast after it, so the cast only sees 0 to 255. 0.5 becomes
    // 127.5 and rounds to 128.
    return static_cast<int>(std::clamp(std::nearbyint(v * 255.0f), 0.0f, 255.0f));
}

// Fails before touching out unless the value is an array of exactly N elements, so callers may
// read out only after true. An element that does not convert becomes 0 and does not fail the read:
// [1, "x", 3] gives 1, 0, 3.
template <std::size_t N>
bool ReadFloats(const Json* value, float (&out)[N]) {
    if (!value || !value->is_array() || value->size() != N)
        return false;
    for (std::size_t i = 0; i < N; ++i)
        out[i] = JsonExtensions::GetFloat(&(*value)[i], 0);
    return true;
}

const char* WeightedModeName(engine::WeightedMode mode) {
    switch (mode) {
        case engine::WeightedMode::In:
            return "In";
        case engine::WeightedMode::Out:
            return "Out";
        case engine::WeightedMode::Both:
            return "Both";
        default:
            return "None";
    }
}

}  // namespace

float JsonExtensions::GetFloat(const Json* value, float defaultValue) {
    auto number = AsNumber(value);
    return number ? static_cast<float>(*number) : defaultValue;
}

uint32_t JsonExtensions::GetUInt32(const Json* value, uint32_t defaultValue) {
    return AsInteger<uint32_t>(value).value_or(defaultValue);
}

uint32_t JsonExtensions::GetUInt32(const Json* obj, std::string_view name, uint32_t defaultValue) {
    const Json* property = Property(obj, name);
    return property ? GetUInt32(property, defaultValue) : defaultValue;
}

// Numbers and booleans count as text here too. Only text from the token has its slashes replaced;
// the default comes back as given.
std::string JsonExtensions::GetPath(const Json* value, const std::string& defaultPath) {
    auto text = AsText(value);
    if (!text)
        return defaultPath;
    // preferred_separator is a wide character on Windows, hence the cast. Where the separator is
    // already "/", the replacement changes nothing.
    const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    std::replace(text->begin(), text->end(), '/', separator);
    return *text;
}

std::string JsonExtensions::GetPath(const Json* obj, std::string_view name, const std::string& defaultPath) {
    const Json* property = Property(obj, name);
    return property ? GetPath(property, defaultPath) : defaultPath;
}

bool JsonExtensions::GetBool(const Json* obj, std::string_view name, bool defaultValue) {
    const Json* property = Property(obj, name);
    // GetValue<bool> with a name differs here: it gives the caller's default for an absent
    // property.
    if (!property)
        return false;
    return AsBool(property).value_or(defaultValue);
}

// Picks the converter at compile time. bool has its own branch ahead of the last one, which would
// treat it as an integer type and refuse a number such as 2 as out of range.
template <class T>
T JsonExtensions::GetValue(const Json* value, T defaultValue) {
    if constexpr (std::is_same_v<T, bool>) {
        return AsBool(value).value_or(defaultValue);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return AsText(value).value_or(std::move(defaultValue));
    } else if constexpr (std::is_floating_point_v<T>) {
        auto number = AsNumber(value);
        return number ? static_cast<T>(*number) : defaultValue;
    } else {
        return AsInteger<T>(value).value_or(defaultValue);
    }
}

template <class T>
T JsonExtensions::GetValue(const Json* obj, std::string_view name, T defaultValue) {
    // Only a null pointer throws. A token that is not an object passes, finds no property and
    // gives the default.
    if (!obj)
        throw base::ArgumentNullException(base::Parameter{"obj"});
    const Json* property = Property(obj, name);
    return property ? GetValue<T>(property, std::move(defaultValue)) : defaultValue;
}

#define QL_JSON_VALUE(T)                                    \
    template T JsonExtensions::GetValue<T>(const Json*, T); \
    template T JsonExtensions::GetValue<T>(const Json*, std::string_view, T);
// The template bodies are defined here and not in the header, so other sources can link only
// against the types listed. Supporting another type takes a line here.
QL_JSON_VALUE(float)
QL_JSON_VALUE(double)
QL_JSON_VALUE(int32_t)
QL_JSON_VALUE(int64_t)
QL_JSON_VALUE(uint32_t)
QL_JSON_VALUE(bool)
QL_JSON_VALUE(std::string)
#undef QL_JSON_VALUE

bool JsonExtensions::TryGetString(const Json* token, std::optional<std::string>& value) {
    // Assigned on failure as well, so a value left from an earlier call never survives.
    value = AsText(token);
    return value.has_value();
}

bool JsonExtensions::TryGetString(const Json* obj, std::string_view name, std::optional<std::string>& value) {
    return TryGetString(Property(obj, name), value);
}

std::optional<std::string> JsonExtensions::PropertyText(const Json* obj, std::string_view name) {
    return AsText(Property(obj, name));
}

ObjectId JsonExtensions::GetObjectId(const Json* token) {
    std::optional<std::string> text = AsText(token);
    return text ? ObjectId(std::optional<std::string_view>(*text)) : ObjectId(std::nullopt);
}

// False also when the text converts but yields the empty identifier. objectId is overwritten
// either way, unless the conversion throws.
bool JsonExtensions::TryGetObjectId(const Json* token, ObjectId& objectId) {
    objectId = GetObjectId(token);
    return objectId != ObjectId::Empty;
}

engine::Vector3 JsonExtensions::GetVector3(const Json* value, const engine::Vector3& defaultValue) {
    float v[3];
    return ReadFloats(value, v) ? engine::Vector3(v[0], v[1], v[2]) : defaultValue;
}

engine::Vector3 JsonExtensions::GetVector3(const Json* obj, std::string_view name,
                                           const engine::Vector3& defaultValue) {
    return GetVector3(Property(obj, name), defaultValue);
}

engine::Vector4 JsonExtensions::GetVector4(const Json* value, const engine::Vector4& defaultValue) {
    float v[4];
    return ReadFloats(value, v) ? engine::Vector4(v[0], v[1], v[2], v[3]) : defaultValue;
}

engine::Quaternion JsonExtensions::GetQuaternion(const Json* value, const engine::Quaternion& defaultValue) {
    float v[4];
    return ReadFloats(value, v) ? engine::Quaternion(v[0], v[1], v[2], v[3]) : defaultValue;
}

// The leading "#" is optional, and a number token works through its text: 123456 reads as
// "#123456". An empty string becomes a lone "#", which has no digits and gives the default.
engine::Color JsonExtensions::GetColor(const Json* value, const engine::Color& defaultValue) {
    std::optional<std::string> token;
    if (!TryGetString(value, token))
        return defaultValue;
    // Built by appending into a plain string: inserting at the front of the
    // optional's text trips false warnings in g++ 12's release builds.
    std::string text;
    text.reserve(token->size() + 1);
    if (token->empty() || token->front() != '#')
        text.push_back('#');
    text.append(*token);
    return ParseHtmlColor(text).value_or(defaultValue);
}

engine::Color JsonExtensions::GetColor(const Json* obj, std::string_view name,
                                       const engine::Color& defaultValue) {
    return GetColor(Property(obj, name), defaultValue);
}

// An empty array gives a curve built from no keys, not nullopt. Within an element, a missing or
// unconvertible field reads as 0.
std::optional<engine::AnimationCurve> JsonExtensions::GetAnimationCurve(const Json* token) {
    if (!token || !token->is_array())
        return std::nullopt;
    std::vector<engine::Keyframe> keys;
    keys.reserve(token->size());
    for (const Json& element : *token) {
        // A non-object element fails the read with the library's type error.
        if (!element.is_object())
            (void)element.at("time");
        engine::Keyframe key;
        key.inTangent = GetFloat(Property(&element, "inTangent"));
        key.outTangent = GetFloat(Property(&element, "outTangent"));
        key.inWeight = GetFloat(Property(&element, "inWeight"));
        key.outWeight = GetFloat(Property(&element, "outWeight"));
        key.time = GetFloat(Property(&element, "time"));
        key.value = GetFloat(Property(&element, "value"));
        keys.push_back(key);
    }
    return engine::AnimationCurve(std::move(keys));
}

std::optional<engine::Gradient> JsonExtensions::GetGradient(const Json* token) {
    if (!token || !token->is_object())
        return std::nullopt;
    std::vector<engine::GradientColorKey> colorKeys;
    std::vector<engine::GradientAlphaKey> alphaKeys;
    const Json* colors = Property(token, "colorKeys");
    if (colors && colors->is_array()) {
        for (const Json& key : *colors)
            colorKeys.push_back({GetColor(&key, "color"), GetFloat(Property(&key, "time"))});
    } else {
        // Stands in when the list is absent or not an array: one white key at time 0. An array
        // that is present but empty adds no key. The alpha list below follows the same rule, with
        // full opacity.
        colorKeys.push_back({engine::Color::White(), 0});
    }
    const Json* alphas = Property(token, "alphaKeys");
    if (alphas && alphas->is_array()) {
        for (const Json& key : *alphas)
            alphaKeys.push_back({GetFloat(Property(&key, "alpha")), GetFloat(Property(&key, "time"))});
    } else {
        alphaKeys.push_back({1, 0});
    }
    engine::Gradient gradient;
    gradient.SetKeys(std::move(colorKeys), std::move(alphaKeys));
    return gradient;
}

Json JsonExtensions::SerializeToJson(const engine::Vector3& v) {
    return Json::array({v.x, v.y, v.z});
}
Json JsonExtensions::SerializeToJson(const engine::Vector4& v) {
    return Json::array({v.x, v.y, v.z, v.w});
}
Json JsonExtensions::SerializeToJson(const engine::Quaternion& q) {
    return Json::array({q.x, q.y, q.z, q.w});
}

Json JsonExtensions::SerializeToJson(const engine::Color& color) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "#";
    for (int c : {Channel(color.r), Channel(color.g), Channel(color.b)}) {
        // High digit first, then the low one. The indexes stay within the table because Channel
        // returns 0 to 255: 128 gives "80".
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return Json(text);
}

Json JsonExtensions::SerializeToJson(const engine::AnimationCurve& curve) {
    Json keys = Json::array();
    for (const engine::Keyframe& key : curve.keys()) {
        Json k = Json::object();
        k["inTangent"] = key.inTangent;
        k["outTangent"] = key.outTangent;
        k["inWeight"] = key.inWeight;
        k["outWeight"] = key.outWeight;
        k["weightedMode"] = WeightedModeName(key.weightedMode);
        k["time"] = key.time;
        k["value"] = key.value;
        keys.push_back(std::move(k));
    }
    return keys;
}

void JsonExtensions::WriteProperty(JsonWriter& writer, const std::string& name,
                                   const std::optional<std::string>& value) {
    // Leaves before the name is written, as a name without a value would break the JSON.
    if (!value || value->empty())
        return;
    writer.WritePropertyName(name);
    writer.WriteValue(*value);
}

void JsonExtensions::WriterStartArrayProperty(JsonWriter& writer, const std::string& name) {
    writer.WritePropertyName(name);
    writer.WriteStartArray();
}

// Runs ahead of each name, value and opening bracket to place the comma. For {"a":1,"b":2} the
// name a finds the flag unset, writes no comma and sets it; the 1 only clears the mark left by its
// name; the name b finds the flag set and writes the comma. Outside any container nothing is
// added.
void JsonWriter::BeforeValue() {
    if (_afterName) {
        _afterName = false;
        return;
    }
    if (!_hasMember.empty()) {
        if (_hasMember.back())
            _text += ',';
        _hasMember.back() = true;
    }
}

// dump supplies the quotes and escapes, and throws the library's type error on text that is not
// valid UTF-8.
void JsonWriter::WriteString(const std::string& text) {
    _text += nlohmann::json(text).dump();
}

void JsonWriter::WriteStartObject() {
    // Must come before the push: the comma belongs to the enclosing container, whose flag is no
    // longer on top afterwards.
    BeforeValue();
    _text += '{';
    _hasMember.push_back(false);
}

void JsonWriter::WriteEndObject() {
    _text += '}';
    // Popping an empty vector is undefined, so a surplus closing call writes its brace and leaves
    // the stack alone. The enclosing container's flag was set when this one opened and needs no
    // update.
    if (!_hasMember.empty())
        _hasMember.pop_back();
}

void JsonWriter::WriteStartArray() {
    BeforeValue();
    _text += '[';
    _hasMember.push_back(false);
}

void JsonWriter::WriteEndArray() {
    _text += ']';
    if (!_hasMember.empty())
        _hasMember.pop_back();
}

void JsonWriter::WritePropertyName(const std::string& name) {
    BeforeValue();
    WriteString(name);
    _text += ':';
    // Set last, since BeforeValue above would otherwise take the mark for this name and leave its
    // value to be preceded by a comma.
    _afterName = true;
}

void JsonWriter::WriteValue(const std::string& value) {
    BeforeValue();
    WriteString(value);
}

void JsonWriter::WriteValue(double value) {
    BeforeValue();
    // dump keeps a whole number recognizable as floating point, 2.0 as "2.0", and writes NaN and
    // infinities as null.
    _text += nlohmann::json(value).dump();
}

void JsonWriter::WriteValue(bool value) {
    BeforeValue();
    _text += value ? "true" : "false";
}

void JsonWriter::WriteNull() {
    BeforeValue();
    _text += "null";
}

}  // namespace ql
