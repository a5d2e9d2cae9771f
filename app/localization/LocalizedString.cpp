/*
 * Turns a text handle into display text by passing its index and values to the current database.
 * The public overloads differ only in how many values they take: each fills the unused places with
 * the empty value and calls one of two helpers, one for plain texts and one for plural texts. The
 * helpers hold the only checks, so an overload added here gets the same empty result for an unset
 * handle or an unloaded database as long as it goes through them.
 */
#include "app/localization/LocalizedString.h"

#include "app/localization/LocalizationManager.h"

namespace ql {

namespace {

// Fills an unused value place. It hands out a reference to the one shared empty value, so padding
// a call builds no temporary strings.
const LocalizedValue& N() {
    return LocalizedValue::None;
}

std::string DoFormat(LocalizedString s, const LocalizedValue& p1, const LocalizedValue& p2,
                     const LocalizedValue& p3, const LocalizedValue& p4, const LocalizedValue& p5,
                     const LocalizedValue& p6, const LocalizedValue& p7) {
    // Only -1 is caught here; an index outside the table in any other way reaches the database as
    // it is.
    if (s.Index == -1) {
        return std::string();
    }
    // Asked for on every call and not kept, so a handle stored across a restart reads from the
    // database loaded at that moment.
    auto* database = LocalizationManager::Database();
    return database != nullptr ? database->Format(s, p1, p2, p3, p4, p5, p6, p7) : std::string();
}

std::string DoFormatPlural(LocalizedString s, double count, const LocalizedValue& p2,
                           const LocalizedValue& p3, const LocalizedValue& p4, const LocalizedValue& p5) {
    if (s.Index == -1) {
        return std::string();
    }
    auto* database = LocalizationManager::Database();
    return database != nullptr ? database->FormatPlural(s, count, p2, p3, p4, p5) : std::string();
}

}  // namespace

// Takes the same path as a text with values, with all seven places empty, so the database still
// formats the text instead of handing it over raw.
std::string LocalizedString::ToString() const {
    return DoFormat(*this, N(), N(), N(), N(), N(), N(), N());
}

std::string LocalizedString::Format() const {
    return ToString();
}

std::string LocalizedString::Format(const LocalizedValue& p1) const {
    return DoFormat(*this, p1, N(), N(), N(), N(), N(), N());
}

std::string LocalizedString::Format(const LocalizedValue& p1, const LocalizedValue& p2) const {
    return DoFormat(*this, p1, p2, N(), N(), N(), N(), N());
}

std::string LocalizedString::Format(const LocalizedValue& p1, const LocalizedValue& p2,
                                    const LocalizedValue& p3) const {
    return DoFormat(*this, p1, p2, p3, N(), N(), N(), N());
}

std::string LocalizedString::Format(const LocalizedValue& p1, const LocalizedValue& p2,
                                    const LocalizedValue& p3, const LocalizedValue& p4) const {
    return DoFormat(*this, p1, p2, p3, p4, N(), N(), N());
}

std::string LocalizedString::Format(const LocalizedValue& p1, const LocalizedValue& p2,
                                    const LocalizedValue& p3, const LocalizedValue& p4,
                                    const LocalizedValue& p5) const {
    return DoFormat(*this, p1, p2, p3, p4, p5, N(), N());
}

std::string LocalizedString::Format(const LocalizedValue& p1, const LocalizedValue& p2,
                                    const LocalizedValue& p3, const LocalizedValue& p4,
                                    const LocalizedValue& p5, const LocalizedValue& p6,
                                    const LocalizedValue& p7) const {
    return DoFormat(*this, p1, p2, p3, p4, p5, p6, p7);
}

// The count travels as a number, not as a LocalizedValue, because the database needs it to choose
// the form.
std::string LocalizedString::FormatPlural(double count) const {
    return DoFormatPlural(*this, count, N(), N(), N(), N());
}

std::string LocalizedString::FormatPlural(double count, const LocalizedValue& p2) const {
    return DoFormatPlural(*this, count, p2, N(), N(), N());
}

std::string LocalizedString::FormatPlural(double count, const LocalizedValue& p2,
                                          const LocalizedValue& p3) const {
    return DoFormatPlural(*this, count, p2, p3, N(), N());
}

std::string LocalizedString::FormatPlural(double count, const LocalizedValue& p2, const LocalizedValue& p3,
                                          const LocalizedValue& p4) const {
    return DoFormatPlural(*this, count, p2, p3, p4, N());
}

std::string LocalizedString::FormatPlural(double count, const LocalizedValue& p2, const LocalizedValue& p3,
                                          const LocalizedValue& p4, const LocalizedValue& p5) const {
    return DoFormatPlural(*this, count, p2, p3, p4, p5);
}

}  // namespace ql
