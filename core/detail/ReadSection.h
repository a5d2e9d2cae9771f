#pragma once

#include <atomic>
#include <cstdint>

namespace ql::detail {

// Lock-free readers of shared immutable values (the snapshot cells) and the
// deferred freeing of the values they replace.
//
// Every thread that reads owns a slot of its own in a process-wide registry.
// Entering its outermost read section a thread writes the current epoch into
// its slot; leaving it, it writes zero. Nothing that every reader writes is
// shared, so reads on many threads at once do not slow each other down.
//
// A writer that replaced a value retires the old one with the epoch that
// follows the replacement. A retired value is freed once every slot is
// either zero or holds that epoch or a later one: a thread that entered
// later read the replacement. The reclaimer makes the slots' last writes
// visible with one process-wide barrier (membarrier on Linux), which is what
// lets a reader enter with a plain store and a compiler barrier; where that
// barrier is missing readers pay for a sequentially consistent store instead.
//
// Conservative by design: a thread inside any read section keeps every value
// retired after it entered alive, whichever cell it reads, until it leaves
// its outermost section. Read sections nest; only the outermost one writes.

struct RetiredValue {
    RetiredValue* nextRetired = nullptr;
    std::uint64_t epoch = 0;
    void (*destroy)(RetiredValue*) noexcept = nullptr;
};

struct alignas(64) ReaderSlot {
    std::atomic<std::uint64_t> epoch{0};  // 0 while the owner is in no read section
    std::atomic<bool> owned{false};
    ReaderSlot* next = nullptr;  // the registry's list; slots are reused, never freed
};

namespace read_section {

// Read by every reader, written only by writers and reclaimers.
struct alignas(64) Shared {
    std::atomic<std::uint64_t> epoch{1};
    std::atomic<RetiredValue*> retired{nullptr};
    std::atomic<bool> lightFence{false};  // the process-wide barrier is in place
};
extern constinit Shared g_shared;

inline constinit thread_local ReaderSlot* t_slot = nullptr;
// The thread's nesting of read sections. Kept apart from the slot: the
// outermost section's check then reads a line that no one else ever looks at.
inline constinit thread_local unsigned t_depth = 0;

ReaderSlot* AcquireSlot();
void ReclaimAfterRead() noexcept;

}  // namespace read_section

// While alive, no value that was current at its construction is freed.
class ReadSection {
public:
    ReadSection() {
        using namespace read_section;
        if (t_depth != 0) {
            ++t_depth;
            return;
        }
        ReaderSlot* slot = t_slot;
        if (!slot) [[unlikely]]
            slot = AcquireSlot();
        t_depth = 1;
        const std::uint64_t epoch = g_shared.epoch.load(std::memory_order_acquire);
        // The slot's store must be seen before the reads that follow. The
        // reclaimer's barrier orders it when it exists; otherwise the store
        // itself is sequentially consistent, as are the reads of the values
        // and the reclaimer's reads of the slots.
        if (g_shared.lightFence.load(std::memory_order_relaxed)) [[likely]] {
            slot->epoch.store(epoch, std::memory_order_relaxed);
            std::atomic_signal_fence(std::memory_order_seq_cst);
        } else {
            slot->epoch.store(epoch, std::memory_order_seq_cst);
        }
    }

    ~ReadSection() {
        using namespace read_section;
        if (--t_depth != 0)
            return;
        t_slot->epoch.store(0, std::memory_order_release);
        // Values left to the last reader are freed by the first thread that
        // leaves once none can see them. Without the process-wide barrier
        // this check may miss a value retired just now, which then waits for
        // the next reader or writer; nothing is freed early either way.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (g_shared.retired.load(std::memory_order_relaxed)) [[unlikely]]
            ReclaimAfterRead();
    }

    ReadSection(const ReadSection&) = delete;
    ReadSection& operator=(const ReadSection&) = delete;
};

// Hands over a value that new readers can no longer reach (its replacement
// is installed); it is freed once no read section can still see it.
void Retire(RetiredValue* value) noexcept;

// Frees every retired value that no read section can still see; the values'
// destructors run on the calling thread, after every lock is released. Called
// by a writer after its change.
void ReclaimRetired() noexcept;

}  // namespace ql::detail
