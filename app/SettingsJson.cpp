/*
 * Turns settings records into JSON text and back, along two paths that fail differently. Record
 * accessors pass their converter pair through ReadRecord or WriteRecord to ReadJson or WriteJson,
 * which catch and log standard exceptions and reach the store through GetJsonText and SetJsonText.
 * Limited offers share one map that is read and written directly in PlayerPrefs, and a map that
 * cannot be parsed throws to the caller. Nothing is cached between calls: saving one offer reads
 * the whole map, changes one entry and writes everything back.
 */
#include "app/SettingsJson.h"

#include <chrono>
#include <cstdint>
#include <exception>

#include <nlohmann/json.hpp>

#include "app/RoundTripTime.h"
#include "app/Settings.h"
#include "base/Exceptions.h"
#include "core/Log.h"
#include "engine/PlayerPrefs.h"

// The settings' JSON values: the records this layer owns, the limited
// offers, and the parsing behind SettingsJson. Apart from Settings.cpp, so
// that the JSON library is compiled here alone.

namespace ql {

namespace {

using engine::PlayerPrefs;
using TimePoint = Settings::TimePoint;

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kFileTimeEpochOffset = 116444736000000000LL;

using Json = nlohmann::json;

// What every JSON value of the settings shares: an absent value reads as
// none, and a value that does not parse, convert or serialise is logged and
// changes nothing.
void ReadJson(const std::string& key, const std::function<void(const Json&)>& convert) {
    const auto text = Settings::GetJsonText(key);
    if (!text)
        return;
    try {
        // Parsing and converting share one try block, so text that is valid JSON but lacks a field
        // is handled like text that is not JSON at all.
        convert(Json::parse(*text));
    } catch (const std::exception&) {
        Log::Exception(std::current_exception());
    }
}

// The text is completed before the store is touched, so a fill or dump that throws leaves the
// previous value in place. A fill that assigns nothing stores the text "null", which is not empty
// and so reaches the converter on the next read.
void WriteJson(const std::string& key, const std::function<void(Json&)>& fill) {
    std::string text;
    try {
        Json json;
        fill(json);
        text = json.dump();
    } catch (const std::exception&) {
        Log::Exception(std::current_exception());
        return;
    }
    Settings::SetJsonText(key, text);
}

// The optional is assigned only once fromJson has returned, so a record that fails halfway gives
// nullopt and never a partly filled struct.
template <class T>
std::optional<T> ReadRecord(const char* key, T (*fromJson)(const Json&)) {
    std::optional<T> value;
    ReadJson(key, [&](const Json& json) { value = fromJson(json); });
    return value;
}

template <class T>
void WriteRecord(const char* key, const std::optional<T>& value, Json (*toJson)(const T&)) {
    // None bypasses the JSON writer: a stored "null" would count as present text and then fail in
    // the converter, whereas nullopt reads back quietly as none.
    if (!value) {
        Settings::SetJsonText(key, std::nullopt);
        return;
    }
    WriteJson(key, [&](Json& json) { json = toJson(*value); });
}

Json JourneyToJson(const NewUserJourneyState& v) {
    return {{"DailyQuestOutfitChosen", v.DailyQuestOutfitChosen},
            {"FullDirectoryUnlocked", v.FullDirectoryUnlocked}};
}

// Both at() and get<bool>() throw, so a missing or non-boolean field makes the whole record
// unreadable. The values are matched to the struct by position, so their order must follow its
// field declarations.
NewUserJourneyState JourneyFromJson(const Json& j) {
    return {j.at("DailyQuestOutfitChosen").get<bool>(), j.at("FullDirectoryUnlocked").get<bool>()};
}

Json FirstSeenToJson(const FirstSeenAnalyticsData& v) {
    return {{"FirstSeenVersion", v.FirstSeenVersion},
            {"FirstSeenTimestamp", v.FirstSeenTimestamp},
            {"FirstSeenDate", v.FirstSeenDate}};
}

// A JSON null reads as an empty string; a missing field or a value of another type still throws.
std::string OptionalText(const Json& j, const char* field) {
    const auto& value = j.at(field);
    return value.is_null() ? std::string() : value.get<std::string>();
}

FirstSeenAnalyticsData FirstSeenFromJson(const Json& j) {
    return {OptionalText(j, "FirstSeenVersion"), OptionalText(j, "FirstSeenTimestamp"),
            OptionalText(j, "FirstSeenDate")};
}

// The keys must match those in TimeSpentFromJson to the letter, VwNotJoinedSectonds included:
// renaming one on either side makes stored records unreadable.
Json TimeSpentToJson(const TimeSpent& v) {
    Json entries = Json::array();
    // Each inner pair that starts with a string becomes a key and its value, so every entry is
    // appended to the array as one JSON object.
    for (const auto& e : v.Entries)
        entries.push_back({{"Date", FormatRoundTripTime(e.Date)},
                           {"Room2DSeconds", e.Room2DSeconds},
                           {"WorldSeconds", e.WorldSeconds},
                           {"HomeSeconds", e.HomeSeconds},
                           {"DirectorySeconds", e.DirectorySeconds},
                           {"FeedSeconds", e.FeedSeconds},
                           {"InboxSeconds", e.InboxSeconds},
                           {"ShopSeconds", e.ShopSeconds},
                           {"ProfileSeconds", e.ProfileSeconds},
                           {"ClosetSeconds", e.ClosetSeconds},
                           {"ClosetVisits", e.ClosetVisits},
                           {"DropsFeaturedSeconds", e.DropsFeaturedSeconds},
                           {"DropsInStockSeconds", e.DropsInStockSeconds},
                           {"VwNotJoinedSectonds", e.VwNotJoinedSectonds}});
    return {{"Entries", entries}};
}

// Every field is required. Adding one here with at() would make records stored without it read as
// none, losing their entries.
TimeSpent TimeSpentFromJson(const Json& j) {
    TimeSpent v;
    for (const auto& e : j.at("Entries")) {
        TimeSpentEntry entry;
        const auto date = ParseRoundTripTime(e.at("Date").get<std::string>());
        // One bad date rejects the whole record, since v is local and the entries gathered so far
        // go with it.
        if (!date)
            throw base::FormatException("Time-spent date is not an ISO 8601 date-time");
        entry.Date = *date;
        entry.Room2DSeconds = e.at("Room2DSeconds").get<double>();
        entry.WorldSeconds = e.at("WorldSeconds").get<double>();
        entry.HomeSeconds = e.at("HomeSeconds").get<double>();
        entry.DirectorySeconds = e.at("DirectorySeconds").get<double>();
        entry.FeedSeconds = e.at("FeedSeconds").get<double>();
        entry.InboxSeconds = e.at("InboxSeconds").get<double>();
        entry.ShopSeconds = e.at("ShopSeconds").get<double>();
        entry.ProfileSeconds = e.at("ProfileSeconds").get<double>();
        entry.ClosetSeconds = e.at("ClosetSeconds").get<double>();
        entry.ClosetVisits = e.at("ClosetVisits").get<std::int32_t>();
        entry.DropsFeaturedSeconds = e.at("DropsFeaturedSeconds").get<double>();
        entry.DropsInStockSeconds = e.at("DropsInStockSeconds").get<double>();
        entry.VwNotJoinedSectonds = e.at("VwNotJoinedSectonds").get<double>();
        v.Entries.push_back(entry);
    }
    return v;
}

Json RetentionToJson(const RetentionStats& v) {
    Json entries = Json::array();
    for (const auto& e : v.Entries)
        entries.push_back({{"Day", e.Day},
                           {"CumulativeSessionTime", e.CumulativeSessionTime},
                           {"SessionCount", e.SessionCount},
                           {"ReportedTime", e.ReportedTime},
                           {"ReportedCount", e.ReportedCount}});
    return {{"Entries", entries}};
}

// Entries are filled by position, so the order here must follow the entry struct's field
// declarations; swapping two of the neighbouring integers would still compile.
RetentionStats RetentionFromJson(const Json& j) {
    RetentionStats v;
    for (const auto& e : j.at("Entries"))
        v.Entries.push_back({e.at("Day").get<std::int32_t>(), e.at("CumulativeSessionTime").get<double>(),
                             e.at("SessionCount").get<std::int32_t>(),
                             e.at("ReportedTime").get<std::int32_t>(),
                             e.at("ReportedCount").get<std::int32_t>()});
    return v;
}

// Unlike ReadJson, this lets failures out. SaveLimitedItemPurchase therefore stops before its
// write, and an unreadable map is not replaced by one holding only the new offer.
nlohmann::json ReadLimitedItems() {
    const std::string stored = PlayerPrefs::GetString(Settings::LimitedItemPurchasesKey);
    if (stored.empty())
        return nlohmann::json::object();
    try {
        nlohmann::json map = nlohmann::json::parse(stored);
        // Valid JSON of another kind, such as an array, is refused here because callers look
        // entries up by string key.
        if (!map.is_object())
            throw base::FormatException("Limited offer purchases are not a JSON object");
        return map;
    } catch (const nlohmann::json::exception& e) {
        // Rethrown as the base type so that callers need not know the JSON library's exceptions.
        throw base::FormatException(e.what());
    }
}

}  // namespace

// The converter is not called when the value is absent or does not parse. If it throws partway,
// whatever it has already changed in the caller stays changed, so assign the result last.
void SettingsJson::Read(const std::string& key, const std::function<void(const nlohmann::json&)>& convert) {
    ReadJson(key, convert);
}

void SettingsJson::Write(const std::string& key, const std::function<void(nlohmann::json&)>& fill) {
    WriteJson(key, fill);
}

void SettingsJson::Clear(const std::string& key) {
    Settings::SetJsonText(key, std::nullopt);
}

// A second purchase of the same offer overwrites the earlier time.
void Settings::SaveLimitedItemPurchase(const std::string& collectionId, int sectionIndex, int offerIndex) {
    nlohmann::json map = ReadLimitedItems();
    const auto ticks =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
            std::chrono::system_clock::now().time_since_epoch())
            .count();
    // One second after the 1970 epoch, ticks is 10000000 and the stored fileTime is
    // 116444736010000000.
    map[GetLimitedItemKey(collectionId, sectionIndex, offerIndex)] = {
        {"fileTime", ticks + kFileTimeEpochOffset}};
    PlayerPrefs::SetString(LimitedItemPurchasesKey, map.dump());
}

