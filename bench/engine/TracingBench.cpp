// Records per second of the file tracer against spdlog's single-threaded
// basic file sink, writing the same records in the same run: spdlog with its
// default pattern (a time stamp, the logger's name and the level before each
// message) and with the pattern "%v" (the message alone, about as many bytes
// per record as the tracer writes).
//
//     orbalog-bench-tracing [RECORDS] [FOLDER]   (default 2,000,000; a temporary folder)
//
// Also compares a buffered record with the log's journal (the default) and
// without it, counts heap allocations on the trace path, compares the committed case
// with one write system call per record, measures how long an auto reset
// holds the caller beside spdlog's rotating sink, and what the record that
// writes the once-a-second time separator costs. Give FOLDER on the file
// system that matters (the stall of a reset depends on it).

#include <Orbalog/TTracing.h>
#include <Orbalog/private/TTracerEnginePrivate.h>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include "../PinToOneCore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::size_t gNews = 0;

double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Result
{
    double orbalog;
    double peer;
};

// Runs both sides in turn a few times and keeps each side's best time, so a
// burst of other work on the machine does not decide a ratio.
Result bestOf(const std::function<double()> &orbalog, const std::function<double()> &peer)
{
    Result best{1e300, 1e300};
    for (int round = 0; round < 3; ++round) {
        best.orbalog = std::min(best.orbalog, orbalog());
        best.peer = std::min(best.peer, peer());
    }
    return best;
}

void print(const char *name, long records, Result r, const char *peer)
{
    std::printf("%-34s Orbalog %10.0f rec/s   %-18s %10.0f rec/s   ratio %5.2fx\n", name, records / r.orbalog, peer,
                records / r.peer, r.peer / r.orbalog);
}

std::shared_ptr<spdlog::logger> fileLogger(const std::string &path, bool flushEach, const char *pattern = nullptr)
{
    auto logger
        = std::make_shared<spdlog::logger>("bench", std::make_shared<spdlog::sinks::basic_file_sink_st>(path, true));
    if (pattern)
        logger->set_pattern(pattern);
    if (flushEach)
        logger->flush_on(spdlog::level::info);
    return logger;
}

template<class Record>
double traceRun(const QString &path, bool commit, long records, Record record,
                const std::function<void(Orbalog::TTracing &)> &setUp = {})
{
    // The last run's log goes first: emptied by the tracer, its blocks would
    // be freed in the background during this run (spdlog's sink empties its
    // file before the clock starts too).
    QFile::remove(path);
    Orbalog::TTracing tracer;
    tracer.FileName = path;
    tracer.AlwaysCommit = commit;
    if (setUp)
        setUp(tracer);
    tracer.StartTrace();
    const double s = seconds([&] {
        for (long i = 0; i < records; ++i)
            record(tracer, i);
    });
    tracer.StopTrace();
    return s;
}

template<class Record>
double spdlogRun(const std::string &path, bool flushEach, long records, Record record, const char *pattern = nullptr)
{
    auto logger = fileLogger(path, flushEach, pattern);
    const double s = seconds([&] {
        for (long i = 0; i < records; ++i)
            record(*logger, i);
    });
    logger->flush();
    return s;
}

// One write(2) of a record-sized line per record: the floor for a committed record.
double writeRun(const std::string &path, long records, std::size_t length)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string line(length, 'x');
    const double s = seconds([&] {
        for (long i = 0; i < records; ++i)
            if (::write(fd, line.data(), line.size()) < 0)
                std::abort();
    });
    ::close(fd);
    return s;
}

void allocationsPerRecord(const QString &path)
{
    Orbalog::TTracing tracer;
    tracer.FileName = path;
    tracer.StartTrace();
    const std::string text(400, 't');
    for (int i = 0; i < 1000; ++i)
        tracer.Trace(1, "Hello logger: msg number %d", i); // warm up
    const std::size_t news = gNews;
    const auto heap = mallinfo2().uordblks;
    const long records = 200000;
    for (long i = 0; i < records; ++i) {
        tracer.Trace(1, "Hello logger: msg number %d", int(i));
        tracer.Trace(2, "%s", text);
    }
    std::printf("heap on the trace path: %zu operator new calls, %+lld bytes in use over %ld records\n", gNews - news,
                static_cast<long long>(mallinfo2().uordblks) - static_cast<long long>(heap), 2 * records);
    tracer.StopTrace();
}

double microseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto i = static_cast<std::size_t>(p * double(values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
}

// How long the call that starts a fresh log holds its caller: the tracer's
// auto reset past MaxSizeTrace (1,000,000 bytes, the default, no copy kept),
// against spdlog's rotating sink at the same size (3 files kept, so that
// each rotation also deletes the oldest one).
void resetStalls(const QString &folder, int resets)
{
    const char *const message = "Hello logger: msg number %d";
    std::vector<double> orbalog, peer, others;
    {
        Orbalog::TTracing tracer;
        tracer.FileName = folder + QStringLiteral("/reset.log");
        tracer.AutoReset = true;
        tracer.StartTrace();
        for (int i = 0; int(orbalog.size()) < resets; ++i) {
            const qint32 before = tracer.RecordCount();
            const auto start = std::chrono::steady_clock::now();
            tracer.Trace(1, message, i);
            const auto took = std::chrono::steady_clock::now() - start;
            (tracer.RecordCount() < before ? orbalog : others).push_back(microseconds(took));
        }
        tracer.StopTrace();
    }
    {
        const std::size_t maxSize = 1000000;
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_st>(
            (folder + QStringLiteral("/rotating.log")).toStdString(), maxSize, 3);
        spdlog::logger logger("bench", sink);
        logger.set_pattern("%v"); // so the bytes of each record, and each rotation, are known here
        std::size_t size = 0;
        char text[64];
        for (int i = 0; int(peer.size()) < resets; ++i) {
            const int length = std::snprintf(text, sizeof text, "Hello logger: msg number %d", i);
            const bool rotates = size + std::size_t(length) + 1 > maxSize;
            size = rotates ? std::size_t(length) + 1 : size + std::size_t(length) + 1;
            const auto start = std::chrono::steady_clock::now();
            logger.info("Hello logger: msg number {}", i);
            const auto took = std::chrono::steady_clock::now() - start;
            if (rotates)
                peer.push_back(microseconds(took));
        }
    }
    std::printf("%-34s Orbalog p50 %7.3f ms  p99 %7.3f ms  max %7.3f ms   spdlog rotating p50 %7.3f ms  p99 %7.3f ms"
                "  max %7.3f ms   (%d each)\n",
                "fresh log past 1,000,000 bytes", percentile(orbalog, 0.5) / 1000, percentile(orbalog, 0.99) / 1000,
                percentile(orbalog, 1.0) / 1000, percentile(peer, 0.5) / 1000, percentile(peer, 0.99) / 1000,
                percentile(peer, 1.0) / 1000, resets);
    // The old file's blocks are freed in the background: the records around
    // the resets must not pay for it instead.
    std::printf("%-34s Orbalog p99.9 %6.3f ms  max %6.3f ms  (%zu records)\n", "records between the resets",
                percentile(others, 0.999) / 1000, percentile(others, 1.0) / 1000, others.size());
}

// The record that writes the time separator of a new second, against the
// other records of the same steady stream (one every 250 microseconds, the
// thread busy in between, as an application that traces often).
void separatorCost(const QString &folder, int seconds)
{
    Orbalog::TTracing tracer;
    tracer.FileName = folder + QStringLiteral("/separator.log");
    tracer.StartTrace();
    std::vector<double> separator, plain;
    time_t last = std::time(nullptr);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        const auto due = std::chrono::steady_clock::now() + std::chrono::microseconds(250);
        while (std::chrono::steady_clock::now() < due)
            ;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const auto start = std::chrono::steady_clock::now();
        tracer.Trace(1, "record %d", i);
        const auto took = std::chrono::steady_clock::now() - start;
        // A call whose second differs from the one before writes the separator.
        (now.tv_sec != last ? separator : plain).push_back(microseconds(took));
        last = now.tv_sec;
    }
    tracer.StopTrace();
    // The first call of a second may have read the clock a hair before it.
    std::printf("%-34s p50 %6.2f us  max %6.2f us   (%zu of them; other records p50 %5.2f us)\n",
                "record writing a time separator", percentile(separator, 0.5), percentile(separator, 1.0),
                separator.size(), percentile(plain, 0.5));
}

} // namespace

