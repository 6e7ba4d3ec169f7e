// The document as a live file's text: lines appended while it is open,
// the file emptied, truncated, rewritten or replaced under it, and the find
// that runs off the GUI thread.

#include <TextTestFiles.h>

#include <Orbalog/private/TTextDocument.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Orbalog;

// Registers TChange with Qt's meta-type system, so a data column and QVariant::value can carry it.
Q_DECLARE_METATYPE(Orbalog::TTextDocument::TChange)

namespace {

// QFile closes when it goes out of scope, so the bytes are written before the caller waits for the
// document to see them.
void Append(const QString &Path, const QByteArray &Bytes)
{
    QFile file(Path);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(Bytes), Bytes.size());
}

} // namespace

class TTextDocumentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsAppendedLines();
    void followsLargeGrowthInBackground();
    void reloadsChangedFile_data();
    void reloadsChangedFile();
    void reloadsFileCutWhileCounting();
    void backgroundFindGivesSameHits_data();
    void backgroundFindGivesSameHits();
    void backgroundFindCancels();
};

void TTextDocumentTest::followsAppendedLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("growing.log"));
    // The unended "part" still counts as a line, which makes 3.
    WriteFile(path, "one\r\ntwo\r\npart");
    TTextDocument document;
    QSignalSpy grown(&document, &TTextDocument::Grown);
    QSignalSpy reloaded(&document, &TTextDocument::Reloaded);
    document.Open(path);
    document.CountLines();
    QCOMPARE(document.Lines(), 3);
    QCOMPARE(document.Text(2, 0, 100), QStringLiteral("part"));
    // The unfinished last line gets its end, and a line comes after it.
    Append(path, "ial\r\nthree\r\n");
    // Grown arrives without any call on the document, so the document notices growth of the file
    // on its own.
    QTRY_COMPARE(grown.count(), 1);
    QCOMPARE(grown.first().at(0).toLongLong(), 2);
    QCOMPARE(grown.first().at(1).toLongLong(), 4);
    QCOMPARE(document.Lines(), 4);
    QCOMPARE(document.Text(2, 0, 100), QStringLiteral("partial"));
    QCOMPARE(document.Text(3, 0, 100), QStringLiteral("three"));
    // 14 bytes at first plus 12 appended, 26 in all.
    QCOMPARE(document.Size(), 26);
    // Lines after a complete one start where it ends.
    Append(path, "four\n");
    QTRY_COMPARE(grown.count(), 2);
    QCOMPARE(grown.last().at(0).toLongLong(), 4);
    QCOMPARE(document.Text(4, 0, 100), QStringLiteral("four"));
    // A CR LF cut between two writes stays one line end.
    Append(path, "five\r");
    QTRY_COMPARE(grown.count(), 3);
    QCOMPARE(document.Lines(), 6);
    Append(path, "\nsix\r\n");
    QTRY_COMPARE(grown.count(), 4);
    // The LF completes that CR into one CR LF, so only "six" adds a line and the total is 7.
    // Taking the LF as a line end of its own would give an empty line and 8.
    QCOMPARE(document.Lines(), 7);
    QCOMPARE(document.Text(5, 0, 100), QStringLiteral("five"));
    QCOMPARE(document.Text(6, 0, 100), QStringLiteral("six"));
    // Growth is never reported as a reload.
    QCOMPARE(reloaded.count(), 0);
}

void TTextDocumentTest::followsLargeGrowthInBackground()
{
    // More than the first block arrives at once: the worker indexes it and
    // the lines arrive with Grown when it settles.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("growing.log"));
    WriteFile(path, TraceLines(10));
    TTextDocument document;
    QSignalSpy grown(&document, &TTextDocument::Grown);
    document.Open(path);
    document.CountLines();
    const qint64 before = document.Lines();
    // The tail after the first ten lines is appended, so the file becomes TraceLines(40000). This
    // relies on that text beginning with the bytes of TraceLines(10).
    const QByteArray all = TraceLines(40000);
    Append(path, all.mid(TraceLines(10).size()));
    // The whole large append must arrive as one Grown signal, starting at the old line count.
    QTRY_COMPARE(grown.count(), 1);
    QCOMPARE(grown.first().at(0).toLongLong(), before);
    QVERIFY(document.IsCounted());
    QCOMPARE(document.Lines(), all.count('\n'));
    // The last line is found from the last LF before the final two bytes. The trailing CR LF is
    // then chopped off.
    QCOMPARE(document.Text(document.Lines() - 1, 0, 100),
             QString::fromLatin1(all.mid(all.lastIndexOf('\n', all.size() - 3) + 1).chopped(2)));
}

