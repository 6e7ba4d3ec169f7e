#pragma once
// Records from many threads into one tracer, and the check of the log they
// leave: every line whole (a separator or a record numbered in turn), every
// record there once, each thread's records in the order it traced them.

#include <Orbalog/TTracerEngine.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

// Threads x Records records "thread T record N" traced at level 1, while the
// tracer's own thread traces "owner record N" and turns its event loop.
inline void TraceFromThreads(Orbalog::TTracerEngine &Tracer, int Threads, int Records)
{
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&Tracer, &finished, t, Records] {
            for (int i = 0; i < Records; ++i)
                Tracer.Trace(1, "thread %d record %d", t, i);
            ++finished;
        });
    }
    for (int i = 0; finished.load() < Threads; ++i) {
        Tracer.Trace(1, "owner record %d", i);
        QCoreApplication::processEvents();
    }
    for (std::thread &worker : workers)
        worker.join();
}

// The log of a run that traced only that, from its banner to its end marker.
inline void CheckThreadedLog(const QByteArray &Log, int Threads, int Records)
{
    static const QRegularExpression separator(QStringLiteral("^------  .+ ------$"));
    static const QRegularExpression record(QStringLiteral("^ *(\\d+)  (?:thread (\\d+) |owner )record (\\d+)$"));
    const QList<QByteArray> lines = Log.split('\n');
    QVERIFY(Log.endsWith("<<<<<< End Tracing >>>>>>\r\n"));
    QVector<int> next(Threads, 0);
    int number = 2, owner = 0;
    for (qsizetype i = 0; i + 2 < lines.size(); ++i) { // the end marker and the empty rest last
        const QString line = QString::fromUtf8(lines[i]);
        QVERIFY2(line.endsWith(u'\r'), qPrintable(line));
        const QString text = line.chopped(1);
        if (i < 3 || separator.match(text).hasMatch())
            continue; // the first separator, the banner and the start marker
        const QRegularExpressionMatch m = record.match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        QCOMPARE(m.captured(1).toInt(), number++);
        const int n = m.captured(3).toInt();
        if (m.captured(2).isEmpty()) {
            QCOMPARE(n, owner++);
        } else {
            const int t = m.captured(2).toInt();
            QVERIFY(t < Threads);
            QCOMPARE(n, next[t]++);
        }
    }
    QCOMPARE(next, QVector<int>(Threads, Records));
}
