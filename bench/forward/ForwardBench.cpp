// What a forwarder costs the tracing application: buffered records with a
// forwarder attached (shipping over TCP to a collector on loopback) against
// the same records without, in the same run. The goal: at most 1.2 times.
// Beside them, the same records sent the plain ways, each in the same run:
//  - one send(2) of a formatted message each over the same loopback
//    connection: what shipping on the tracer's thread would cost;
//  - one syslog(3) call each, and one record each through spdlog's syslog
//    sink, as records per second and as times the tracer's own time without
//    a forwarder and with one;
//  - the tracer with a forwarder shipping to `local` (the system's socket).
// glibc's syslog(3) always writes to /dev/log, which build machines seldom
// have: the last three run in a child process with a /dev/log of its own, in
// a private mount namespace (see SyslogPeers.h), whose receiving thread
// counts every message so that a figure stands only with all delivered.
// Where no namespace can be made they are measured against the system's own
// /dev/log if there is one, and otherwise reported as not measured, with why.
//
//     orbalog-bench-forward [RECORDS]   (default 500,000)
//
// Once a long burst (the forwarder falls behind, its ring fills, and records
// are left to be read back from the log), once in short bursts with time
// between them for the forwarder to catch up (the hand-off alone).
//
// The tracer's thread is held on one core for both sides of the ratio, and
// so is the measuring thread of the child; the forwarder's thread, the
// collector and the child's receiver run on the other cores. Also prints how
// long the forwarder took to deliver them all, and the heap allocations on
// the trace path with a forwarder attached.

#include <Orbalog/TTraceForwarder.h>
#include <Orbalog/TTracing.h>

#include "../PinToOneCore.h"
#include "SyslogPeers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Heap allocations made by the thread that counts (the tracer's).
thread_local bool tCounting = false;
thread_local std::size_t tNews = 0;

double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A collector on loopback that takes every byte and throws it away.
class TSink
{
public:
    TSink()
    {
        FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(FListener, 16) != 0
            || ::getsockname(FListener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            std::abort();
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { Run(); });
    }
    ~TSink()
    {
        FStop = true;
        ::shutdown(FListener, SHUT_RDWR);
        ::close(FListener);
        FThread.join();
    }
    int Port() const { return FPort; }
    std::uint64_t Bytes() const { return FBytes.load(); }

private:
    void Run()
    {
        std::vector<std::thread> readers;
        while (!FStop) {
            const int fd = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                break;
            readers.emplace_back([this, fd] {
                char buffer[65536];
                ssize_t n;
                while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
                    FBytes += std::uint64_t(n);
                ::close(fd);
            });
        }
        for (std::thread &reader : readers)
            reader.detach();
    }

    int FListener = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<std::uint64_t> FBytes{0};
    std::thread FThread;
};

// Every thread of the process but the calling one (the tracer's) runs on the
// other cores, so that the forwarder's thread and the collector never take
// the tracer's core: what the ratio shows is the hand-off, as in an
// application whose shipping thread has a core of its own. On a machine with
// one core they share it.
void FreeOtherThreads()
{
    cpu_set_t others;
    CPU_ZERO(&others);
    const int tracerCore = sched_getcpu();
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    for (int cpu = 0; cpu < cores && cpu < CPU_SETSIZE; ++cpu) {
        if (cpu != tracerCore || cores == 1)
            CPU_SET(cpu, &others);
    }
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const pid_t self = ::gettid();
    for (const QString &task : tasks) {
        if (task.toInt() != self)
            sched_setaffinity(task.toInt(), sizeof others, &others);
    }
}

// The forwarder attached and connected, its thread off the tracer's core.
void Attach(Orbalog::TTraceForwarder &Forwarder, Orbalog::TTracing &Tracer, const QString &Collector)
{
    Forwarder.SetTracer(&Tracer);
    Forwarder.SetCollector(Collector);
    Forwarder.SetActive(true);
    QDeadlineTimer connecting(5000);
    while (!Forwarder.GetConnected() && !connecting.hasExpired())
        QThread::msleep(1);
    FreeOtherThreads();
}

// Collector: where the forwarder ships to; none attached when empty.
double traceRun(const QString &Path, long Records, const QString &Collector, double *Delivery)
{
    QFile::remove(Path);
    Orbalog::TTracing tracer;
    tracer.FileName = Path;
    Orbalog::TTraceForwarder forwarder;
    const bool forwarding = !Collector.isEmpty();
    if (forwarding)
        Attach(forwarder, tracer, Collector);
    tracer.StartTrace();
    const auto start = std::chrono::steady_clock::now();
    const double s = seconds([&] {
        for (long i = 0; i < Records; ++i)
            tracer.Trace(1, "Hello logger: msg number %d", int(i));
    });
    tracer.StopTrace();
    if (forwarding && Delivery != nullptr) {
        const qint64 all = Records + 3; // the banner and the start and stop markers too
        QDeadlineTimer waiting(120000);
        while (forwarder.GetDelivered() < all && !waiting.hasExpired())
            QThread::msleep(1);
        *Delivery = forwarder.GetDelivered() >= all
                        ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
                        : -1;
    }
    return s;
}

