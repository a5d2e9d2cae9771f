#pragma once

namespace ql {

class StringStyles;

// A reference to one key's styles, carried through formatting. Styles may be
// null and Entry -1 for a key without styles.
struct LocalizedStyle {
    const StringStyles* Styles = nullptr;
    int Entry = -1;
};

}  // namespace ql
