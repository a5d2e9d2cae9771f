// Every JSON reader and writer of the client: the lenient readers of
// JsonExtensions on the document and its members, their writers on what the
// readers gave (the output must parse back, a colour must read back as the
// colour written), the streaming JsonWriter (it must reproduce the
// document's strings and shape), the settings' JSON records (written back,
// they must read back to the same text), the limited-offer map and the
// remote-environment list.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/Settings.h"
#include "base/Exceptions.h"
#include "core/extensions/JsonExtensions.h"
#include "core/extensions/JsonWriter.h"
#include "fuzz/FuzzSupport.h"
#include "net/RemoteEnvironment.h"

namespace {

using ql::JsonExtensions;
using Json = JsonExtensions::Json;

// Has a negative value and a gap between 0 and 3, so an enum reader that confuses values with
// table positions would return something outside the set.
enum class Shade : int8_t { Dark = -1, Plain = 0, Light = 3 };
constexpr std::pair<std::string_view, Shade> kShades[] = {
    {"Dark", Shade::Dark}, {"Plain", Shade::Plain}, {"Light", Shade::Light}};

// Parses with exceptions turned off, so bad text comes back as a discarded value. It is meant for
// text our own writers produced, where a parse failure is a bug and not bad input.
Json MustParse(const std::string& text) {
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded())
        __builtin_trap();
    return parsed;
}

// Runs each reader on one token of arbitrary type. Most results are dropped, since the point is
// that a mismatched type neither crashes nor throws; the vectors, quaternion, colour and curve are
// also written out and parsed again.
void ReadToken(const Json* token) {
    (void)JsonExtensions::GetFloat(token);
    (void)JsonExtensions::GetUInt32(token);
    (void)JsonExtensions::GetPath(token);
    (void)JsonExtensions::GetValue<float>(token, 1.5f);
    (void)JsonExtensions::GetValue<double>(token, 2.5);
    (void)JsonExtensions::GetValue<int32_t>(token, 7);
    (void)JsonExtensions::GetValue<int64_t>(token, 8);
    (void)JsonExtensions::GetValue<uint32_t>(token, 9);
    (void)JsonExtensions::GetValue<bool>(token, true);
    (void)JsonExtensions::GetValue<std::string>(token, "d");
    std::optional<std::string> text;
    (void)JsonExtensions::TryGetString(token, text);
    ql::ObjectId id;
    (void)JsonExtensions::TryGetObjectId(token, id);
    // Unlike TryGetObjectId above, this form may throw one of our exceptions when the token holds
    // no id.
    try {
        (void)JsonExtensions::GetObjectId(token);
    } catch (const ql::base::Exception&) {
    }

    (void)MustParse(JsonExtensions::SerializeToJson(JsonExtensions::GetVector3(token)).dump());
    (void)MustParse(JsonExtensions::SerializeToJson(JsonExtensions::GetVector4(token)).dump());
    (void)MustParse(JsonExtensions::SerializeToJson(JsonExtensions::GetQuaternion(token)).dump());
    const auto color = JsonExtensions::GetColor(token);
    // The comparison starts from the written colour and not from the token, because the first read
    // may fall back or lose precision. Once written, the colour must survive dump, parse, read and
    // write unchanged.
    const Json written = JsonExtensions::SerializeToJson(color);
    const Json again = MustParse(written.dump());
    const auto back = JsonExtensions::GetColor(&again);
    if (JsonExtensions::SerializeToJson(back) != written)
        __builtin_trap();
    try {
        if (const auto curve = JsonExtensions::GetAnimationCurve(token))
            (void)MustParse(JsonExtensions::SerializeToJson(*curve).dump());
        (void)JsonExtensions::GetGradient(token);
    } catch (const nlohmann::json::exception&) {
        // An element that is not an object fails the read with the
        // library's own type error.
    }
}

// Applies the readers that take an object and a key, then passes the value itself to ReadToken. It
// stops after eight members to bound the time per input, and doesn't descend into nested objects.
void ReadMembers(const Json& object) {
    int read = 0;
    for (auto it = object.begin(); it != object.end() && read < 8; ++it, ++read) {
        const std::string& name = it.key();
        (void)JsonExtensions::GetUInt32(&object, name);
        (void)JsonExtensions::GetPath(&object, name, "d");
        (void)JsonExtensions::GetBool(&object, name, true);
        (void)JsonExtensions::GetValue<int32_t>(&object, name, 3);
        std::optional<std::string> text;
        (void)JsonExtensions::TryGetString(&object, name, text);
        (void)JsonExtensions::GetVector3(&object, name);
        (void)JsonExtensions::GetColor(&object, name);
        Shade shade = Shade::Plain;
        // A successful read must give one of the three table values. After a failed one the result
        // isn't checked.
        if (JsonExtensions::TryGetEnum<Shade>(&object, name, kShades, shade) && shade != Shade::Dark &&
            shade != Shade::Plain && shade != Shade::Light)
            __builtin_trap();
        ReadToken(&*it);
    }
}

