/*
 * Keeps the presence in one shared snapshot that is replaced whole, never edited in place. The
 * setters and Reset go through Change, and a reader's shared pointer keeps its snapshot alive
 * after a later swap.
 */
#include "app/networking/Presence.h"

#include <mutex>
#include <utility>

namespace ql {

namespace {

std::mutex g_mutex;

std::shared_ptr<const Presence::Snapshot>& Cell() {
    // Never destroyed: the reader thread may still look during exit.
    static auto* cell = new std::shared_ptr<const Presence::Snapshot>(std::make_shared<Presence::Snapshot>());
    return *cell;
}

template <class F>
void Change(F change) {
    // Held from copy to swap, so two writers cannot lose each other's change. The callback must
    // not call Presence again: the mutex is not recursive.
    std::lock_guard lock(g_mutex);
    auto next = std::make_shared<Presence::Snapshot>(*Cell());
    change(*next);
    Cell() = std::move(next);
}

}  // namespace

std::shared_ptr<const Presence::Snapshot> Presence::Current() {
    std::lock_guard lock(g_mutex);
    return Cell();
}

void Presence::SetCurrentRoomAddress(std::optional<ql::RoomAddress> address) {
    Change([&](Snapshot& s) { s.RoomAddress = std::move(address); });
}

void Presence::SetLocalUser(bool exists, bool spectating) {
    Change([&](Snapshot& s) {
        s.HasLocalUser = exists;
        // SetLocalUser(false, true) stores false for both flags.
        s.LocalUserSpectating = exists && spectating;
    });
}

void Presence::Reset() {
    Change([](Snapshot& s) { s = Snapshot{}; });
}

}  // namespace ql
