#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Settings.h"
#include "app/globalization/CultureInfo.h"
#include "app/localization/LocalePlugin.h"
#include "app/localization/LocalizationDatabase.h"
#include "app/localization/LocalizationManager.h"
#include "app/localization/StringTable.h"
#include "base/Task.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "engine/SystemLanguage.h"

namespace ql::test {

// One key of a small table: a plain text (one form) or plural forms. "{n}"
// in a text is argument n + 1, "[n" and "]n" begin and end style range n.
struct KeyTexts {
    std::string key;
    std::vector<std::string> forms;
    bool plural = false;
};

inline std::shared_ptr<const StringTable> MakeTable(std::string name, engine::SystemLanguage systemLanguage,
                                                    const std::vector<KeyTexts>& keys, bool rtl = false) {
    std::vector<std::string> constants;
    std::vector<StringTable::Part> parts;
    std::vector<StringTable::Range> strings;
    std::vector<StringTable::Entry> entries;
    for (const auto& key : keys) {
        entries.push_back({key.key, static_cast<int32_t>(strings.size()),
                           key.plural ? static_cast<int32_t>(key.forms.size()) : 0});
        for (const auto& text : key.forms) {
            int32_t first = static_cast<int32_t>(parts.size());
            std::string constant;
            auto flush = [&] {
                if (!constant.empty()) {
                    parts.push_back(
                        {StringTable::PartType::Constant, static_cast<int32_t>(constants.size())});
                    constants.push_back(constant);
                    constant.clear();
                }
            };
            for (size_t i = 0; i < text.size(); ++i) {
                char c = text[i];
                if ((c == '{' && i + 2 < text.size() && text[i + 2] == '}') ||
                    ((c == '[' || c == ']') && i + 1 < text.size())) {
                    flush();
                    if (c == '{') {
                        parts.push_back({StringTable::PartType::Param, text[i + 1] - '0' + 1});
                        i += 2;
                    } else {
                        parts.push_back(
                            {c == '[' ? StringTable::PartType::BeginStyle : StringTable::PartType::EndStyle,
                             text[i + 1] - '0'});
                        i += 1;
                    }
                } else {
                    constant += c;
                }
            }
            flush();
            strings.push_back({first, static_cast<int32_t>(parts.size()) - first});
        }
    }
    return StringTable::Create(std::move(name), systemLanguage, std::move(constants), std::move(parts),
                               std::move(strings), std::move(entries), rtl);
}

// Runs an engine (for the settings store) and restores the process-wide
// localization state after each test.
class LocalizationTest : public ::testing::Test {
protected:
    void TearDown() override {
        UnloadManager();
        LocalizationManager::SetDatabase(nullptr);
        Settings::SetLanguage(std::nullopt);
        engine::SetSystemLanguage(std::nullopt);
        LocalePlugin::Configure(std::nullopt, std::nullopt);
        CultureInfo::SetCurrentCulture(nullptr);
    }

    // Binds a new manager module; a failed load step throws here.
    static void BindManager() {
        auto manager = engine::ScriptableObject::CreateInstance<LocalizationManager>();
        manager->BindAsync(nullptr).Result();
    }

    static void UnloadManager() {
        if (auto manager = LocalizationManager::Instance()) {
            manager->Unbind();
        }
    }

    // Assigns the database to the manager and loads it for code (stored as
    // the user's language first).
    void LoadManager(std::shared_ptr<LocalizationDatabase> database, std::optional<std::string> code) {
        LocalizationManager::SetDatabase(std::move(database));
        Settings::SetLanguage(std::move(code));
        BindManager();
    }

    engine::Engine _engine;
};

}  // namespace ql::test