// Writes the document through the streaming writer.
void Write(ql::JsonWriter& writer, const Json& value) {
    // Calls itself for each nested value, so the stack grows with the document's depth; the caller
    // limits that depth first.
    switch (value.type()) {
        case Json::value_t::object:
            writer.WriteStartObject();
            for (auto it = value.begin(); it != value.end(); ++it) {
                writer.WritePropertyName(it.key());
                Write(writer, *it);
            }
            writer.WriteEndObject();
            break;
        case Json::value_t::array:
            writer.WriteStartArray();
            for (const auto& element : value)
                Write(writer, element);
            writer.WriteEndArray();
            break;
        case Json::value_t::string:
            writer.WriteValue(value.get<std::string>());
            break;
        case Json::value_t::boolean:
            writer.WriteValue(value.get<bool>());
            break;
        // All three number kinds are written as double, so large integers may lose low digits:
        // 2^53 + 1 comes out as 2^53.
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            writer.WriteValue(value.get<double>());
            break;
        default:
            writer.WriteNull();
            break;
    }
}

// Same strings, booleans, nulls and shape; numbers went through double.
bool SameShape(const Json& a, const Json& b) {
    // Must come before the type check: an integer written as double may read back as another
    // number kind, and its value may be rounded.
    if (a.is_number() && b.is_number())
        return true;
    if (a.type() != b.type())
        return false;
    if (a.is_object()) {
        // Equal sizes keep j inside b while the loop below is driven by i alone.
        if (a.size() != b.size())
            return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i.key() != j.key() || !SameShape(*i, *j))
                return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!SameShape(a[i], b[i]))
                return false;
        return true;
    }
    // Only strings, booleans and nulls get this far, and they must match exactly.
    return a == b;
}

// Counts levels including the value itself: a scalar or an empty array is 1, and [[1]] is 3.
int Depth(const Json& value) {
    int deepest = 0;
    if (value.is_structured())
        for (const auto& element : value)
            deepest = std::max(deepest, Depth(element));
    return deepest + 1;
}

// Stores raw text under the key, reads it as a typed record and writes that back. The input may
// differ from our own formatting, so the raw text is never compared; instead the first written
// text must equal the one produced by reading and writing it again.
template <class Get, class Set>
void RoundTrip(const char* key, const std::string& text, Get get, Set set) {
    ql::Settings::SetJsonText(key, text);
    const auto first = get();
    // Text that yields no record ends the check here, with nothing to write back.
    if (!first)
        return;
    set(first);
    // Taken before the second write, which replaces the text under the same key.
    const auto written = ql::Settings::GetJsonText(key);
    set(get());
    if (ql::Settings::GetJsonText(key) != written)
        __builtin_trap();
}

// Tries the same text as each of four records and as the purchase map. The store lives on between
// inputs, but each key is overwritten before it is read, so a result doesn't depend on earlier
// inputs.
void ReadSettings(const std::string& text) {
    using ql::Settings;
    RoundTrip(
        Settings::NewUserJourneyStateKey, text, [] { return Settings::NewUserJourneyState(); },
        [](const auto& v) { Settings::SetNewUserJourneyState(v); });
    RoundTrip(
        Settings::TimeSpentKey, text, [] { return Settings::TimeSpent(); },
        [](const auto& v) { Settings::SetTimeSpent(v); });
    RoundTrip(
        Settings::FirstSeenAnalyticsDataKey, text, [] { return Settings::FirstSeenAnalyticsData(); },
        [](const auto& v) { Settings::SetFirstSeenAnalyticsData(v); });
    RoundTrip(
        Settings::RetentionStatsKey, text, [] { return Settings::RetentionStats(); },
        [](const auto& v) { Settings::SetRetentionStats(v); });
    // The map is stored unchecked and parsed only on use, so malformed text shows up as a
    // FormatException from the calls below. If the read throws, the save is skipped.
    Settings::SetLimitedItemPurchasesJson(text);
    try {
        (void)Settings::GetLimitedItemPurchaseDateTime("c", 0, 1);
        Settings::SaveLimitedItemPurchase("c", 0, 2);
    } catch (const ql::base::FormatException&) {
    }
}

}  // namespace

// Called once by libFuzzer before the first input, so the engine is made outside the per-input
// work.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)ql::fuzz::Content();  // the settings store needs a running engine
    return 0;
}

// The environment list and the settings get the raw text first, since they do their own parsing
// and must cope with text that isn't JSON. What follows needs a parsed document.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        (void)ql::RemoteEnvironment::Parse(text);
    } catch (const ql::base::FormatException&) {
    }
    ReadSettings(text);

    const Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded())
        return 0;
    ReadToken(&document);
    if (document.is_object())
        ReadMembers(document);
    // Bounds the recursion through the writer. A number inside 63 arrays has depth 64 and is still
    // written; one more array skips this step, though the readers above have already seen the
    // document.
    if (Depth(document) <= 64) {
        ql::JsonWriter writer;
        Write(writer, document);
        // Two checks in one: the writer's output must be valid JSON, and it must have the
        // document's keys, strings and structure.
        if (!SameShape(MustParse(writer.ToString()), document))
            __builtin_trap();
    }
    return 0;
}
