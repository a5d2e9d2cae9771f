#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "core/content/ObjectId.h"
#include "engine/AnimationCurve.h"
#include "engine/Gradient.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace ql {

class JsonWriter;

// Lenient readers and plain writers of the JSON shapes the client uses for
// numbers, paths, enumerations, identifiers and engine value types. A token
// is passed by pointer; null stands for a missing token. Readers swallow
// their own conversion errors and return their defaults, except where
// noted. Property order of written objects is kept (ordered_json). Pure
// functions; any thread.
//
// Conversions: a number converts to a number (an integer target takes a
// fraction rounded half to even, when in range); a string converts when its
// whole text (blanks around it aside) is a number in invariant format; a
// boolean converts to 1 or 0; JSON null never converts to a number.
class JsonExtensions {
public:
    using Json = nlohmann::ordered_json;

    static float GetFloat(const Json* value, float defaultValue = 0);
    static uint32_t GetUInt32(const Json* value, uint32_t defaultValue = 0);
    static uint32_t GetUInt32(const Json* obj, std::string_view name, uint32_t defaultValue = 0);
    // The text with every "/" replaced by the platform's directory separator.
    static std::string GetPath(const Json* value, const std::string& defaultPath = {});
    // The default is not optional here: with it, a call with two texts
    // could mean either form.
    static std::string GetPath(const Json* obj, std::string_view name, const std::string& defaultPath);
    // An absent property is false whatever the default; a present one that
    // does not convert ("yes") gives the default.
    static bool GetBool(const Json* obj, std::string_view name, bool defaultValue = false);

    // T is float, double, int32_t, int64_t, uint32_t, bool or std::string.
    template <class T>
    static T GetValue(const Json* value, T defaultValue);
    // Throws ArgumentNullException when obj is missing.
    template <class T>
    static T GetValue(const Json* obj, std::string_view name, T defaultValue);

    // True and the text of a string, number or boolean token; false and
    // nullopt for a missing token, JSON null, an object or an array.
    static bool TryGetString(const Json* token, std::optional<std::string>& value);
    static bool TryGetString(const Json* obj, std::string_view name, std::optional<std::string>& value);

    // The member whose name equals the property's text (case-sensitive); a
    // text of decimal digits is taken as the number of a member in names (a
    // number no member has is refused). False and the zero value otherwise.
    template <class T>
    static bool TryGetEnum(const Json* obj, std::string_view name,
                           std::span<const std::pair<std::string_view, T>> names, T& value) {
        int64_t number = 0;
        int found = FindEnum(
            obj, name, names.size(), [&](std::size_t i) { return names[i].first; }, number);
        if (found == kNumeric) {
            // Compared as numbers, so a wide one is never narrowed into a member.
            found = -1;
            for (std::size_t i = 0; i < names.size() && found < 0; ++i)
                if (std::cmp_equal(static_cast<std::underlying_type_t<T>>(names[i].second), number))
                    found = static_cast<int>(i);
        }
        if (found >= 0) {
            value = names[static_cast<std::size_t>(found)].second;
            return true;
        }
        value = T{};
        return false;
    }
    template <class T>
    static T GetEnumValue(const Json* obj, std::string_view name,
                          std::span<const std::pair<std::string_view, T>> names, T defaultValue) {
        T value{};
        return TryGetEnum(obj, name, names, value) ? value : defaultValue;
    }

    // Errors of the identifier's text constructor propagate.
    static ObjectId GetObjectId(const Json* token);
    static bool TryGetObjectId(const Json* token, ObjectId& objectId);

    static engine::Vector3 GetVector3(const Json* value, const engine::Vector3& defaultValue = {});
    static engine::Vector3 GetVector3(const Json* obj, std::string_view name,
                                      const engine::Vector3& defaultValue = {});
    static engine::Vector4 GetVector4(const Json* value, const engine::Vector4& defaultValue = {});
    static engine::Quaternion GetQuaternion(
        const Json* value, const engine::Quaternion& defaultValue = engine::Quaternion::Identity());
    static engine::Color GetColor(const Json* value,
                                  const engine::Color& defaultValue = engine::Color::White());
    static engine::Color GetColor(const Json* obj, std::string_view name,
                                  const engine::Color& defaultValue = engine::Color::White());
    // nullopt for a token of the wrong kind; an element that is not an
    // object fails the read with the JSON library's type error.
    static std::optional<engine::AnimationCurve> GetAnimationCurve(const Json* token);
    static std::optional<engine::Gradient> GetGradient(const Json* token);

    static Json SerializeToJson(const engine::Vector3& v);
    static Json SerializeToJson(const engine::Vector4& v);
    static Json SerializeToJson(const engine::Quaternion& q);
    // "#RRGGBB", upper case; alpha is not written.
    static Json SerializeToJson(const engine::Color& color);
    static Json SerializeToJson(const engine::AnimationCurve& curve);

    // Writes nothing at all for an absent or empty value.
    static void WriteProperty(JsonWriter& writer, const std::string& name,
                              const std::optional<std::string>& value);
    // Writes the name and opens an array, which the caller closes.
    static void WriterStartArrayProperty(JsonWriter& writer, const std::string& name);

private:
    static constexpr int kNumeric = -2;
    template <class F>
    static int FindEnum(const Json* obj, std::string_view name, std::size_t count, F nameAt, int64_t& number);
    static std::optional<std::string> PropertyText(const Json* obj, std::string_view name);
};

template <class F>
int JsonExtensions::FindEnum(const Json* obj, std::string_view name, std::size_t count, F nameAt,
                             int64_t& number) {
    std::optional<std::string> text = PropertyText(obj, name);
    if (!text || text->empty())
        return -1;
    for (std::size_t i = 0; i < count; ++i)
        if (nameAt(i) == *text)
            return static_cast<int>(i);
    const std::string& t = *text;
    std::size_t start = (t[0] == '-') ? 1 : 0;
    if (start == t.size() || t.size() - start > 18)
        return -1;
    for (std::size_t i = start; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9')
            return -1;
    number = std::stoll(t);
    return kNumeric;
}

}  // namespace ql