std::optional<TimePoint> Settings::GetLimitedItemPurchaseDateTime(const std::string& collectionId,
                                                                  int sectionIndex, int offerIndex) {
    const nlohmann::json map = ReadLimitedItems();
    const auto entry = map.find(GetLimitedItemKey(collectionId, sectionIndex, offerIndex));
    // An unknown offer or an entry of the wrong shape reads as no purchase, while a map that
    // cannot be parsed at all throws from ReadLimitedItems.
    if (entry == map.end() || !entry->is_object())
        return std::nullopt;
    const auto fileTime = entry->find("fileTime");
    if (fileTime == entry->end() || !fileTime->is_number_integer())
        return std::nullopt;
    // A file time the clock cannot hold (it counts nanoseconds, some 292
    // years either side of 1970) reads as no purchase: converting it would
    // overflow.
    using FileTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    // With a nanosecond clock the limits come to 24211015631452242 and 208678456368547758. The
    // casts truncate toward zero, so both ends stay inside what the clock can hold.
    constexpr std::int64_t kEarliest =
        kFileTimeEpochOffset + std::chrono::duration_cast<FileTicks>(TimePoint::duration::min()).count();
    constexpr std::int64_t kLatest =
        kFileTimeEpochOffset + std::chrono::duration_cast<FileTicks>(TimePoint::duration::max()).count();
    // The parser keeps non-negative integers as unsigned. This test must precede the signed read
    // below, where a value above the int64 maximum would wrap to a negative number.
    if (fileTime->is_number_unsigned() &&
        fileTime->get<std::uint64_t>() > static_cast<std::uint64_t>(kLatest))
        return std::nullopt;
    const std::int64_t stored = fileTime->get<std::int64_t>();
    if (stored < kEarliest || stored > kLatest)
        return std::nullopt;
    // Subtracting the offset before widening to the clock's unit keeps the product in range:
    // 116444736010000000 becomes 10000000 ticks, one second after 1970.
    return TimePoint(
        std::chrono::duration_cast<TimePoint::duration>(FileTicks(stored - kFileTimeEpochOffset)));
}

