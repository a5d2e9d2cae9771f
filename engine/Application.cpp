/*
 * Static front for application-wide state. Paths and listener lists come from the engine state,
 * while focus and quitting go to the Engine instance; both routes pass through RequireState with
 * the name of the calling function. The pause flag stands apart and can be used without either.
 */
#include "engine/Application.h"

#include <algorithm>
#include <atomic>

#include "engine/Engine.h"
#include "engine/EngineState.h"

namespace ql::engine {

namespace {

// Removes one matching entry and keeps the order of the rest. A listener added twice must be
// removed twice; one that isn't in the list is ignored.
template <class D>
void RemoveFirst(std::vector<D>& list, const D& listener) {
    auto it = std::find(list.begin(), list.end(), listener);
    if (it != list.end()) list.erase(it);
}

// RequireState has to come first, since the instance is dereferenced right after it.
Engine& RequireEngine(const char* what) {
    detail::RequireState(what);
    return *Engine::Instance();
}

std::atomic<bool> g_paused{false};

}  // namespace

// The acquire load pairs with the release store in SetPaused: a thread that reads the new flag
// also sees what the setting thread wrote before it.
bool Application::IsPaused() { return g_paused.load(std::memory_order_acquire); }
void Application::SetPaused(bool paused) { g_paused.store(paused, std::memory_order_release); }

std::string Application::TemporaryCachePath() {
    return detail::RequireState("Application::TemporaryCachePath").temporaryCachePath.string();
}
std::string Application::PersistentDataPath() {
    return detail::RequireState("Application::PersistentDataPath").persistentDataPath.string();
}
std::string Application::StreamingAssetsPath() {
    return detail::RequireState("Application::StreamingAssetsPath").streamingAssetsPath.string();
}

bool Application::IsFocused() { return RequireEngine("Application::IsFocused").HasFocus(); }
void Application::Quit() { RequireEngine("Application::Quit").Quit(); }
bool Application::IsQuitRequested() { return RequireEngine("Application::IsQuitRequested").IsQuitRequested(); }

void Application::AddFocusChangedListener(base::Delegate<void(bool)> listener) {
    detail::RequireState("Application::AddFocusChangedListener").focusListeners.push_back(std::move(listener));
}
// Matching is by the delegate's own equality, so pass one that compares equal to the one added.
void Application::RemoveFocusChangedListener(const base::Delegate<void(bool)>& listener) {
    RemoveFirst(detail::RequireState("Application::RemoveFocusChangedListener").focusListeners, listener);
}
void Application::AddQuittingListener(base::Delegate<void()> listener) {
    detail::RequireState("Application::AddQuittingListener").quittingListeners.push_back(std::move(listener));
}
void Application::RemoveQuittingListener(const base::Delegate<void()>& listener) {
    RemoveFirst(detail::RequireState("Application::RemoveQuittingListener").quittingListeners, listener);
}

}  // namespace ql::engine
