/*
 * Holds a world's version history a page at a time: the page owns a list of shared notes and a
 * flag telling whether more can be requested. Neither type has setters, so a note can be shared
 * between screens without changing under them.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/DateTime.h"

namespace fbs::world {
// Declared rather than included, which keeps the generated protocol header out of every file that
// includes this one.
struct WorldReleaseNotes;
}  // namespace fbs::world

namespace fbs::networking::socket::world {
struct GetWorldReleaseNotesResponse;
}  // namespace fbs::networking::socket::world

namespace ql {

// One version of a world and what changed in it.
class WorldReleaseNotes {
public:
    explicit WorldReleaseNotes(const fbs::world::WorldReleaseNotes& table);
    // Takes createdAt without any conversion, unlike the table constructor.
    WorldReleaseNotes(std::string version, base::DateTime createdAt, std::string releaseNotes);

    const std::string& Version() const { return _version; }
    // Local time, as the version history lists it.
    const base::DateTime& CreatedAt() const { return _createdAt; }
    const std::string& ReleaseNotes() const { return _releaseNotes; }

private:
    std::string _version;
    base::DateTime _createdAt;
    std::string _releaseNotes;
};

// An empty list is a valid page, and HasMore is independent of it.
class WorldReleaseNotesPage {
public:
    explicit WorldReleaseNotesPage(
        const fbs::networking::socket::world::GetWorldReleaseNotesResponse& response);
    WorldReleaseNotesPage(std::vector<std::shared_ptr<WorldReleaseNotes>> releaseNotes, bool hasMore);

    const std::vector<std::shared_ptr<WorldReleaseNotes>>& ReleaseNotes() const { return _releaseNotes; }
    bool HasMore() const { return _hasMore; }

private:
    std::vector<std::shared_ptr<WorldReleaseNotes>> _releaseNotes;
    bool _hasMore = false;
};

}  // namespace ql
