/*
 * Queues commands and feeds them to the executor from a coroutine that lives as long as a session.
 * LoadAsync creates the queue and subscribes to the session signals; a session's begin starts
 * RunLoop, which waits on ReadyWait and then calls RunNext for one command. Start, the session's
 * connection, the executor and the queue together decide readiness, so these may be set up in any
 * order. Unload drops the executor and the listeners.
 */
#include "app/commands/AppCommandScheduler.h"

#include <exception>
#include <string>
#include <utility>

#include "app/commands/IAppCommand.h"
#include "app/commands/IAppCommandExecutor.h"
#include "app/networking/ISession.h"
#include "app/signals/SessionBegin.h"
#include "app/signals/SessionEnd.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Log.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/async/UncaughtExceptions.h"
#include "engine/CustomYieldInstruction.h"
#include "engine/Routine.h"

namespace ql {

// Holds the run loop until the scheduler is ready, or is gone.
class AppCommandScheduler::ReadyWait final : public engine::CustomYieldInstruction {
public:
    explicit ReadyWait(std::weak_ptr<AppCommandScheduler> scheduler) : _scheduler(std::move(scheduler)) {}

    bool KeepWaiting() override {
        const auto scheduler = _scheduler.lock();
        // A destroyed scheduler also ends the wait, so that RunLoop can resume and finish.
        return scheduler && !scheduler->IsReady();
    }

private:
    std::weak_ptr<AppCommandScheduler> _scheduler;
};

engine::Routine AppCommandScheduler::RunLoop(std::weak_ptr<AppCommandScheduler> weak) {
    ReadyWait wait(weak);
    for (;;) {
        co_yield wait;
        // Locked anew each turn and released before the next yield, so the suspended loop never
        // keeps the scheduler alive.
        const auto scheduler = weak.lock();
        if (!scheduler)
            co_return;
        scheduler->RunNext();
    }
}

void AppCommandScheduler::SetExecutor(std::shared_ptr<IAppCommandExecutor> executor) {
    _executor = std::move(executor);
}

void AppCommandScheduler::Start() {
    _isStarted = true;
}

void AppCommandScheduler::Stop() {
    // Only holds commands back: the queue and the run loop stay, and a later Start lets them
    // continue.
    _isStarted = false;
}

void AppCommandScheduler::Schedule(std::shared_ptr<IAppCommand> command) {
    if (!command)
        throw base::ArgumentNullException(base::Parameter{"command"});
    // Commands may arrive before LoadAsync has run; whichever comes first creates the queue, and
    // the other keeps it.
    if (!_commands)
        _commands = std::make_unique<std::deque<std::shared_ptr<IAppCommand>>>();
    // The name is logged before the move below, which leaves the pointer null.
    Log::Info("Command.Schedule." + CommandTypeName(*command));
    _commands->push_back(std::move(command));
}

std::shared_ptr<void> AppCommandScheduler::Execute(const std::shared_ptr<IAppCommand>& command) {
    if (!command)
        throw base::ArgumentNullException(base::Parameter{"command"});
    if (!_executor)
        throw base::InvalidOperationException("No app command executor is installed");
    return _executor->Execute(command);
}

bool AppCommandScheduler::IsInitialized() const {
    return _commands && _executor;
}

bool AppCommandScheduler::IsReady() const {
    if (!_isStarted)
        return false;
    std::shared_ptr<ISession> session;
    if (!Module<>::TryGet(session))
        return false;
    if (!session->IsConnected() || !session->IsSocketConnected())
        return false;
    return _executor && _commands && !_commands->empty();
}

base::Task<> AppCommandScheduler::LoadAsync(std::shared_ptr<AsyncContext>) {
    if (!_commands)
        _commands = std::make_unique<std::deque<std::shared_ptr<IAppCommand>>>();
    Signal<>::AddListener(Bind<&AppCommandScheduler::OnSessionBegin>(this));
    Signal<>::AddListener(Bind<&AppCommandScheduler::OnSessionEnd>(this));
    co_return;
}

void AppCommandScheduler::Unload() {
    // Without an executor IsReady is false, so a loop still running takes nothing more from the
    // queue.
    _executor.reset();
    Signal<>::RemoveListener(Bind<&AppCommandScheduler::OnSessionBegin>(this));
    Signal<>::RemoveListener(Bind<&AppCommandScheduler::OnSessionEnd>(this));
}

void AppCommandScheduler::OnSessionBegin(const SessionBegin&) {
    // A second begin without an end would otherwise leave two loops, and two
    // commands would run in one frame.
    StopRunLoop();
    // The routine gets a weak pointer, because a shared one would form a cycle with the coroutine
    // kept in _runLoop.
    _runLoop =
        Async::StartCoroutine(RunLoop(std::static_pointer_cast<AppCommandScheduler>(shared_from_this())));
}

void AppCommandScheduler::OnSessionEnd(const SessionEnd& signal) {
    StopRunLoop();
    // Only a logout clears the queue; after a mere disconnect the waiting commands run in the next
    // session.
    if (signal.Logout() && _commands && !_commands->empty()) {
        Log::Info("Command.Clear: " + std::to_string(_commands->size()) +
                  " commands of the logged-out session dropped");
        _commands->clear();
    }
}

void AppCommandScheduler::StopRunLoop() {
    if (_runLoop)
        Async::StopCoroutine(_runLoop);
    _runLoop.reset();
}

void AppCommandScheduler::RunNext() {
    // Checked here as well as in IsReady, since front on an empty queue is undefined.
    if (!_commands || _commands->empty() || !_executor)
        return;
    // Taken out before it runs, so a command that throws is not tried again, and one that
    // schedules others or clears the queue doesn't disturb the one running.
    auto command = std::move(_commands->front());
    _commands->pop_front();
    Log::Info("Command.Run." + CommandTypeName(*command));
    try {
        _executor->Execute(command);
    } catch (...) {
        // One broken screen must not stop every later navigation of the
        // session: report the failure and go on.
        const auto failure = std::current_exception();
        // The log is the fallback for a failure that no handler took.
        if (!UncaughtExceptions::HandleException(failure))
            Log::Exception(failure);
    }
}

}  // namespace ql
