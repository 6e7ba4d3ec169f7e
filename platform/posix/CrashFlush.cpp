#include <Orbalog/CrashFlush.h>

#include <Orbalog/private/TTextFile.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <mutex>

namespace Orbalog {

namespace {

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int SignalCount = sizeof FatalSignals / sizeof FatalSignals[0];

std::atomic<bool> Disabled{false};
struct sigaction Previous[SignalCount];
std::terminate_handler PreviousTerminate = nullptr;

// Hands a signal on to the handler in place before ours.
void Chain(int Signal, siginfo_t *Info, void *Context)
{
    int i = 0;
    while (i < SignalCount && FatalSignals[i] != Signal)
        ++i;
    if (i == SignalCount)
        return;
    const struct sigaction &previous = Previous[i];
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        if (previous.sa_sigaction != nullptr) {
            previous.sa_sigaction(Signal, Info, Context);
            return;
        }
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(Signal);
        return;
    }
    // The default action (or none): put it back and let it happen. A fault
    // meets it when the faulting instruction runs again on return; a signal
    // that was sent (kill, raise, abort) is sent again, and arrives once this
    // handler has returned.
    ::sigaction(Signal, &previous, nullptr);
    if (Info == nullptr || Info->si_code <= 0)
        ::raise(Signal);
}

void OnFatalSignal(int Signal, siginfo_t *Info, void *Context)
{
    if (!Disabled.load(std::memory_order_acquire))
        TTextFile::FlushAllAtCrash();
    Chain(Signal, Info, Context);
}

[[noreturn]] void OnTerminate()
{
    if (!Disabled.load(std::memory_order_acquire))
        TTextFile::FlushAllAtCrash();
    if (PreviousTerminate != nullptr)
        PreviousTerminate();
    std::abort();
}

void Install()
{
    struct sigaction action{};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < SignalCount; ++i)
        ::sigaction(FatalSignals[i], &action, &Previous[i]);
    PreviousTerminate = std::set_terminate(OnTerminate);
}

} // namespace

void InstallCrashFlush()
{
    static std::once_flag installed;
    if (Disabled.load(std::memory_order_acquire))
        return;
    std::call_once(installed, Install);
}

void DisableCrashFlush() noexcept
{
    Disabled.store(true, std::memory_order_release);
}

} // namespace Orbalog
