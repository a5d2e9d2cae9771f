/*
 * Carries the settings of a restricted closet from the caller to the executor. The constructor
 * moves its arguments into const members, so a command cannot change while it waits in a queue.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/IAppCommand.h"

namespace ql {

// Declarations suffice, as these classes are held only through shared pointers.
class CharacterClothing;
class CharacterOutfit;
class Outfit;

// Asks the executor to open a closet limited to given contents, full-screen
// with a close button, and to report the saved outfit.
class OpenClosetForCustom final : public IAppCommand {
public:
    OpenClosetForCustom(
        std::optional<std::string> title, std::function<void(std::shared_ptr<ql::Outfit>)> savedCallback,
        std::optional<std::vector<std::shared_ptr<CharacterClothing>>> contents = std::nullopt,
        bool showPlayerInventory = true, std::shared_ptr<CharacterOutfit> outfit = nullptr,
        std::optional<std::string> saveButtonText = std::nullopt, bool defaultToFirstTab = false)
        : Title(std::move(title)),
          SavedCallback(std::move(savedCallback)),
          Contents(std::move(contents)),
          ShowPlayerInventory(showPlayerInventory),
          Outfit(std::move(outfit)),
          SaveButtonText(std::move(saveButtonText)),
          DefaultToFirstTab(defaultToFirstTab) {}

    const std::optional<std::string> Title;
    // Qualified because the member Outfit below hides the class of that name inside this class.
    const std::function<void(std::shared_ptr<ql::Outfit>)> SavedCallback;
    // Absent, the default, stays distinct from a list that is present but empty.
    const std::optional<std::vector<std::shared_ptr<CharacterClothing>>> Contents;
    const bool ShowPlayerInventory;
    const std::shared_ptr<CharacterOutfit> Outfit;
    const std::optional<std::string> SaveButtonText;
    const bool DefaultToFirstTab;
};

}  // namespace ql