void TTextDocumentTest::reloadsChangedFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<TTextDocument::TChange>("change");
    QTest::addColumn<QByteArray>("after");
    // A shorter rewrite and an empty file are both reported as Truncated.
    QTest::newRow("rewritten shorter in place")
        << QStringLiteral("rewrite") << TTextDocument::TChange::Truncated << TraceLines(250);
    QTest::newRow("emptied") << QStringLiteral("rewrite") << TTextDocument::TChange::Truncated << QByteArray();
    // Renaming a new file onto the path, with or without deleting the old one first, is reported
    // as Replaced.
    QTest::newRow("renamed over") << QStringLiteral("rename") << TTextDocument::TChange::Replaced << TraceLines(250);
    QTest::newRow("deleted and made again")
        << QStringLiteral("delete") << TTextDocument::TChange::Replaced << TraceLines(30);
    // Same first bytes, a different record where the old text ended, longer.
    QByteArray longer = TraceLines(1000);
    // Changes 10 bytes 40 bytes before the old end and then adds 200 lines. The file grows, but
    // its old bytes no longer agree, so Rewritten is expected rather than growth.
    longer.replace(longer.size() - 40, 10, "0123456789");
    longer += TraceLines(200);
    QTest::newRow("rewritten longer in place")
        << QStringLiteral("rewrite") << TTextDocument::TChange::Rewritten << longer;
}

void TTextDocumentTest::reloadsChangedFile()
{
    // What a tracer's start and auto reset do to a log the viewer shows.
    QFETCH(QString, how);
    QFETCH(TTextDocument::TChange, change);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.log"));
    const QByteArray before = TraceLines(1000);
    WriteFile(path, before);
    TTextDocument document;
    QSignalSpy reloaded(&document, &TTextDocument::Reloaded);
    QSignalSpy grown(&document, &TTextDocument::Grown);
    document.Open(path);
    document.CountLines();
    const qint64 lines = document.Lines();
    QCOMPARE(lines, before.count('\n'));
    // "rewrite" writes the new bytes in place. The other modes write a second file and rename it
    // onto the path, deleting the old file first for "delete".
    if (how == QLatin1String("rewrite")) {
        WriteFile(path, after);
    } else {
        const QString other = dir.filePath(QStringLiteral("new.log"));
        WriteFile(other, after);
        if (how == QLatin1String("delete"))
            QVERIFY(QFile::remove(path));
        QCOMPARE(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    }
    QTRY_COMPARE(reloaded.count(), 1);
    QCOMPARE(reloaded.first().at(0).value<TTextDocument::TChange>(), change);
    // The second argument of Reloaded is the line count from before the change.
    QCOMPARE(reloaded.first().at(1).toLongLong(), lines);
    document.CountLines();
    QCOMPARE(document.Size(), after.size());
    QCOMPARE(document.Lines(), after.count('\n'));
    // Checks the first, middle and last line. For the emptied file, the range check skips them
    // all.
    for (std::int64_t line : {std::int64_t(0), document.Lines() / 2, document.Lines() - 1}) {
        if (line < 0 || line >= document.Lines())
            continue;
        std::int64_t start = 0, end = 0;
        // ContentRange gives a line's byte range. Text must equal those bytes read as Latin-1.
        QVERIFY(document.ContentRange(line, start, end));
        QCOMPARE(document.Text(line, 0, 1000), QString::fromLatin1(after.mid(start, end - start)));
    }
    // A change is never also reported as growth.
    QCOMPARE(grown.count(), 0);
    // Waiting three poll intervals shows that the change is reported only once.
    QTest::qWait(3 * TTextDocument::DefaultPollInterval);
    QCOMPARE(reloaded.count(), 1);
}

void TTextDocumentTest::reloadsFileCutWhileCounting()
{
    // The count runs in the background when the file is cut and written
    // again: the old index is never kept for the new bytes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.log"));
    // 600,000 lines are used so that the count is still running when the file is cut.
    WriteFile(path, TraceLines(600000));
    TTextDocument document;
    QSignalSpy reloaded(&document, &TTextDocument::Reloaded);
    document.Open(path);
    QVERIFY(QFile::resize(path, 0));
    WriteFile(path, TraceLines(300));
    // The test allows one or more reloads, since the cut and the new bytes may be seen separately.
    QTRY_VERIFY(reloaded.count() >= 1);
    document.CountLines();
    // The size and line count must come from the new 300 lines, not from the old index.
    QTRY_VERIFY(document.IsCounted() && document.Size() == TraceLines(300).size());
    QCOMPARE(document.Lines(), TraceLines(300).count('\n'));
    QCOMPARE(document.Text(0, 0, 100), QStringLiteral("------  03/07/2024 10:15:10 ------"));
}

void TTextDocumentTest::backgroundFindGivesSameHits_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<qint64>("anchor");
    // The anchor is the offset where the search starts. Rows cover both directions, case and
    // whole-word options, and cases with no hit.
    QTest::newRow("forward, near") << QStringLiteral("worker 2") << false << true << false << qint64(100);
    QTest::newRow("forward, far, any case") << QStringLiteral("REQUEST 209993") << false << false << true << qint64(0);
    QTest::newRow("forward, none") << QStringLiteral("no such text") << false << false << false << qint64(0);
    QTest::newRow("backward") << QStringLiteral("Request 7") << true << true << false << qint64(3000000);
    QTest::newRow("backward, none") << QStringLiteral("nothing") << true << false << true << qint64(3000000);
    QTest::newRow("non-ASCII, any case") << QStringLiteral("KÖTHE") << false << false << true << qint64(10);
}

