#pragma once

namespace ql {

// How far a new user got on their first journey, kept in the settings.
struct NewUserJourneyState {
    bool DailyQuestOutfitChosen = false;
    bool FullDirectoryUnlocked = false;
};

}  // namespace ql
