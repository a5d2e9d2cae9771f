#pragma once

#include <memory>
#include <vector>

#include "base/CancellationToken.h"

namespace ql::base {

// Owns a cancellation. Copies share it. Cancel may be called on any thread;
// the callbacks run on the cancelling thread, newest first; a throwing
// callback does not stop the others, and the first exception is rethrown
// after all have run.
class CancellationTokenSource {
public:
    CancellationTokenSource();

    static CancellationTokenSource CreateLinkedTokenSource(const std::vector<CancellationToken>& tokens);

    CancellationToken Token() const { return CancellationToken(_state); }
    bool IsCancellationRequested() const noexcept { return _state->IsCancellationRequested(); }

    void Cancel();
    // Cancels on a pool thread once the time has passed.
    void CancelAfter(int milliseconds);

    // Drops the callbacks that have not run and unlinks from linked tokens;
    // tokens keep answering IsCancellationRequested.
    void Dispose();

private:
    struct Links;
    std::shared_ptr<detail::CancellationState> _state;
    std::shared_ptr<Links> _links;
};

}  // namespace ql::base