void TTextDocumentTest::backgroundFindGivesSameHits()
{
    QFETCH(QString, pattern);
    QFETCH(bool, backward);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(qint64, anchor);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.log"));
    QByteArray bytes = TraceLines(30000);
    // A line with a non-ASCII letter is inserted mid-file for the last row.
    bytes.insert(bytes.size() / 2, "Herr K\xC3\xB6the\r\n");
    WriteFile(path, bytes);
    TTextDocument document;
    QSignalSpy finished(&document, &TTextDocument::FindFinished);
    QSignalSpy progress(&document, &TTextDocument::FindProgress);
    document.Open(path);
    const TSearchOptions options{backward, matchCase, wholeWord};
    std::int64_t length = 0;
    // Find runs on the calling thread and gives the hit offset, or a negative value, and the hit
    // length. StartFind must give the same in FindFinished.
    const std::int64_t hit = document.Find(pattern, options, anchor, length);
    document.StartFind(pattern, options, anchor);
    // IsFinding is already true right after StartFind returns.
    QVERIFY(document.IsFinding());
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(!document.IsFinding());
    QCOMPARE(finished.first().at(0).toLongLong(), hit);
    if (hit >= 0)
        QCOMPARE(finished.first().at(1).toLongLong(), length);
    // The last progress report comes before the result; a search without a
    // hit has passed over every byte it had to.
    QVERIFY(!progress.isEmpty());
    if (hit < 0)
        QCOMPARE(progress.last().at(0).toLongLong(), progress.last().at(1).toLongLong());
}

void TTextDocumentTest::backgroundFindCancels()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.log"));
    WriteFile(path, TraceLines(200000));
    TTextDocument document;
    QSignalSpy finished(&document, &TTextDocument::FindFinished);
    document.Open(path);
    document.StartFind(QStringLiteral("absent"), {}, 0);
    // Cancelling takes effect at once: IsFinding is false without waiting.
    document.CancelFind();
    QVERIFY(!document.IsFinding());
    // A new search replaces a running one, whose result never arrives.
    document.StartFind(QStringLiteral("absent"), {}, 0);
    // The second StartFind replaces the first, so only its result arrives.
    document.StartFind(QStringLiteral("Request 7"), {}, 0);
    QTRY_COMPARE(finished.count(), 1);
    // "Request 7" is found past offset 0.
    QVERIFY(finished.first().at(0).toLongLong() > 0);
    // The wait gives a replaced search time to report, which it must not do.
    QTest::qWait(100);
    QCOMPARE(finished.count(), 1);
    // Closing the file ends a search too.
    document.StartFind(QStringLiteral("absent"), {}, 0);
    // Close ends the running search, so no further FindFinished arrives.
    document.Close();
    QTest::qWait(100);
    QCOMPARE(finished.count(), 1);
}

QTEST_GUILESS_MAIN(TTextDocumentTest)
#include "TTextDocumentTest.moc"