std::optional<NewUserJourneyState> Settings::NewUserJourneyState() {
    return ReadRecord(NewUserJourneyStateKey, &JourneyFromJson);
}
// Inside the parameter list the bare name would find the accessor, not the record type, hence the
// ql:: qualifier; the getter's return type precedes Settings:: and needs none.
void Settings::SetNewUserJourneyState(const std::optional<ql::NewUserJourneyState>& value) {
    WriteRecord(NewUserJourneyStateKey, value, &JourneyToJson);
}
std::optional<TimeSpent> Settings::TimeSpent() {
    return ReadRecord(TimeSpentKey, &TimeSpentFromJson);
}
void Settings::SetTimeSpent(const std::optional<ql::TimeSpent>& value) {
    WriteRecord(TimeSpentKey, value, &TimeSpentToJson);
}
std::optional<FirstSeenAnalyticsData> Settings::FirstSeenAnalyticsData() {
    return ReadRecord(FirstSeenAnalyticsDataKey, &FirstSeenFromJson);
}
void Settings::SetFirstSeenAnalyticsData(const std::optional<ql::FirstSeenAnalyticsData>& value) {
    WriteRecord(FirstSeenAnalyticsDataKey, value, &FirstSeenToJson);
}
std::optional<RetentionStats> Settings::RetentionStats() {
    return ReadRecord(RetentionStatsKey, &RetentionFromJson);
}
void Settings::SetRetentionStats(const std::optional<ql::RetentionStats>& value) {
    WriteRecord(RetentionStatsKey, value, &RetentionToJson);
}

}  // namespace ql
