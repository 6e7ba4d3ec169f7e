#pragma once
// What the viewer benchmarks share: timing the best of some runs, running
// a peer tool on the same file, and the matching-lines count through the
// viewer's filter.

#include <Orbalog/private/TLineFilter.h>
#include <Orbalog/private/TTextDocument.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace Bench {

inline double Best(int Runs, const std::function<void()> &Work)
{
    double best = 1e30;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        Work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

inline bool Have(const QString &Program)
{
    return !QStandardPaths::findExecutable(Program).isEmpty();
}

// Runs Program Runs times; its time (best) and the number it printed.
struct TToolRun
{
    double Seconds = -1;
    long long Count = -1;
};

inline TToolRun Tool(const QString &Program, const QStringList &Arguments, int Runs = 3)
{
    TToolRun run;
    if (!Have(Program))
        return run;
    QByteArray output;
    run.Seconds = Best(Runs, [&] {
        QProcess process;
        process.start(Program, Arguments);
        process.waitForFinished(-1);
        output = process.readAllStandardOutput();
    });
    bool ok = false;
    run.Count = output.trimmed().split(' ').value(0).toLongLong(&ok); // wc adds the file name
    if (!ok)
        run.Count = output.trimmed().isEmpty() ? 0 : -1;
    return run;
}

// The filter over the whole document: its count of matching lines.
inline long long FilterCount(Orbalog::TTextDocument &Document, const Orbalog::TFilterOptions &Options)
{
    Orbalog::TLineFilter filter(Document);
    QSignalSpy finished(&filter, &Orbalog::TLineFilter::Finished);
    if (!filter.Start(Options))
        return -1;
    while (finished.isEmpty())
        finished.wait(60000);
    return filter.Count();
}

inline void Row(const char *What, double Ours, const TToolRun &Peer, const char *PeerName, double Target)
{
    if (Peer.Seconds < 0) {
        std::printf("%-44s ours %7.3f s   %s not installed: skipped\n", What, Ours, PeerName);
        return;
    }
    const double ratio = Ours / Peer.Seconds;
    std::printf("%-44s ours %7.3f s   %-8s %7.3f s   ratio %5.2f", What, Ours, PeerName, Peer.Seconds, ratio);
    if (Target > 0)
        std::printf("   (target <= %.1f) %s", Target, ratio <= Target ? "met" : "MISSED");
    std::printf("\n");
}

} // namespace Bench
