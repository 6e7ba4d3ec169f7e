#include "WakeFence.h"

#include <mutex>

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Orbalog {

namespace WakeFence {

std::atomic<bool> GHeavyWorks{false};

namespace {

int Membarrier(int Command)
{
    return static_cast<int>(::syscall(__NR_membarrier, Command, 0, 0));
}

} // namespace

void Prepare()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const int supported = Membarrier(MEMBARRIER_CMD_QUERY);
        if (supported < 0 || (supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)
            return;
        if (Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) != 0)
            return;
        // A trial: a system that registers but refuses the command (a
        // sandbox filtering system calls) keeps the full fences.
        if (Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0)
            return;
        GHeavyWorks.store(true, std::memory_order_seq_cst);
    });
}

void Heavy()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (GHeavyWorks.load(std::memory_order_relaxed) && Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0) {
        // Refused from now on: the writers go back to the full fence. A
        // record published during this very look may go unseen until the
        // reader's next routine look (its housekeeping, a fraction of a
        // second later); none is lost.
        GHeavyWorks.store(false, std::memory_order_seq_cst);
    }
}

} // namespace WakeFence

} // namespace Orbalog
