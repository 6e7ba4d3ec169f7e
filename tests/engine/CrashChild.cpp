// A small application for the crash tests: it traces RECORDS records (every
// tenth an error) inside one event-loop turn, then ends as MODE says:
//
//   orbalog-crash-child MODE RECORDS
//
//   segv    a real fault (a write to a page that allows none)
//   abort   std::abort()
//   throw   a format that does not fit its argument, raised out of the slot
//   kill    nothing: after the event loop has turned it prints "ready" and
//           waits to be killed
//   hold    ordinary records only; then, still inside that turn, it prints
//           "ready" and waits to be killed: its records are buffered
//   resets  the same with AutoReset on and a log of 30,000 bytes at most,
//           so that the log was started afresh several times on the way
//   chain   a real fault, with a SIGSEGV handler of the application's own
//           installed before the tracer started (it prints "own handler" and
//           exits with 7)
//   backtrace  a real fault, with a backtrace of 5 lines kept at level 2:
//           the records alternate between level 1 and level 2, none an error
//   handed  ordinary records 0..99 from the main thread, then RECORDS more
//           from each of two threads in turn (handed over, not yet taken
//           by the tracer's thread); then "ready", waiting to be killed
//   keeps   records 0..RECORDS-1 alternating between level 1 and level 2,
//           with a backtrace of 5 lines kept at level 2, then a worker
//           thread hands over "worker 0" at level 2; then "ready", waiting
//           to be killed
//   thread-segv  as keeps, then a real fault on the worker thread
//   optout  a real fault, the application having called DisableCrashFlush
//           first (it prints "untouched" when the SIGSEGV handler is still
//           the one it found); ordinary records only, so that nothing is
//           written through
//
// The log is Trace.log (and Trace.ERR) in the current folder.

#include <Orbalog/CrashFlush.h>
#include <Orbalog/TTracing.h>

#include <QCoreApplication>
#include <QTimer>

#include <thread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const std::string mode = argv[1];
    const int records = std::atoi(argv[2]);
    if (mode == "chain") {
        struct sigaction own{};
        own.sa_handler = [](int) {
            const char text[] = "own handler\n";
            if (write(STDOUT_FILENO, text, sizeof text - 1) < 0)
                _exit(8);
            _exit(7);
        };
        sigaction(SIGSEGV, &own, nullptr);
    }
    struct sigaction before{};
    sigaction(SIGSEGV, nullptr, &before);
    if (mode == "optout")
        Orbalog::DisableCrashFlush();
    Orbalog::TTracing tracer;
    const bool keeps = mode == "keeps" || mode == "thread-segv";
    if (mode == "backtrace" || keeps) {
        tracer.BacktraceLevel = 2;
        tracer.BacktraceLines = 5;
    }
    if (mode == "resets") {
        tracer.AutoReset = true;
        tracer.MaxSizeTrace = 30000;
    }
    tracer.StartTrace();

    const auto waitForKill = [] {
        const char ready[] = "ready\n";
        if (write(STDOUT_FILENO, ready, sizeof ready - 1) < 0)
            std::_Exit(3);
        for (;;)
            pause();
    };
    QTimer::singleShot(0, [&] {
        if (mode == "handed") {
            for (int i = 0; i < 100; ++i)
                tracer.Trace(1, "record %d", i);
            for (int from : {100, 100 + records})
                std::thread([&tracer, from, records] {
                    for (int i = from; i < from + records; ++i)
                        tracer.Trace(1, "record %d", i);
                }).join();
            waitForKill();
        }
        if (keeps) {
            for (int i = 0; i < records; ++i)
                tracer.Trace(1 + i % 2, "record %d", i);
            std::thread([&tracer, &mode] {
                tracer.Trace(2, "%s", "worker 0");
                if (mode == "thread-segv") {
                    void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                    *static_cast<volatile int *>(page) = 1;
                }
            }).join();
            waitForKill();
        }
        for (int i = 0; mode == "backtrace" && i < records; ++i)
            tracer.Trace(1 + i % 2, "record %d", i);
        for (int i = 0; mode != "backtrace" && i < records; ++i)
            tracer.Trace(i % 10 == 9 && mode != "optout" && mode != "hold" && mode != "resets" ? 0 : 1, "record %d", i);
        if (mode == "optout") {
            struct sigaction now{};
            sigaction(SIGSEGV, nullptr, &now);
            const char text[] = "untouched\n";
            if (now.sa_handler == before.sa_handler && write(STDOUT_FILENO, text, sizeof text - 1) < 0)
                std::_Exit(3);
        }
        if (mode == "hold" || mode == "resets")
            waitForKill();
        if (mode == "segv" || mode == "chain" || mode == "optout" || mode == "backtrace") {
            void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            *static_cast<volatile int *>(page) = 1;
        } else if (mode == "abort") {
            std::abort();
        } else if (mode == "throw") {
            const std::string_view misfit = "%d";
            tracer.Trace(1, misfit, "not a number");
        } else if (mode == "kill") {
            // Posted after the tracer's flush, so it runs once that is done.
            QTimer::singleShot(0, [] {
                const char ready[] = "ready\n";
                if (write(STDOUT_FILENO, ready, sizeof ready - 1) < 0)
                    std::_Exit(3);
            });
            return;
        }
        std::_Exit(4); // not reached
    });
    return app.exec();
}
