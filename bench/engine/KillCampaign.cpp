// kill -9 at random moments, with the log's journal and without it.
//
//     orbalog-kill-campaign [RUNS] [FOLDER]   (default 200 runs each way; a temporary folder)
//
// Each run starts a child (this program again) that restarts the tracer on
// one log, so that it first recovers what a run before left, and then
// traces numbered records from its GUI thread in bursts of 200, half of the
// runs returning to the event loop between bursts and half staying in one
// turn. After each record's Trace has returned, the child publishes its
// number in a shared mapping. The child is killed with SIGKILL after a
// random moment: every other run within 3 ms, often while its start still
// recovers what the run before it left. After every second run a start in
// this process applies what is left, and the log is checked: every record up
// to the last one published must be there, once and in order (a record whose
// Trace was under way at the kill may be missing), and no line may be cut. Records handed over from other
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
#include <set>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int Burst = 200;

// Two counters shared with the child: [0] the last record whose Trace has
// returned, [1] the last one whose Trace has begun.
std::atomic<long long> *MapCounters(const char *Path)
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
    // child LOG COUNTERS FIRST JOURNAL LOOP
    const QString log = QString::fromLocal8Bit(argv[2]);
    std::atomic<long long> *counters = MapCounters(argv[3]);
    long long next = std::atoll(argv[4]);
    Orbalog::SetLogJournals(std::atoi(argv[5]) != 0);
    const bool loop = std::atoi(argv[6]) != 0;
    Orbalog::TTracing tracer;
    tracer.FileName = log;
    tracer.RestartTrace();
    std::function<void()> burst = [&] {
        for (;;) {
            for (int i = 0; i < Burst; ++i) {
                counters[1].store(next, std::memory_order_release);
                tracer.Trace(1, "record %d", static_cast<int>(next));
                counters[0].store(next, std::memory_order_release);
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
    int KilledInStart = 0; // before the first record: in the start, recovery included
    int ChecksWithLoss = 0;
    long long Lost = 0;
    long long Duplicated = 0;
    int CutLines = 0;
    long long Acknowledged = 0;
};

// Checks the log from Offset on (where the check before ended, after a whole
// line): every record from First to Acknowledged must be there once and in
// order, but for those whose Trace was under way at a kill (Optional).
void Check(const QString &Log, qint64 &Offset, long long First, long long Acknowledged,
           const std::set<long long> &Optional, Tally &Out)
{
    QFile file(Log);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(Offset))
        std::abort();
    const QByteArray text = file.readAll();
    Offset += text.size();
    long long expected = First, lost = 0;
    const auto missing = [&](long long From, long long To) {
        for (long long n = From; n < To && n <= Acknowledged; ++n)
            lost += Optional.count(n) == 0 ? 1 : 0;
    };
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
        bool ok = false;
        const long long number = line.mid(mark + 9).chopped(1).toLongLong(&ok);
        if (!ok) {
            ++Out.CutLines; // a line glued to a fragment
            continue;
        }
        if (number < expected) {
            ++Out.Duplicated;
            continue;
        }
        missing(expected, number);
        expected = number + 1;
    }
    missing(expected, Acknowledged + 1);
    Out.Lost += lost;
    Out.ChecksWithLoss += lost > 0 ? 1 : 0;
    Out.Acknowledged += Acknowledged >= First ? Acknowledged + 1 - First : 0;
}

// Odd runs are killed within 3 ms, often while the child's start still
// recovers what the run before left (this process leaves it to the child);
// after even runs this process recovers and checks.
Tally Campaign(const QString &Folder, int Runs, bool Journal)
{
    const QString log = Folder + (Journal ? QStringLiteral("/with.log") : QStringLiteral("/without.log"));
    const QByteArray countersPath = QFile::encodeName(log + QStringLiteral(".counters"));
    std::atomic<long long> *counters = MapCounters(countersPath.constData());
    Tally tally;
    long long next = 0, first = 0, acknowledged = -1;
    std::set<long long> optional;
    qint64 offset = 0;
    for (int run = 0; run < Runs; ++run) {
        counters[0].store(next - 1, std::memory_order_relaxed);
        counters[1].store(next - 1, std::memory_order_relaxed);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("child"), log, QString::fromLocal8Bit(countersPath), QString::number(next),
                     QString::number(Journal ? 1 : 0), QString::number(run % 2)});
        if (!child.waitForStarted(30000))
            std::abort();
        QThread::usleep(QRandomGenerator::global()->bounded(run % 2 == 1 ? 3000 : 20000));
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished(30000);
        const long long acked = counters[0].load(std::memory_order_acquire);
        const long long begun = counters[1].load(std::memory_order_acquire);
        tally.KilledInStart += begun < next ? 1 : 0;
        if (begun > acked)
            optional.insert(begun);
        acknowledged = std::max(acknowledged, acked);
        next = std::max(next, begun + 1);
        ++tally.Runs;
        if (run % 2 == 1 && run + 1 < Runs)
            continue;
        {
            Orbalog::SetLogJournals(true);
            Orbalog::TTracing tracer;
            tracer.FileName = log;
            tracer.RestartTrace();
            tracer.StopTrace();
        }
        Check(log, offset, first, acknowledged, optional, tally);
        first = next;
        optional.clear();
    }
    return tally;
}

void Print(const char *Name, const Tally &T)
{
    std::printf("%-16s %4d runs (%3d killed in their start)  %9lld records acknowledged  %7lld lost (%3d checks)  "
                "%5lld twice  %3d cut lines\n",
                Name, T.Runs, T.KilledInStart, T.Acknowledged, T.Lost, T.ChecksWithLoss, T.Duplicated, T.CutLines);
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
