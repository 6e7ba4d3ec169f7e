/*
 * Runs one piece of work on a worker thread, then its finishing step on this object's thread,
 * emitting Progress on a timer while the work runs. Each Run or Cancel bumps FGeneration. The
 * queued finish of a replaced or cancelled run therefore sees a newer generation and does nothing.
 */
#include <Orbalog/private/TSearchTask.h>

namespace Orbalog {

TSearchTask::TSearchTask(QObject *Parent)
    : QObject(Parent)
{
    FTimer.setInterval(ProgressInterval);
    connect(&FTimer, &QTimer::timeout, this, [this] { Q_EMIT Progress(Done(), FTotal); });
}

TSearchTask::~TSearchTask()
{
    Cancel();
}

void TSearchTask::Join()
{
    if (FWorker.joinable())
        FWorker.join();
}

void TSearchTask::Run(std::int64_t Total, std::function<void()> Work, std::function<void()> Finish)
{
    Cancel();
    FCancel.store(false, std::memory_order_release);
    FDone.store(0, std::memory_order_relaxed);
    FTotal = Total;
    FRunning = true;
    const std::uint64_t generation = ++FGeneration;
    FTimer.start();
    FWorker = std::thread([this, generation, Work = std::move(Work), Finish = std::move(Finish)]() mutable {
        Work();
        QMetaObject::invokeMethod(
            this,
            [this, generation, Finish = std::move(Finish)] {
                if (generation != FGeneration || !FRunning)
                    return;
                Join();
                FRunning = false;
                FTimer.stop();
                Q_EMIT Progress(Done(), FTotal);
                Finish();
            },
            Qt::QueuedConnection);
    });
}

void TSearchTask::Cancel()
{
    FCancel.store(true, std::memory_order_release);
    // Join waits for Work to return, so Work must watch the cancel flag to end early.
    Join();
    ++FGeneration;
    FRunning = false;
    FTimer.stop();
}

} // namespace Orbalog
