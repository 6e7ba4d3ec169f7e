#pragma once
// Runs one whole-file pass (a search, a filter) on a worker thread of its
// own, so the GUI thread never waits for it. The work reads the cancel flag
// and adds the bytes it has passed over to the done counter; while it runs,
// Progress is signalled about twenty times a second on the owner's thread,
// and when it ends the finishing step runs there too. Cancel stops the
// work and waits for the thread, and its finishing step never runs.

#include <Orbalog/OrbalogCoreExport.h>

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace Orbalog {

class ORBALOG_CORE_EXPORT TSearchTask : public QObject
{
    Q_OBJECT

public:
    static constexpr int ProgressInterval = 50;

    explicit TSearchTask(QObject *Parent = nullptr);
    ~TSearchTask() override;

    // Cancels any run, then runs Work on the worker thread and Finish on this
    // object's thread once Work has returned (not when cancelled).
    void Run(std::int64_t Total, std::function<void()> Work, std::function<void()> Finish);
    void Cancel();
    bool IsRunning() const noexcept { return FRunning; }

    const std::atomic<bool> &CancelFlag() const noexcept { return FCancel; }
    std::atomic<std::int64_t> &DoneCounter() noexcept { return FDone; }
    std::int64_t Done() const noexcept { return FDone.load(std::memory_order_relaxed); }
    std::int64_t Total() const noexcept { return FTotal; }

Q_SIGNALS:
    void Progress(qint64 Done, qint64 Total);

private:
    void Join();

    std::thread FWorker;
    std::atomic<bool> FCancel{false};
    std::atomic<std::int64_t> FDone{0};
    std::int64_t FTotal = 0;
    std::uint64_t FGeneration = 0;
    bool FRunning = false;
    QTimer FTimer;
};

} // namespace Orbalog
