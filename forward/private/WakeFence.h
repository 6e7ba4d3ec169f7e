#pragma once
// The fence between a writer that publishes often and a reader that rarely
// goes to sleep. Each side stores something and then reads what the other
// stored (the writer: its position, then the reader's "sleeping" flag; the
// reader: its flag, then the writer's position); at least one of them must
// see the other's store. A full fence on both sides does it, but the writer
// would pay one for every record. Here the reader pays instead: before it
// looks again it has the system put every thread of the process through a
// full barrier (ProcessBarrier.h), so the writer needs no fence of its own,
// only the compiler kept from reordering. Where the system cannot do that, both
// sides fall back to the full fence. Internal to Orbalog::Forward.

#include <atomic>

namespace Orbalog {

namespace WakeFence {

// True once the heavy side is known to work; set at the first Prepare.
extern std::atomic<bool> GHeavyWorks;

// Makes the heavy side usable (registers the process with the system once).
// Call before any writer or reader uses the fence.
void Prepare();

// The writer's side: between its store and its look at the reader's flag.
inline void Light()
{
    if (GHeavyWorks.load(std::memory_order_relaxed)) [[likely]]
        std::atomic_signal_fence(std::memory_order_seq_cst);
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

// The reader's side: between its store and its look at the writer's.
void Heavy();

} // namespace WakeFence

} // namespace Orbalog
