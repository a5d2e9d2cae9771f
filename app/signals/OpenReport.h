#pragma once

#include <memory>

namespace ql {

class ReportSubject;

// Signal payload: open the report screen.
struct OpenReport {
    const std::shared_ptr<ql::ReportSubject> ReportSubject;
};

}  // namespace ql
