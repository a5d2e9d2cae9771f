/*
 * Reads a world's version history from the server response, one WorldReleaseNotes per table, in
 * the order sent.
 */
#include "model/worlds/WorldReleaseNotes.h"

#include <utility>

#include "model/worlds/WorldTime.h"
#include "protocol/World_generated.h"

namespace ql {

namespace {

std::string Text(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

}  // namespace

// The server's Unix seconds are converted to local time once, here, so readers of CreatedAt must
// not convert again.
WorldReleaseNotes::WorldReleaseNotes(const fbs::world::WorldReleaseNotes& table)
    : _version(Text(table.version())),
      _createdAt(WorldTime::FromUnixSeconds(table.created_at()).ToLocalTime()),
      _releaseNotes(Text(table.release_notes())) {}

// The date is stored as given; callers pass local time to match the table constructor.
WorldReleaseNotes::WorldReleaseNotes(std::string version, base::DateTime createdAt, std::string releaseNotes)
    : _version(std::move(version)), _createdAt(createdAt), _releaseNotes(std::move(releaseNotes)) {}

WorldReleaseNotesPage::WorldReleaseNotesPage(
    const fbs::networking::socket::world::GetWorldReleaseNotesResponse& response)
    : _hasMore(response.has_more()) {
    // Without a vector the page is empty, yet it still carries the response's has-more flag.
    if (const auto* notes = response.release_notes()) {
        _releaseNotes.reserve(notes->size());
        for (const auto* note : *notes)
            _releaseNotes.push_back(std::make_shared<WorldReleaseNotes>(*note));
    }
}

WorldReleaseNotesPage::WorldReleaseNotesPage(std::vector<std::shared_ptr<WorldReleaseNotes>> releaseNotes,
                                             bool hasMore)
    : _releaseNotes(std::move(releaseNotes)), _hasMore(hasMore) {}

}  // namespace ql
