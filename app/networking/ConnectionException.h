#pragma once

#include <exception>
#include <optional>
#include <string>

#include "app/networking/SocketDiagnostics.h"
#include "base/Exceptions.h"

namespace ql {

// Base of the failures of a connection to the main server; only these can
// lead to a restoration of the session.
class ConnectionException : public base::Exception {
public:
    explicit ConnectionException(std::string message,
                                 std::optional<ql::SocketDiagnostics> diagnostics = std::nullopt,
                                 std::exception_ptr inner = nullptr)
        : base::Exception(std::move(message), std::move(inner)), _diagnostics(std::move(diagnostics)) {}

    const std::optional<ql::SocketDiagnostics>& SocketDiagnostics() const noexcept { return _diagnostics; }

private:
    std::optional<ql::SocketDiagnostics> _diagnostics;
};

}  // namespace ql
