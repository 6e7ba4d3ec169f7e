#include <Orbalog/private/FileDisposer.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <ctime>

#include <sys/stat.h>
#include <unistd.h>

namespace Orbalog {

namespace {

struct TDisposer
{
    std::mutex Mutex;
    std::condition_variable Wake;
    std::vector<int> Pending;
    pid_t Served = 0; // the process whose thread serves the queue (a forked child starts its own)
};

// Never destroyed: the thread may still be closing a file while the process
// runs its static destructors on the way out.
TDisposer &Disposer()
{
    static TDisposer *disposer = new TDisposer;
    return *disposer;
}

// Frees the file's blocks a piece at a time, then closes it. One large free
// keeps the file system's journal busy for milliseconds, and every other
// thread that needs it meanwhile (the tracer creating its next file, or
// extending one) waits; small pieces with a pause between let them through.
void Release(int Fd)
{
    constexpr off_t Piece = 256 * 1024;
    struct stat st{};
    if (::fstat(Fd, &st) == 0) {
        for (off_t size = st.st_size; size > 0;) {
            size = size > Piece ? size - Piece : 0;
            if (::ftruncate(Fd, size) != 0)
                break;
            const timespec pause{0, 1000000};
            ::nanosleep(&pause, nullptr);
        }
    }
    ::close(Fd);
}

[[noreturn]] void Serve(TDisposer *Disposer)
{
    std::unique_lock<std::mutex> lock(Disposer->Mutex);
    for (;;) {
        Disposer->Wake.wait(lock, [Disposer] { return !Disposer->Pending.empty(); });
        const int fd = Disposer->Pending.back();
        Disposer->Pending.pop_back();
        lock.unlock();
        Release(fd);
        lock.lock();
    }
}

} // namespace

void CloseInBackground(int Fd) noexcept
{
    TDisposer &disposer = Disposer();
    try {
        const std::lock_guard<std::mutex> lock(disposer.Mutex);
        if (disposer.Served != ::getpid()) {
            std::thread(Serve, &disposer).detach();
            disposer.Served = ::getpid();
        }
        disposer.Pending.push_back(Fd);
    } catch (...) {
        ::close(Fd);
        return;
    }
    disposer.Wake.notify_one();
}

} // namespace Orbalog
