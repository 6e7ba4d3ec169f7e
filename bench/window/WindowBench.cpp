// Records per second traced through a TOrbalog into the shown tracing window
// (display, status bar and caption live), against the same watch tracer
// settings on a bare TWatchTracing in a plain window: what the window and
// the component add to a record.
//
//     QT_QPA_PLATFORM=offscreen orbalog-bench-window [RECORDS]    (default 500,000)
//
// The event loop runs every 1000 records, as in an application that traces a
// burst and returns to its loop. Heap growth over a run is reported after it.

#include <Orbalog/TOrbalog.h>
#include <Orbalog/TViewTracing.h>
#include <Orbalog/TWatchTracing.h>
#include <Orbalog/private/TIniFile.h>

#include "../PinToOneCore.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>

namespace {

constexpr long Burst = 1000;
// The bare tracer gets the size the window's tracer has, so both paint as much.
QSize WatchSize(640, 350);

double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long long heapInUse()
{
    return static_cast<long long>(mallinfo2().uordblks);
}

template<class Tracer>
double traceRun(Tracer &tracer, long records, long long &heapGrowth)
{
    QApplication::processEvents();
    const long long before = heapInUse();
    const double s = seconds([&] {
        for (long i = 0; i < records; ++i) {
            tracer.Trace(1, "Hello logger: msg number %d", int(i));
            if (i % Burst == Burst - 1)
                QApplication::processEvents();
        }
        QApplication::processEvents();
    });
    heapGrowth = heapInUse() - before;
    return s;
}

// Every record was shown and logged: the display is full and the last
// record numbered as the last of the run.
void Check(const Orbalog::TWatchTracing &Watch, long Records)
{
    const Orbalog::TTraceLines &lines = Watch.Lines();
    const QString last = lines.Count() ? lines.Line(lines.Count() - 1) : QString();
    if (lines.Count() != Watch.LinesStored || Watch.RecordCount() != Records + 2
        || !last.endsWith(QStringLiteral("msg number %1").arg(Records - 1)))
        std::printf("warning: not every record was shown and logged (%d lines, last \"%s\")\n", int(lines.Count()),
                    qPrintable(last));
}

double windowRun(const QString &path, long records, long long &heapGrowth)
{
    Orbalog::TOrbalog orbalog;
    Orbalog::ViewTracing->resize(640, 400);
    orbalog.SetLogFileName(path);
    orbalog.SetShowOnStart(true);
    orbalog.SetTraceLevel(1);
    orbalog.SetWatchLevel(1);
    orbalog.StartTrace();
    QApplication::processEvents();
    WatchSize = Orbalog::ViewTracing->KXWatchTracing->size();
    const double s = traceRun(orbalog, records, heapGrowth);
    Check(*Orbalog::ViewTracing->KXWatchTracing, records);
    orbalog.StopTrace();
    return s;
}

double bareRun(const QString &path, long records, long long &heapGrowth)
{
    QWidget form;
    form.resize(WatchSize);
    auto *watch = new Orbalog::TWatchTracing(&form);
    form.show();
    watch->FileName = path;
    watch->SetTraceLevel(1);
    watch->SetWatchLevel(1);
    watch->StartTrace();
    const double s = traceRun(*watch, records, heapGrowth);
    Check(*watch, records);
    watch->StopTrace();
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    PinToOneCore();
    const long records = argc > 1 ? std::atol(argv[1]) : 500000;
    QTemporaryDir dir;
    Orbalog::SetIniDirectory(dir.path()); // no settings of the person's
    const QString log = dir.filePath(QStringLiteral("window.log"));

    double window = 1e300, bare = 1e300;
    long long windowGrowth = 0, bareGrowth = 0;
    for (int round = 0; round < 4; ++round) { // in turns, each side first twice
        long long g = 0;
        for (int side = 0; side < 2; ++side) {
            if ((side + round) % 2 == 0) {
                window = std::min(window, windowRun(log, records, g));
                windowGrowth = std::max(windowGrowth, g);
            } else {
                bare = std::min(bare, bareRun(log, records, g));
                bareGrowth = std::max(bareGrowth, g);
            }
        }
    }
    const double windowRate = records / window, bareRate = records / bare;
    std::printf("tracing window through TOrbalog  %10.0f rec/s\n", windowRate);
    std::printf("bare watch tracer                %10.0f rec/s   window/bare %5.2fx (target >= 0.9)\n", bareRate,
                windowRate / bareRate);
    std::printf("heap growth over a run of %ld records: window %lld bytes, bare %lld bytes\n", records, windowGrowth,
                bareGrowth);
    return 0;
}