void *operator new(std::size_t size)
{
    ++gNews;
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
    QCoreApplication app(argc, argv);
    PinToOneCore();
    const long records = argc > 1 ? std::atol(argv[1]) : 2000000;
    const long committed = records / 20;
    QTemporaryDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/orbalog-bench-XXXXXX") : QString());
    const QString log = dir.filePath(QStringLiteral("bench.log"));
    const std::string peer = dir.filePath(QStringLiteral("spdlog.log")).toStdString();
    const std::string text(400, 'x');
    std::printf("%ld records per buffered case, %ld per committed case; spdlog with its default pattern\n", records,
                committed);

    const Result shortRecord = bestOf(
        [&] {
            return traceRun(log, false, records,
                            [](auto &t, long i) { t.Trace(1, "Hello logger: msg number %d", int(i)); });
        },
        [&] {
            return spdlogRun(peer, false, records, [](auto &l, long i) { l.info("Hello logger: msg number {}", i); });
        });
    print("short message, one integer", records, shortRecord, "spdlog basic_st");

    const Result longRecord
        = bestOf([&] { return traceRun(log, false, records, [&](auto &t, long) { t.Trace(1, "%s", text); }); },
                 [&] { return spdlogRun(peer, false, records, [&](auto &l, long) { l.info("{}", text); }); });
    print("400-byte text", records, longRecord, "spdlog basic_st");

    // The same with spdlog writing the message alone.
    const Result shortBare = bestOf(
        [&] {
            return traceRun(log, false, records,
                            [](auto &t, long i) { t.Trace(1, "Hello logger: msg number %d", int(i)); });
        },
        [&] {
            return spdlogRun(
                peer, false, records, [](auto &l, long i) { l.info("Hello logger: msg number {}", i); }, "%v");
        });
    print("short message, one integer", records, shortBare, "spdlog basic \"%v\"");
    const Result longBare
        = bestOf([&] { return traceRun(log, false, records, [&](auto &t, long) { t.Trace(1, "%s", text); }); },
                 [&] { return spdlogRun(peer, false, records, [&](auto &l, long) { l.info("{}", text); }, "%v"); });
    print("400-byte text", records, longBare, "spdlog basic \"%v\"");

    // The journal: the same buffered records with it and without it.
    const auto withAndWithout = [&](const char *name, auto record) {
        const Result r = bestOf([&] { return traceRun(log, false, records, record); },
                                [&] {
                                    Orbalog::SetLogJournals(false);
                                    const double s = traceRun(log, false, records, record);
                                    Orbalog::SetLogJournals(true);
                                    return s;
                                });
        std::printf("%-34s journal %10.0f rec/s   none %10.0f rec/s   cost %5.2fx\n", name, records / r.orbalog,
                    records / r.peer, r.orbalog / r.peer);
    };
    withAndWithout("journal, short message",
                   [](auto &t, long i) { t.Trace(1, "Hello logger: msg number %d", int(i)); });
    withAndWithout("journal, 400-byte text", [&](auto &t, long) { t.Trace(1, "%s", text); });

    // The backtrace: a record kept and not written against the same record
    // written; a record outside both levels with a backtrace on against one
    // with none.
    const auto keep = [](Orbalog::TTracing &t) {
        t.BacktraceLevel = 2;
        t.BacktraceLines = 1000;
    };
    const auto atLevel
        = [](int level) { return [level](auto &t, long i) { t.Trace(level, "Hello logger: msg number %d", int(i)); }; };
    const Result kept = bestOf([&] { return traceRun(log, false, records, atLevel(2), keep); },
                               [&] { return traceRun(log, false, records, atLevel(1)); });
    std::printf("%-34s kept    %10.0f rec/s   written %10.0f rec/s   cost %5.2fx\n", "backtrace, record kept",
                records / kept.orbalog, records / kept.peer, kept.orbalog / kept.peer);
    const Result outside = bestOf([&] { return traceRun(log, false, records, atLevel(3), keep); },
                                  [&] { return traceRun(log, false, records, atLevel(3)); });
    std::printf("%-34s on      %10.0f rec/s   off     %10.0f rec/s   cost %5.2fx\n", "backtrace, record outside both",
                records / outside.orbalog, records / outside.peer, outside.orbalog / outside.peer);

    const auto committedTrace = [&] {
        return traceRun(log, true, committed,
                        [](auto &t, long i) { t.Trace(1, "Hello logger: msg number %d", int(i)); });
    };
    const Result commit = bestOf(committedTrace, [&] {
        return spdlogRun(peer, true, committed, [](auto &l, long i) { l.info("Hello logger: msg number {}", i); });
    });
    print("every record committed", committed, commit, "spdlog flush_on");

    // The same committed records against one write(2) of a record's length each.
    const Result floor = bestOf(committedTrace, [&] { return writeRun(peer, committed, 41); });
    std::printf("%-34s Orbalog %8.3f us/rec   one write(2)       %8.3f us/rec   ratio %5.2fx\n",
                "committed record vs write(2)", floor.orbalog / committed * 1e6, floor.peer / committed * 1e6,
                floor.orbalog / floor.peer);
    allocationsPerRecord(log);
    resetStalls(dir.path(), 100);
    separatorCost(dir.path(), 12);
    return 0;
}
