// kill -9 at random moments, with the log's journal and without it.
//
//     orbalog-kill-campaign [RUNS] [FOLDER]   (default 200 runs each way; a temporary folder)
//
// Each run starts a child (this program again) that restarts the tracer on
// one log, so that it first recovers what a run before left, and then
// traces numbered records in bursts of 200 from its GUI thread, half of the
// runs returning to the event loop between bursts and half staying in one
// turn, and from two worker threads, whose records are handed over to the
// GUI thread. After each record's Trace has returned, the child publishes its
// number (one count per thread) in a shared mapping. The child is killed with SIGKILL after a
// random moment: every other run within 3 ms, often while its start still
// recovers what the run before it left. After every second run a start in
// this process applies what is left, and the log is checked: every record up
// to the last one published must be there, once and in the order of its
// thread (a record whose Trace was under way at the kill may be missing), and
// no line may be cut.

#include <Orbalog/TTracing.h>
#include <Orbalog/private/TTracerEnginePrivate.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int Burst = 200;
// The threads that trace: the GUI thread, then two workers.
constexpr int Streams = 3;
constexpr char StreamName[Streams] = {'g', 'a', 'b'};

// Two counters per thread shared with the child: [2s] the last record whose
// Trace has returned, [2s + 1] the last one whose Trace has begun.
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
    // child LOG COUNTERS FIRST-G FIRST-A FIRST-B JOURNAL LOOP
    const QString log = QString::fromLocal8Bit(argv[2]);
    std::atomic<long long> *counters = MapCounters(argv[3]);
    long long next[Streams];
    for (int s = 0; s < Streams; ++s)
        next[s] = std::atoll(argv[4 + s]);
    Orbalog::SetLogJournals(std::atoi(argv[7]) != 0);
    const bool loop = std::atoi(argv[8]) != 0;
    Orbalog::TTracing tracer;
    tracer.FileName = log;
    tracer.RestartTrace();
    const auto trace = [&](int Stream) {
        counters[2 * Stream + 1].store(next[Stream], std::memory_order_release);
        tracer.Trace(1, "record %c %d", StreamName[Stream], static_cast<int>(next[Stream]));
        counters[2 * Stream].store(next[Stream], std::memory_order_release);
        ++next[Stream];
    };
    std::function<void()> burst = [&] {
        for (;;) {
            for (int i = 0; i < Burst; ++i)
                trace(0);
            if (loop) {
                QTimer::singleShot(1, burst);
                return;
            }
            ::usleep(1000);
        }
    };
    QTimer::singleShot(0, burst);
    // The workers begin once the tracer runs; they are killed with the process.
    for (int s = 1; s < Streams; ++s)
        std::thread([&trace, s] {
            for (;;) {
                for (int i = 0; i < Burst; ++i)
                    trace(s);
                ::usleep(1500);
            }
        }).detach();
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
// line): for each thread, every record from First to Acknowledged must be
// there once and in order, but for those whose Trace was under way at a kill
// (Optional).
void Check(const QString &Log, qint64 &Offset, const long long (&First)[Streams],
           const long long (&Acknowledged)[Streams], const std::set<long long> (&Optional)[Streams], Tally &Out)
{
    QFile file(Log);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(Offset))
        std::abort();
    const QByteArray text = file.readAll();
    Offset += text.size();
    long long expected[Streams], lost = 0;
    std::copy(std::begin(First), std::end(First), expected);
    const auto missing = [&](int Stream, long long From, long long To) {
        for (long long n = From; n < To && n <= Acknowledged[Stream]; ++n)
            lost += Optional[Stream].count(n) == 0 ? 1 : 0;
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
        const int stream = int(std::find(StreamName, StreamName + Streams, line.at(mark + 9)) - StreamName);
        bool ok = false;
        const long long number = line.mid(mark + 11).chopped(1).toLongLong(&ok);
        if (!ok || stream == Streams || line.at(mark + 10) != ' ') {
            ++Out.CutLines; // a line glued to a fragment
            continue;
        }
        if (number < expected[stream]) {
            ++Out.Duplicated;
            continue;
        }
        missing(stream, expected[stream], number);
        expected[stream] = number + 1;
    }
    for (int s = 0; s < Streams; ++s) {
        missing(s, expected[s], Acknowledged[s] + 1);
        Out.Acknowledged += Acknowledged[s] >= First[s] ? Acknowledged[s] + 1 - First[s] : 0;
    }
    Out.Lost += lost;
    Out.ChecksWithLoss += lost > 0 ? 1 : 0;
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
    long long next[Streams] = {}, first[Streams] = {}, acknowledged[Streams] = {-1, -1, -1};
    std::set<long long> optional[Streams];
    qint64 offset = 0;
    for (int run = 0; run < Runs; ++run) {
        QStringList arguments = {QStringLiteral("child"), log, QString::fromLocal8Bit(countersPath)};
        for (int s = 0; s < Streams; ++s) {
            counters[2 * s].store(next[s] - 1, std::memory_order_relaxed);
            counters[2 * s + 1].store(next[s] - 1, std::memory_order_relaxed);
            arguments << QString::number(next[s]);
        }
        arguments << QString::number(Journal ? 1 : 0) << QString::number(run % 2);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), arguments);
        if (!child.waitForStarted(30000))
            std::abort();
        QThread::usleep(QRandomGenerator::global()->bounded(run % 2 == 1 ? 3000 : 20000));
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished(30000);
        for (int s = 0; s < Streams; ++s) {
            const long long acked = counters[2 * s].load(std::memory_order_acquire);
            const long long begun = counters[2 * s + 1].load(std::memory_order_acquire);
            if (s == 0)
                tally.KilledInStart += begun < next[s] ? 1 : 0;
            if (begun > acked)
                optional[s].insert(begun);
            acknowledged[s] = std::max(acknowledged[s], acked);
            next[s] = std::max(next[s], begun + 1);
        }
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
        for (int s = 0; s < Streams; ++s) {
            first[s] = next[s];
            optional[s].clear();
        }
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
        return argc == 9 ? Child(argc, argv) : 2;
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    QTemporaryDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/orbalog-kill-XXXXXX") : QString());
    Print("with journal", Campaign(dir.path(), runs, true));
    Print("without journal", Campaign(dir.path(), runs, false));
    return 0;
}
