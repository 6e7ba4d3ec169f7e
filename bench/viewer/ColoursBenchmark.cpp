// Run by hand: build/bench/viewer/orbalog-colours-bench [folder]
//
// One screen of the viewer painted over a log a real tracer wrote (records,
// errors, dumps, backtrace blocks): with the trace file's colours alone,
// with 30 colour rules of the user's on top (10 of them regular
// expressions, none matching, so every rule is tried on every line), and
// with no colours at all, the peer every figure is set against.

#include <Orbalog/TColourRule.h>
#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/TTracing.h>

#include "BenchTools.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace Orbalog;

namespace {

QString WriteLog(const QString &Folder)
{
    const QString path = QDir(Folder).filePath(QStringLiteral("colours-bench.log"));
    TTracing tracer;
    tracer.FileName = path;
    tracer.SetTraceLevel(2);
    tracer.BacktraceLevel = 3;
    tracer.BacktraceLines = 5;
    tracer.StartTrace();
    const char frame[] = "0123456789abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 20000; ++i) {
        tracer.Trace(1, "Sending file part %d of transfer %d to host-%d", i % 97, i / 97, i % 13);
        tracer.Trace(3, "queue depth %d", i % 17);
        if (i % 50 == 0)
            tracer.Trace(0, "Cannot reach host-%d (attempt %d)", i % 13, i);
        if (i % 40 == 0)
            tracer.TraceBuffer(2, "Receive", "frame", frame, 0, 45, 7);
    }
    tracer.StopTrace();
    return path;
}

QList<TColourRule> ThirtyRules()
{
    QList<TColourRule> rules;
    for (int i = 0; i < 30; ++i) {
        TColourRule rule;
        rule.RegularExpression = i % 3 == 0;
        rule.Text = rule.RegularExpression ? QStringLiteral("refused \\d+ by [a-z]+-%1").arg(i)
                                           : QStringLiteral("no such text %1").arg(i);
        rule.Background = QColor(200, 200, 255);
        rules << rule;
    }
    return rules;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();

    TTextFileViewer viewer;
    viewer.resize(1000, 800);
    viewer.SetFileName(WriteLog(folder));
    viewer.SetIsOpen(true);
    viewer.CountLines();
    viewer.show();
    viewer.SetCaretActualPos(viewer.LineCount() / 2, 0);
    QImage screen(viewer.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
        for (int i = 0; i < 20; ++i) {
            QPainter painter(&screen);
            viewer.viewport()->render(&painter);
        }
    };
    std::printf("One screen of %d rows painted (best of 15 runs of 20 paints):\n",
                viewer.viewport()->height() / std::max(1, viewer.fontMetrics().height()));
    viewer.SetTraceColours(false);
    const double plain = Bench::Best(15, paint) / 20;
    viewer.SetTraceColours(true);
    const double trace = Bench::Best(15, paint) / 20;
    viewer.SetColourRules(ThirtyRules());
    const double ruled = Bench::Best(15, paint) / 20;
    std::printf("  no colours                       %7.3f ms\n", plain * 1e3);
    std::printf("  trace file's colours             %7.3f ms  %.2fx\n", trace * 1e3, trace / plain);
    std::printf("  trace colours and 30 rules       %7.3f ms  %.2fx\n", ruled * 1e3, ruled / plain);
    return 0;
}
