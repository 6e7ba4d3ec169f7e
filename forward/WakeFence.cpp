#include "WakeFence.h"

#include <Orbalog/private/ProcessBarrier.h>

#include <mutex>

namespace Orbalog {

namespace WakeFence {

std::atomic<bool> GHeavyWorks{false};

void Prepare()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // A system that has no such barrier, or refuses it (a sandbox
        // filtering system calls), keeps the full fences.
        if (EnableProcessBarrier())
            GHeavyWorks.store(true, std::memory_order_seq_cst);
    });
}

void Heavy()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (GHeavyWorks.load(std::memory_order_relaxed) && !ProcessBarrier()) {
        // Refused from now on: the writers go back to the full fence. A
        // record published during this very look may go unseen until the
        // reader's next routine look (its housekeeping, a fraction of a
        // second later); none is lost.
        GHeavyWorks.store(false, std::memory_order_seq_cst);
    }
}

} // namespace WakeFence

} // namespace Orbalog
