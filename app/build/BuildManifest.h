#pragma once

#include <optional>
#include <string>

namespace ql {

// The build's identity: source-control commit and build number, read from
// the manifest resource the configure step writes into the app (a JSON
// object with the string members "scmCommitId" and "buildNumber"; a missing
// member leaves its field absent). Every Load reads and parses again.
// Any thread.
struct BuildManifest {
    std::optional<std::string> scmCommitId;
    std::optional<std::string> buildNumber;

    // The manifest, or both fields "unknown" when the resource is missing
    // or unreadable.
    static BuildManifest Load();
    static BuildManifest DefaultBuildManifest() { return {"unknown", "unknown"}; }

    // The build number padded to at least five digits when it is a 32-bit
    // decimal integer (-7 gives "-00007"), else as it stands; absent when
    // the manifest has no build number.
    static std::optional<std::string> BuildId();

    // The resource text the build ships; nullopt stands for a build without
    // the resource. Replaceable for tests: SetResource(std::nullopt) stands
    // for a missing resource, ResetResource restores the shipped one.
    static std::optional<std::string> ResourceText();
    static void SetResource(std::optional<std::string> text);
    static void ResetResource();
};

}  // namespace ql
