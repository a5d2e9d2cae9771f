#pragma once

#include <optional>

#include "app/networking/ConnectionException.h"

namespace ql {

// The network was unreachable or the socket could not be opened.
class ConnectionNotFoundException : public ConnectionException {
public:
    explicit ConnectionNotFoundException(std::optional<ql::SocketDiagnostics> diagnostics)
        : ConnectionException(std::string(), std::move(diagnostics)) {}
};

}  // namespace ql
