#pragma once

#include <string>

namespace ql {

// The configuration of one analytics provider of a remote environment. The
// environment only carries the list; the analytics manager loads the
// providers it names.
struct AnalyticsProvider {
    std::string Name;
};

}  // namespace ql
