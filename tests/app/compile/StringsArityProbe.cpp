// Compiled on its own by CTest, never linked: with QL_PROBE_RIGHT every call
// passes the values its key takes and the file must compile; each other
// QL_PROBE_ switch adds one call with the wrong number of values, which must
// not.
#include <string>

#include "app/localization/Strings.h"

namespace ql {

std::string Probe() {
    std::string text;
    text += Strings::report.ToString();                           // no values
    text += Strings::report.Format();                             //
    text += Strings::time_ago.Format("5m");                       // one value
    text += Strings::user_will_be_warned_for.Format("Ann", "spam");  // two
    text += Strings::num_minutes.FormatPlural(3);                 // a plural: its count
    LocalizedString stored = Strings::time_ago;                   // handles still decay
    text += stored.Format("5m");
#if defined(QL_PROBE_TOO_MANY)
    text += Strings::time_ago.Format("5m", "extra");
#elif defined(QL_PROBE_TOO_FEW)
    text += Strings::user_will_be_warned_for.Format("Ann");
#elif defined(QL_PROBE_NONE_GIVEN)
    text += Strings::time_ago.Format();
#elif defined(QL_PROBE_TEXT_WITHOUT_VALUES)
    text += Strings::time_ago.ToString();
#elif defined(QL_PROBE_CONVERSION_WITHOUT_VALUES)
    std::string unfilled = Strings::time_ago;
    text += unfilled;
#elif defined(QL_PROBE_VALUE_FOR_PLAIN_TEXT)
    text += Strings::report.Format("x");
#elif defined(QL_PROBE_PLURAL_AS_TEXT)
    text += Strings::num_minutes.Format(3);
#elif defined(QL_PROBE_PLURAL_TOO_MANY)
    text += Strings::num_minutes.FormatPlural(3, "x");
#elif defined(QL_PROBE_COUNT_FOR_PLAIN_TEXT)
    text += Strings::report.FormatPlural(2);
#elif !defined(QL_PROBE_RIGHT)
#error "choose a probe"
#endif
    return text;
}

}  // namespace ql
