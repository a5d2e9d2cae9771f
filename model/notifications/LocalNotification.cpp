/*
 * Writes a local notification as JSON text and reads it back, and maps its kind to the names used
 * by the server settings and the logs. The text outlives the process that wrote it, so the key
 * names must stay the same for both directions.
 */
#include "model/notifications/LocalNotification.h"

#include <nlohmann/json.hpp>

#include "base/Exceptions.h"

namespace ql::Notifications {

namespace {

// An absent text is written as null and an empty one as "", so the two stay distinct after a round
// trip.
nlohmann::ordered_json OptionalText(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

std::optional<std::string> ReadOptionalText(const nlohmann::json& value) {
    if (value.is_null())
        return std::nullopt;
    return value.get<std::string>();
}

}  // namespace

std::string LocalNotification::ToJson() const {
    // The plain json type would sort the keys by name and put DeeplinkUrl first; ordered_json
    // keeps the order of insertion.
    nlohmann::ordered_json document;
    document["LocalNotificationType"] = static_cast<int32_t>(LocalNotificationType);
    document["Message"] = Message;
    document["MediaUrl"] = OptionalText(MediaUrl);
    document["DeeplinkUrl"] = OptionalText(DeeplinkUrl);
    return document.dump();
}

LocalNotification LocalNotification::FromJson(std::string_view json) {
    try {
        const auto document = nlohmann::json::parse(json);
        LocalNotification notification;
        // The number is not checked against the known kinds: 7 is read without an error and later
        // gives "unknown/unknown".
        notification.LocalNotificationType =
            static_cast<LocalNotifications>(document.at("LocalNotificationType").get<int32_t>());
        notification.Message = document.at("Message").get<std::string>();
        // A missing key falls back to null, so it reads as no text, while the keys fetched with
        // at() must be present.
        notification.MediaUrl = ReadOptionalText(document.value("MediaUrl", nlohmann::json()));
        notification.DeeplinkUrl = ReadOptionalText(document.value("DeeplinkUrl", nlohmann::json()));
        return notification;
    } catch (const nlohmann::json::exception& e) {
        throw base::ArgumentException(std::string("The local notification's data is not readable: ") + e.what());
    }
}

std::string ToServerIdentifier(LocalNotifications kind) {
    switch (kind) {
        case LocalNotifications::EnergyRefill:
            return "events/energy-full";
    }
    return "unknown/unknown";
}

std::string_view NameOf(LocalNotifications kind) {
    switch (kind) {
        case LocalNotifications::EnergyRefill:
            return "EnergyRefill";
    }
    return "Unknown";
}

}  // namespace ql::Notifications
