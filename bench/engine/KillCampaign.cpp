// kill -9 at random moments, with the log's journal and without it.
//
//     orbalog-kill-campaign [RUNS] [FOLDER]   (default 200 runs each way; a temporary folder)
//
// Each run starts a child (this program again) that restarts the tracer on
// one log, so that it first recovers what the run before left, and then
// traces numbered records from its GUI thread in bursts of 200, half of the
// runs returning to the event loop between bursts and half staying in one
// turn. After each record's Trace has returned, the child publishes its
// number in a shared mapping. The child is killed with SIGKILL after a
// random 0 to 20 ms: often while it traces, sometimes while its start still
// recovers. Then a start in this process applies what is left, and the log
// is checked: every record up to the last one published must be there, once
// and in order, and no line may be cut. Records handed over from other
// threads are not part of it: the journal does not hold them yet.

#include <Orbalog/TTracing.h>
#include <Orbalog/private/TTracerEnginePrivate.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int Burst = 200;

std::atomic<long long> *MapAcknowledged(const char *Path)
{
    const int fd = ::open(Path, O_RDWR | O_CREAT, 0644);
    if (fd < 0 || ::ftruncate(fd, 4096) != 0)
        std::abort();
    void *place = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (place == MAP_FAILED)
        std::abort();
    return static_cast<std::atomic<long long> *>(place);
}

int Child(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // child LOG ACKFILE FIRST JOURNAL LOOP
    const QString log = QString::fromLocal8Bit(argv[2]);
    std::atomic<long long> *acknowledged = MapAcknowledged(argv[3]);
    long long next = std::atoll(argv[4]);
    Orbalog::SetLogJournals(std::atoi(argv[5]) != 0);
    const bool loop = std::atoi(argv[6]) != 0;
    Orbalog::TTracing tracer;
    tracer.FileName = log;
    tracer.RestartTrace();
    std::function<void()> burst = [&] {
        for (;;) {
            for (int i = 0; i < Burst; ++i) {
                tracer.Trace(1, "record %d", static_cast<int>(next));
                acknowledged->store(next, std::memory_order_release);
                ++next;
            }
            if (loop) {
                QTimer::singleShot(1, burst);
                return;
            }
            ::usleep(1000);
        }
    };
    QTimer::singleShot(0, burst);
    return app.exec();
}

struct Tally
{
    int Runs = 0;
    int RunsWithLoss = 0;
    long long Lost = 0;
    long long Duplicated = 0;
    int CutLines = 0;
    long long Acknowledged = 0;
};

// Checks the log from Offset on (where the check before ended, after a whole
// line); answers the number after the last record found.
long long Check(const QString &Log, qint64 &Offset, long long First, long long Acknowledged, Tally &Out)
{
    QFile file(Log);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(Offset))
        std::abort();
    const QByteArray text = file.readAll();
    Offset += text.size();
    long long expected = First, last = First - 1;
    bool lost = false;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        const QByteArray line = text.mid(at, end - at);
        at = end + 1;
        if (!line.endsWith('\r')) {
            ++Out.CutLines;
            continue;
        }
        const qsizetype mark = line.indexOf("  record ");
        if (mark < 0) {
            // Separators, the banner and the system records; anything else
            // is what is left of a cut line.
            if (!line.startsWith("------") && !line.contains("<<<<<<") && !line.contains("====="))
                ++Out.CutLines;
            continue;
        }
        const QByteArray rest = line.mid(mark + 9).chopped(1);
        bool ok = false;
        const long long number = rest.toLongLong(&ok);
        if (!ok) {
            ++Out.CutLines; // a line glued to a fragment
            continue;
        }
        if (number < expected) {
            ++Out.Duplicated;
            continue;
        }
        if (number > expected && expected <= Acknowledged) {
            Out.Lost += std::min(number, Acknowledged + 1) - expected;
            lost = true;
        }
        expected = number + 1;
        last = number;
    }
    if (expected <= Acknowledged) {
        Out.Lost += Acknowledged + 1 - expected;
        lost = true;
    }
    Out.RunsWithLoss += lost ? 1 : 0;
    Out.Acknowledged += Acknowledged >= First ? Acknowledged + 1 - First : 0;
    return std::max(last, Acknowledged) + 1;
}

Tally Campaign(const QString &Folder, int Runs, bool Journal)
{
    const QString log = Folder + (Journal ? QStringLiteral("/with.log") : QStringLiteral("/without.log"));
    const QByteArray ackPath = QFile::encodeName(log + QStringLiteral(".ack"));
    std::atomic<long long> *acknowledged = MapAcknowledged(ackPath.constData());
    Tally tally;
    long long next = 0;
    qint64 offset = 0;
    for (int run = 0; run < Runs; ++run) {
        acknowledged->store(next - 1, std::memory_order_relaxed);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("child"), log, QString::fromLocal8Bit(ackPath), QString::number(next),
                     QString::number(Journal ? 1 : 0), QString::number(run % 2)});
        if (!child.waitForStarted(30000))
            std::abort();
        QThread::usleep(QRandomGenerator::global()->bounded(20000));
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished(30000);
        const long long acked = acknowledged->load(std::memory_order_acquire);
        {
            Orbalog::SetLogJournals(true);
            Orbalog::TTracing tracer;
            tracer.FileName = log;
            tracer.RestartTrace();
            tracer.StopTrace();
        }
        next = Check(log, offset, next, acked, tally);
        ++tally.Runs;
    }
    return tally;
}

void Print(const char *Name, const Tally &T)
{
    std::printf("%-16s %4d runs  %9lld records acknowledged  %7lld lost in %3d runs  %5lld twice  %3d cut lines\n",
                Name, T.Runs, T.Acknowledged, T.Lost, T.RunsWithLoss, T.Duplicated, T.CutLines);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "child") == 0)
        return argc == 7 ? Child(argc, argv) : 2;
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    QTemporaryDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/orbalog-kill-XXXXXX") : QString());
    Print("with journal", Campaign(dir.path(), runs, true));
    Print("without journal", Campaign(dir.path(), runs, false));
    return 0;
}