// Records in bursts of Burst, the forwarder given time between them to send
// all it holds (not counted): the hand-off itself, with the ring never full.
double burstRun(const QString &Path, long Records, long Burst, bool Forward, int Port)
{
    QFile::remove(Path);
    Orbalog::TTracing tracer;
    tracer.FileName = Path;
    Orbalog::TTraceForwarder forwarder;
    if (Forward)
        Attach(forwarder, tracer, QStringLiteral("tcp://127.0.0.1:%1").arg(Port));
    tracer.StartTrace();
    double total = 0;
    for (long done = 0; done < Records; done += Burst) {
        total += seconds([&] {
            for (long i = done; i < done + Burst; ++i)
                tracer.Trace(1, "Hello logger: msg number %d", int(i));
        });
        tracer.CommitTrace();
        // Without a forwarder too the tracer's thread rests between bursts
        // (other work may take its core and its caches meanwhile), as long
        // as the forwarder takes to deliver a burst.
        QDeadlineTimer waiting(10000);
        if (!Forward)
            QThread::msleep(2);
        while (Forward && forwarder.GetDelivered() < done + Burst + 2 && !waiting.hasExpired())
            QThread::msleep(1);
    }
    tracer.StopTrace();
    return total;
}

// One send(2) per record of the message a forwarder would make of it.
double sendRun(long Records, int Port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(Port));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        std::abort();
    char message[512];
    const double s = seconds([&] {
        for (long i = 0; i < Records; ++i) {
            char body[400];
            const int length = std::snprintf(body, sizeof body,
                                             "<14>1 2026-12-12T10:00:00.000000+01:00 host bench 1 TRACE "
                                             "[orbalog@32473 rec=\"%ld\" level=\"1\" file=\"/tmp/bench.log\"] "
                                             "\xEF\xBB\xBFHello logger: msg number %ld",
                                             i, i);
            const int framed = std::snprintf(message, sizeof message, "%d %s", length, body);
            if (::send(fd, message, std::size_t(framed), MSG_NOSIGNAL) < 0)
                std::abort();
        }
    });
    ::close(fd);
    return s;
}

// The better of two times in seconds, -1 standing for none.
double best(double A, double B)
{
    return A < 0 ? B : B < 0 ? A : std::min(A, B);
}

// The fewest messages that arrived in any round (-1: not counted).
long fewest(long A, long B)
{
    return A < 0 ? B : B < 0 ? A : std::min(A, B);
}

// A peer's line: its rate, and its time against the tracer's without a
// forwarder and with one, or why there is no figure.
void printPeer(const char *Name, double Seconds, long Records, double Without, double With)
{
    if (Seconds <= 0) {
        std::printf("%-30s not measured\n", Name);
        return;
    }
    std::printf("%-30s %10.0f rec/s   %5.2fx the tracer without a forwarder, %5.2fx with one\n", Name,
                Records / Seconds, Seconds / Without, Seconds / With);
}

// How many of a peer's messages reached /dev/log, over all rounds.
void printArrived(const char *Name, long Arrived, long Expected)
{
    if (Arrived == Expected)
        std::printf("  %s: all %ld messages arrived in every round\n", Name, Expected);
    else if (Arrived > Expected)
        std::printf("  %s: %ld messages arrived where %ld were expected\n", Name, Arrived, Expected);
    else if (Arrived >= 0)
        std::printf("  %s: NOT ALL DELIVERED, %ld of %ld messages arrived in the worst round\n", Name, Arrived,
                    Expected);
}

} // namespace

