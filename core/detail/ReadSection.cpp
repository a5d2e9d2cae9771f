#include "core/detail/ReadSection.h"

#include <pthread.h>

#include <limits>
#include <mutex>

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace ql::detail {
namespace read_section {

constinit Shared g_shared;

namespace {

constinit std::atomic<ReaderSlot*> g_slots{nullptr};
// Serialises reclaimers: one scan at a time, so a value is freed once.
constinit std::mutex g_reclaimLock;

#if defined(__linux__)
long Membarrier(int command) {
    return syscall(__NR_membarrier, command, 0, 0);
}
#endif

// Registers the process for the private expedited barrier once. Only after
// that may readers enter with a compiler barrier alone.
bool HasProcessBarrier() {
    static const bool registered = [] {
#if defined(__linux__)
        const long commands = Membarrier(MEMBARRIER_CMD_QUERY);
        if (commands < 0 || !(commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED))
            return false;
        if (Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) != 0)
            return false;
        g_shared.lightFence.store(true, std::memory_order_seq_cst);
        return true;
#else
        return false;
#endif
    }();
    return registered;
}

// Makes every reader's earlier slot store visible to the scan that follows,
// as a full fence on every thread of the process would. Without it, readers'
// sequentially consistent stores and the scan's loads order themselves.
void ProcessBarrier() {
#if defined(__linux__)
    // Once registered, the command cannot fail.
    if (HasProcessBarrier())
        Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED);
#endif
}

// A slot goes back to the pool when its thread ends. The key's destructor
// runs after the thread's C++ thread_local destructors, which may still read;
// a read after this takes a slot again and the destructor runs once more.
void ReleaseSlot(void* slot) {
    t_slot = nullptr;
    static_cast<ReaderSlot*>(slot)->owned.store(false, std::memory_order_release);
}

pthread_key_t SlotKey() {
    static const pthread_key_t key = [] {
        pthread_key_t k;
        pthread_key_create(&k, &ReleaseSlot);
        return k;
    }();
    return key;
}

void PushBack(RetiredValue* first, RetiredValue* last) noexcept {
    RetiredValue* head = g_shared.retired.load(std::memory_order_relaxed);
    do {
        last->nextRetired = head;
    } while (!g_shared.retired.compare_exchange_weak(head, first, std::memory_order_release,
                                                      std::memory_order_relaxed));
}

// Returns the values that no read section can see any more; the rest go
// back to the retired list.
RetiredValue* TakeReclaimableLocked() noexcept {
    RetiredValue* chain = g_shared.retired.exchange(nullptr, std::memory_order_acquire);
    if (!chain)
        return nullptr;
    ProcessBarrier();
    std::uint64_t oldest = std::numeric_limits<std::uint64_t>::max();
    for (ReaderSlot* slot = g_slots.load(std::memory_order_acquire); slot; slot = slot->next) {
        const std::uint64_t epoch = slot->epoch.load(std::memory_order_seq_cst);
        if (epoch != 0 && epoch < oldest)
            oldest = epoch;
    }
    RetiredValue* free = nullptr;
    RetiredValue* keepFirst = nullptr;
    RetiredValue* keepLast = nullptr;
    while (chain) {
        RetiredValue* next = chain->nextRetired;
        if (chain->epoch <= oldest) {
            chain->nextRetired = free;
            free = chain;
        } else {
            chain->nextRetired = keepFirst;
            keepFirst = chain;
            if (!keepLast)
                keepLast = chain;
        }
        chain = next;
    }
    if (keepFirst)
        PushBack(keepFirst, keepLast);
    return free;
}

void Destroy(RetiredValue* chain) noexcept {
    while (chain) {
        RetiredValue* next = chain->nextRetired;
        chain->destroy(chain);
        chain = next;
    }
}

}  // namespace

ReaderSlot* AcquireSlot() {
    HasProcessBarrier();
    ReaderSlot* slot = nullptr;
    for (ReaderSlot* s = g_slots.load(std::memory_order_acquire); s && !slot; s = s->next) {
        bool expected = false;
        if (!s->owned.load(std::memory_order_relaxed) &&
            s->owned.compare_exchange_strong(expected, true, std::memory_order_acquire))
            slot = s;
    }
    if (!slot) {
        slot = new ReaderSlot;
        slot->owned.store(true, std::memory_order_relaxed);
        ReaderSlot* head = g_slots.load(std::memory_order_relaxed);
        do {
            slot->next = head;
        } while (!g_slots.compare_exchange_weak(head, slot, std::memory_order_release, std::memory_order_relaxed));
    }
    t_slot = slot;
    pthread_setspecific(SlotKey(), slot);
    return slot;
}

// A reader never waits for a reclaimer: a busy lock means someone else is
// scanning, and whatever that scan misses stays for the next one.
void ReclaimAfterRead() noexcept {
    std::unique_lock lock(g_reclaimLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    RetiredValue* garbage = TakeReclaimableLocked();
    lock.unlock();
    Destroy(garbage);
}

}  // namespace read_section

void Retire(RetiredValue* value) noexcept {
    using read_section::g_shared;
    // A reader that sees this epoch or a later one entered after the
    // replacement and cannot see the value.
    value->epoch = g_shared.epoch.fetch_add(1, std::memory_order_seq_cst) + 1;
    read_section::PushBack(value, value);
}

void ReclaimRetired() noexcept {
    using namespace read_section;
    if (!g_shared.retired.load(std::memory_order_acquire))
        return;
    std::unique_lock lock(g_reclaimLock);
    RetiredValue* garbage = TakeReclaimableLocked();
    lock.unlock();
    Destroy(garbage);
}

}  // namespace ql::detail
