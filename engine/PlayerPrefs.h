#pragma once

#include <string>
#include <vector>

namespace ql::engine {

// The persisted key-value settings store: string, int and float values under
// string keys (any bytes in keys and values). A key holds one value of one
// kind; reading it as another kind gives the default. Loaded from
// "PlayerPrefs.json" in the persistent data folder when the Engine starts
// and written by Save and at engine shutdown. Nothing the user had is lost:
// a file that cannot be parsed, is larger than 8 MiB or carries an unknown
// format is moved aside as "PlayerPrefs.json.corrupt-<UTC time>" (and the
// store starts empty); a file that may not be opened, or a folder in its
// place, is left untouched and the store keeps this run's values in memory
// only. Saving writes a temporary file unique to the process beside the
// store, flushes it and renames it over the old one, so a crash leaves
// either the old or the new file, never a torn one; temporaries of
// processes that died are removed at load. Floats are stored by their bits
// and read back exactly. Needs a running Engine (InvalidOperationException
// otherwise). Thread-safe.
class PlayerPrefs {
public:
    static void SetString(const std::string& key, const std::string& value);
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);

    static std::string GetString(const std::string& key, const std::string& defaultValue = {});
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);

    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // Every stored key, in byte order (for migrations that move whole
    // families of keys).
    static std::vector<std::string> GetKeys();

    // Writes the store now when it changed since the last load or save.
    // Failures are logged and leave the previous file in place.
    static void Save();

    // Where the store is kept.
    static std::string FilePath();
};

}  // namespace ql::engine