void *operator new(std::size_t size)
{
    if (tCounting)
        ++tNews;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

int main(int argc, char **argv)
{
    // The child that measures syslog(3) and its kin: before anything else,
    // while this process has one thread.
    if (IsSyslogPeerChild(argc, argv))
        return SyslogPeerChild(argc, argv, traceRun);

    QCoreApplication app(argc, argv);
    PinToOneCore();
    const long records = argc > 1 ? std::atol(argv[1]) : 500000;
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("bench.log"));
    TSink sink;
    FreeOtherThreads();

    // Best of three rounds each, taken in turn.
    const QString tcp = QStringLiteral("tcp://127.0.0.1:%1").arg(sink.Port());
    double without = 1e300, with = 1e300, delivery = 1e300;
    for (int round = 0; round < 3; ++round) {
        without = std::min(without, traceRun(log, records, QString(), nullptr));
        double delivered = 0;
        with = std::min(with, traceRun(log, records, tcp, &delivered));
        delivery = delivered < 0 ? -1 : std::min(delivery, delivered);
    }
    std::printf("%ld buffered records per run\n", records);
    std::printf("without a forwarder            %10.0f rec/s\n", records / without);
    std::printf("with a forwarder (tcp)         %10.0f rec/s   ratio %5.2fx (goal: at most 1.20x)\n", records / with,
                with / without);
    if (delivery < 0)
        std::printf("the forwarder did not deliver every record within 120 s\n");
    else
        std::printf("all delivered to the collector  %9.0f rec/s   (%.2f s from the first record)\n",
                    records / delivery, delivery);

    const long burst = 2000;
    const long bursts = std::min(records, 200000L);
    double burstWithout = 1e300, burstWith = 1e300;
    for (int round = 0; round < 3; ++round) {
        burstWithout = std::min(burstWithout, burstRun(log, bursts, burst, false, 0));
        burstWith = std::min(burstWith, burstRun(log, bursts, burst, true, sink.Port()));
    }
    std::printf("in bursts of %ld, the forwarder catching up between them (%ld records):\n", burst, bursts);
    std::printf("  without a forwarder          %10.0f rec/s\n", bursts / burstWithout);
    std::printf("  with a forwarder (tcp)       %10.0f rec/s   ratio %5.2fx (goal: at most 1.20x)\n",
                bursts / burstWith, burstWith / burstWithout);

    const double sent = sendRun(records, sink.Port());
    std::printf("send(2) per record, same link  %10.0f rec/s   %5.2fx the forwarded tracer's time\n", records / sent,
                sent / with);

    // The plain ways, best of three rounds in a child each, after all the
    // tracer's runs so that none of those follows the child's work.
    TPeerRound peers;
    for (int round = 0; round < 3 && peers.NotMeasured.isEmpty(); ++round) {
        const TPeerRound next = RunSyslogPeers(records, dir.filePath(QStringLiteral("peers.log")));
        peers.NotMeasured = next.NotMeasured;
        peers.OwnSocket = next.OwnSocket;
        peers.QueueLength = next.QueueLength;
        peers.Syslog = best(peers.Syslog, next.Syslog);
        peers.Spdlog = best(peers.Spdlog, next.Spdlog);
        peers.Without = best(peers.Without, next.Without);
        peers.Local = best(peers.Local, next.Local);
        peers.SyslogReceived = fewest(peers.SyslogReceived, next.SyslogReceived);
        peers.SpdlogReceived = fewest(peers.SpdlogReceived, next.SpdlogReceived);
        peers.LocalReceived = fewest(peers.LocalReceived, next.LocalReceived);
        peers.LocalExpected = next.LocalExpected;
    }
    if (!peers.NotMeasured.isEmpty()) {
        std::printf("syslog(3), spdlog's syslog sink and a forwarder to local: not measured: %s\n",
                    qPrintable(peers.NotMeasured));
    } else {
        printPeer("syslog(3) per record", peers.Syslog, records, without, with);
#ifdef ORBALOG_BENCH_SPDLOG
        printPeer("spdlog's syslog sink", peers.Spdlog, records, without, with);
#else
        std::printf("spdlog's syslog sink: not measured: built without spdlog\n");
#endif
        if (peers.Local > 0 && peers.Without > 0)
            std::printf(
                "with a forwarder (local)       %10.0f rec/s   ratio %5.2fx (against %.0f rec/s without one, in "
                "the same child)\n",
                records / peers.Local, peers.Local / peers.Without, records / peers.Without);
        if (peers.OwnSocket) {
            std::printf("  (measured in a child with a /dev/log of its own, in a private mount namespace; its queue "
                        "holds %ld datagrams)\n",
                        peers.QueueLength);
            printArrived("syslog(3)", peers.SyslogReceived, records);
            printArrived("spdlog's syslog sink", peers.SpdlogReceived, records);
            printArrived("forwarder to local", peers.LocalReceived, peers.LocalExpected);
        } else {
            std::printf("  (measured against the system's own /dev/log: what arrived is not counted)\n");
        }
    }

    // Heap use on the trace path with a forwarder attached.
    {
        Orbalog::TTracing tracer;
        tracer.FileName = log;
        Orbalog::TTraceForwarder forwarder;
        forwarder.SetTracer(&tracer);
        forwarder.SetCollector(QStringLiteral("tcp://127.0.0.1:%1").arg(sink.Port()));
        forwarder.SetActive(true);
        tracer.StartTrace();
        for (int i = 0; i < 1000; ++i)
            tracer.Trace(1, "Hello logger: msg number %d", i);
        QThread::msleep(200);
        const long counted = 100000;
        tCounting = true;
        for (long i = 0; i < counted; ++i)
            tracer.Trace(1, "Hello logger: msg number %d", int(i));
        tCounting = false;
        std::printf("heap on the tracer's thread with a forwarder attached: %zu operator new calls over %ld records\n",
                    tNews, counted);
        tracer.StopTrace();
    }
    return 0;
}
