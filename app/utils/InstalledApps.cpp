/*
 * Formats the share-target flags as one line of text from a table of names and values.
 */
#include "app/utils/InstalledApps.h"

namespace ql {

std::string InstalledApps::ToString() const {
    // The rows fix the output order; a new field appears in the text only once it has a row here.
    const struct {
        const char* name;
        bool value;
    } apps[] = {
        {"Discord", Discord}, {"Facebook", Facebook}, {"Instagram", Instagram}, {"Snapchat", Snapchat},
        {"Tiktok", Tiktok},   {"Roblox", Roblox},     {"WhatsApp", WhatsApp},   {"X", X}};
    std::string text = "InstalledApps: ";
    bool first = true;
    for (const auto& app : apps) {
        if (!first)
            text += ", ";
        first = false;
        text += app.name;
        text += app.value ? "=(True)" : "=(False)";
    }
    return text;
}

}  // namespace ql
