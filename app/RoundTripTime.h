#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace ql {

// The round-trip text of a time, as the settings keep dates:
// "2024-05-01T12:30:45.1234567Z" (UTC, seven digits of 100-ns ticks).
std::string FormatRoundTripTime(std::chrono::system_clock::time_point time);

// Reads ISO 8601 date-times with an optional fraction and a zone of "Z" or
// "+hh:mm"; text without a zone is taken as UTC. nullopt for any other text.
std::optional<std::chrono::system_clock::time_point> ParseRoundTripTime(const std::string& text);

}  // namespace ql
