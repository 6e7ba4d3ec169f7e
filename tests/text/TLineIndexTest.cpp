// The line scanner, the compact line index, the background indexer and the
// document built on them, without any widget.

#include <TextTestFiles.h>

#include <Orbalog/Exception.h>
#include <Orbalog/private/TFileReader.h>
#include <Orbalog/private/TLineIndex.h>
#include <Orbalog/private/TLineIndexer.h>
#include <Orbalog/private/TLineScanner.h>
#include <Orbalog/private/TTextDocument.h>

#include <QFile>

#include <sys/stat.h>

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace Orbalog;

// This declaration lets the vector of line ends be used as a data column.
Q_DECLARE_METATYPE(std::vector<std::int64_t>)

namespace {

// Line ends as a plain loop sees them, for comparison.
std::vector<std::int64_t> ReferenceEnds(const QByteArray &Bytes)
{
    // LF always ends a line. CR ends one only when a byte other than LF follows it, so a CR at the
    // very end is left undecided, and trailing text without an end adds nothing.
    std::vector<std::int64_t> ends;
    for (qsizetype i = 0; i < Bytes.size(); ++i) {
        if (Bytes[i] == '\n')
            ends.push_back(i + 1);
        else if (Bytes[i] == '\r' && i + 1 < Bytes.size() && Bytes[i + 1] != '\n')
            ends.push_back(i + 1);
    }
    return ends;
}

} // namespace

class TLineIndexTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scanFindsLineEnds_data();
    void scanFindsLineEnds();
    void scanInPiecesAgreesWithPlainLoop();
    void indexFindsEveryLineAndOffset_data();
    void indexFindsEveryLineAndOffset();
    void readerSurvivesTruncationUnderMapping();
    void documentCountsLines_data();
    void documentCountsLines();
    void documentIndexesFileBeyondFourGiB();
    void documentSurvivesShrinkingFile();
    void openingUnreadableFileRaises();
};

void TLineIndexTest::scanFindsLineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::vector<std::int64_t>>("ends");
    QTest::addColumn<int>("consumed");
    QTest::newRow("empty") << QByteArray() << std::vector<std::int64_t>{} << 0;
    QTest::newRow("LF") << QByteArray("ab\ncd\n") << std::vector<std::int64_t>{3, 6} << 6;
    QTest::newRow("CR LF") << QByteArray("ab\r\ncd\r\n") << std::vector<std::int64_t>{4, 8} << 8;
    // In "ab\rcd\r\r", the CRs at offsets 2 and 5 are each followed by another byte, giving ends 3
    // and 6. The final CR is undecided, so only 6 bytes are consumed.
    QTest::newRow("lone CR") << QByteArray("ab\rcd\r\r") << std::vector<std::int64_t>{3, 6} << 6;
    // The trailing "d" is consumed even though it has no line end, so 8 of 8 bytes are taken.
    QTest::newRow("mixed, no final end") << QByteArray("a\r\nb\nc\rd") << std::vector<std::int64_t>{3, 5, 7} << 8;
    // The CR at offset 63 and the LF at offset 64 straddle the first 64-byte window, and together
    // they must give one end, at 65.
    QTest::newRow("CR LF across a 64-byte window")
        << QByteArray(63, 'x') + "\r\n" + QByteArray(10, 'y') << std::vector<std::int64_t>{65} << 75;
    // The CR is the last byte of the first window, and the "y" in the next window decides it as a
    // line end at 64.
    QTest::newRow("lone CR closing a 64-byte window")
        << QByteArray(63, 'x') + "\ry" << std::vector<std::int64_t>{64} << 65;
    // With nothing after the CR, the scan stops before it and consumes 63 bytes.
    QTest::newRow("CR last in a full window") << QByteArray(63, 'x') + "\r" << std::vector<std::int64_t>{} << 63;
    // The 64 LFs give ends 1 to 64. The "zz" is consumed and the final CR is not, so 66 bytes are
    // consumed.
    QTest::newRow("CR last after a window") << QByteArray(64, '\n') + "zz\r" << [] {
        std::vector<std::int64_t> v;
        for (int i = 1; i <= 64; ++i)
            v.push_back(i);
        return v;
    }() << 66;
}

void TLineIndexTest::scanFindsLineEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::vector<std::int64_t>, ends);
    QFETCH(int, consumed);
    std::vector<std::int64_t> found;
    // Scan returns the number of bytes consumed. Its third argument is the file offset of the
    // buffer, which is added to every end it reports.
    QCOMPARE(int(TLineScanner::Scan(bytes.constData(), std::size_t(bytes.size()), 0, found)), consumed);
    QCOMPARE(found, ends);
}

void TLineIndexTest::scanInPiecesAgreesWithPlainLoop()
{
    // Random text rich in CR and LF, scanned in random pieces the way the
    // indexer reads blocks: an undecided CR is scanned again with what follows.
    QRandomGenerator random(4711);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\t', ' '};
    for (int round = 0; round < 20; ++round) {
        QByteArray bytes(int(random.bounded(2000, 6000)), Qt::Uninitialized);
        for (char &c : bytes)
            c = alphabet[random.bounded(int(sizeof alphabet))];
        std::vector<std::int64_t> found;
        std::int64_t position = 0;
        while (position < bytes.size()) {
            // Pieces are 1 to 299 bytes long and never run past the text.
            const std::int64_t piece = std::min<std::int64_t>(random.bounded(1, 300), bytes.size() - position);
            const std::size_t consumed
                = TLineScanner::Scan(bytes.constData() + position, std::size_t(piece), position, found);
            // If nothing is consumed from the last piece, what remains is an undecided trailing
            // CR, so the loop ends. A piece taken earlier in the text is retried from the same
            // position with a new length.
            if (consumed == 0 && position + piece == bytes.size())
                break;
            position += std::int64_t(consumed);
        }
        QCOMPARE(found, ReferenceEnds(bytes));
    }
}

void TLineIndexTest::indexFindsEveryLineAndOffset_data()
{
    QTest::addColumn<bool>("throughIndexer");
    QTest::newRow("appended line ends") << false;
    QTest::newRow("background indexer") << true;
}

void TLineIndexTest::indexFindsEveryLineAndOffset()
{
    // Short lines, empty ones, lines around the checkpoint span and far past
    // it, every kind of line end, and no end on the last line.
    QFETCH(bool, throughIndexer);
    QRandomGenerator random(77);
    // Every 97th line takes one of these lengths, which sit around 64 bytes and far beyond it; all
    // other lines are 0 to 119 bytes.
    const int lengths[] = {0, 1, 40, 63, 64, 65, 200, 30000, 40000, 70000, 300000, 5};
    const QByteArray terminators[] = {"\n", "\r\n", "\r"};
    QByteArray bytes;
    std::vector<std::int64_t> ends;
    for (int i = 0; i < 3000; ++i) {
        const int length = i % 97 == 0 ? lengths[random.bounded(int(std::size(lengths)))] : random.bounded(0, 120);
        bytes += QByteArray(length, char('a' + i % 26));
        bytes += terminators[random.bounded(3)];
        // A lone CR followed by the LF of an empty line stays two line ends.
        if (bytes.endsWith("\r") && i % 5 == 0)
            bytes += "\n";
    }
    bytes += "tail";
    ends = [&] {
        std::vector<std::int64_t> all = ReferenceEnds(bytes);
        return all;
    }();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    WriteFile(path, bytes);
    TFileReader reader;
    reader.Open(path);
    TLineIndex index;
    TLineIndexer indexer;
    // The index is built either by the background indexer, or by appending the reference ends in
    // two batches: 1000 ends first, then the rest.
    if (throughIndexer) {
        indexer.Start(reader, index);
        indexer.WaitUntilSettled();
    } else {
        index.SetReader(&reader);
        index.Append(ends.data(), 1000);
        index.Append(ends.data() + 1000, ends.size() - 1000);
    }
    // The count equals the reference ends, so the unterminated "tail" is not a line of the index,
    // and End is the last line end.
    QCOMPARE(index.Lines(), std::int64_t(ends.size()));
    QCOMPARE(index.End(), ends.back());
    std::int64_t longest = 0, start = 0;
    for (std::size_t line = 0; line < ends.size(); ++line) {
        longest = std::max(longest, ends[line] - start);
        std::int64_t from = -1, next = -1;
        QVERIFY(index.Range(std::int64_t(line), from, next));
        QCOMPARE(from, start);
        QCOMPARE(next, ends[line]);
        // LineAt maps both the first and the last byte of each line back to that line.
        QCOMPARE(index.LineAt(from), std::int64_t(line));
        QCOMPARE(index.LineAt(next - 1), std::int64_t(line));
        start = next;
    }
    // Line length here includes the line end, because each one is measured from start to next.
    QCOMPARE(index.LongestLine(), longest);
    std::int64_t from = 0, next = 0;
    QVERIFY(!index.Range(std::int64_t(ends.size()), from, next));
    QVERIFY(!index.Range(-1, from, next));
    // The offset of the final end maps to Lines(), one past the last indexed line.
    QCOMPARE(index.LineAt(ends.back()), std::int64_t(ends.size()));
    QVERIFY(!index.IsStale());
    index.Clear();
    QCOMPARE(index.Lines(), 0);
    QVERIFY(!index.Range(0, from, next));
}

void TLineIndexTest::readerSurvivesTruncationUnderMapping()
{
    // A page of the mapping vanishes while a pass reads it: the pass ends
    // with Shrunk instead of the program with SIGBUS.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vanishing.txt"));
    // The 8 MiB file is cut to zero bytes inside the first window. The visitor then touches one
    // byte in every 4096, so the pass must report Shrunk after exactly one window.
    WriteFile(path, QByteArray(8 << 20, 'x'));
    TFileReader reader;
    reader.Open(path);
    std::vector<unsigned char> scratch;
    int windows = 0;
    unsigned sum = 0;
    auto visit = [&](const TFileReader::TWindow &Window) {
        ++windows;
        QFile::resize(path, 0);
        for (std::size_t i = Window.Begin; i < Window.End; i += 4096)
            sum += Window.Data[i];
        return true;
    };
    QCOMPARE(reader.Visit(0, 8 << 20, 0, 0, visit, scratch), TFileReader::TPass::Shrunk);
    QCOMPARE(windows, 1);
    // The same pass by reads comes back short as well.
    WriteFile(path, QByteArray(3 << 20, 'x'));
    windows = 0;
    QCOMPARE(reader.Visit(0, 3 << 20, 0, 0, visit, scratch, false), TFileReader::TPass::Shrunk);
    QCOMPARE(windows, 1);
    // sum exists only so that the page reads are performed.
    Q_UNUSED(sum);
}

void TLineIndexTest::documentCountsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("one line end") << QByteArray("\n") << QStringList{""};
    QTest::newRow("no final line end") << QByteArray("one\ntwo") << QStringList{"one", "two"};
    QTest::newRow("every kind of line end") << QByteArray("a\nb\r\nc\rd\r\n") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("final lone CR") << QByteArray("a\r\nb\r") << QStringList{"a", "b"};
    QTest::newRow("empty lines") << QByteArray("\r\n\r\r\n\n") << QStringList{"", "", "", ""};
    const QByteArray big = TraceLines(30000); // several blocks, past the first synchronous scan
    // Splitting on CR LF leaves an empty last element after the final line end, and it is removed.
    QStringList bigLines = QString::fromLatin1(big).split(QStringLiteral("\r\n"));
    bigLines.removeLast();
    QTest::newRow("trace log of many blocks") << big << bigLines;
}

void TLineIndexTest::documentCountsLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.log"));
    WriteFile(path, bytes);
    TTextDocument document;
    QSignalSpy settled(&document, &TTextDocument::Settled);
    document.Open(path);
    // Once CountLines returns, the document is counted. Settled comes later, and exactly once.
    document.CountLines();
    QVERIFY(document.IsCounted());
    QCOMPARE(document.Size(), bytes.size());
    QCOMPARE(document.Lines(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(document.Text(i, 0, 1000), lines[i]);
    QTRY_COMPARE(settled.count(), 1);
}

void TLineIndexTest::documentIndexesFileBeyondFourGiB()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.log"));
    // The size is 5 GiB plus 12345 bytes, with the tail written at the end of a sparse file.
    const qint64 size = (qint64(5) << 30) + 12345;
    const QByteArray tail = "\n     1  near the end\r\n     2  last one\r\n";
    WriteSparseFile(path, size, tail);
    TTextDocument document;
    document.Open(path);
    QVERIFY(!document.IsCounted());
    document.CountLines();
    // The hole is one line of NUL bytes, then come the three written lines.
    QCOMPARE(document.Lines(), 3);
    QCOMPARE(document.Size(), size);
    std::int64_t start = 0, end = 0;
    QVERIFY(document.ContentRange(2, start, end));
    // The last line is "     2  last one" (16 bytes) followed by CR LF. Its content therefore
    // spans from size - 18 to size - 2, with the line end excluded.
    QCOMPARE(end, size - 2);
    QCOMPARE(start, size - 18);
    QCOMPARE(document.Text(1, 0, 100), QStringLiteral("     1  near the end"));
    QCOMPARE(document.Text(2, 0, 100), QStringLiteral("     2  last one"));
    // The offset size - 5 falls inside the last line.
    QCOMPARE(document.LineAt(size - 5), 2);
    // Far into the NUL line, shown as control pictures, without reading it all.
    QCOMPARE(document.Text(0, qint64(1) << 30, (qint64(1) << 30) + 3), QString(3, QChar(0x2400)));
    std::int64_t hitLength = 0;
    // The search starts from size - 100, and "last one" begins 8 bytes into that line, at size -
    // 18 + 8 = size - 10.
    QCOMPARE(document.Find(QStringLiteral("last one"), {}, size - 100, hitLength), size - 10);
}

void TLineIndexTest::documentSurvivesShrinkingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shrinks.log"));
    WriteFile(path, TraceLines(2000));
    TTextDocument document;
    document.Open(path);
    document.CountLines();
    const std::int64_t lines = document.Lines();
    QVERIFY(lines > 2000);
    // The file shrinks to 100 bytes while the document still holds its old index.
    QVERIFY(QFile::resize(path, 100));
    // Lines that are gone read as empty; nothing past the end is touched,
    // and nothing of the old index is shown for the bytes that remain.
    QCOMPARE(document.Text(lines - 1, 0, 100), QString());
    QCOMPARE(document.Columns(lines - 1), 0);
    QCOMPARE(document.Text(0, 0, 100), QString());
    std::int64_t hitLength = 0;
    QCOMPARE(document.Find(QStringLiteral("worker 2"), {}, 200, hitLength), -1);
    // The next look at the file opens it afresh.
    QSignalSpy reloaded(&document, &TTextDocument::Reloaded);
    // CheckFile sees the change and sends Reloaded once. The lines are then counted again over the
    // 100 bytes.
    document.CheckFile();
    QCOMPARE(reloaded.count(), 1);
    document.CountLines();
    QCOMPARE(document.Size(), 100);
    QVERIFY(document.Lines() < 5);
    QVERIFY(!document.Text(0, 0, 100).isEmpty());
}

void TLineIndexTest::openingUnreadableFileRaises()
{
    QTemporaryDir dir;
    TTextDocument document;
    QVERIFY_THROWS_EXCEPTION(EInOutError, document.Open(dir.filePath(QStringLiteral("missing.log"))));
    // Both a missing file and a folder raise EInOutError.
    QVERIFY_THROWS_EXCEPTION(EInOutError, document.Open(dir.path()));
    // A FIFO with no writer: refused at once, where a blocking open would
    // wait for a writer forever.
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // mkfifo comes from sys/stat.h and creates a named pipe that no process writes to.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    try {
        document.Open(fifo);
        QFAIL("a FIFO was opened");
    } catch (const EInOutError &error) {
        QVERIFY2(QString::fromStdString(error.what()).contains(QStringLiteral("Not a regular file")), error.what());
    }
    // After the refused open, the document is closed and reports zero lines.
    QVERIFY(!document.IsOpen());
    QCOMPARE(document.Lines(), 0);
}

QTEST_GUILESS_MAIN(TLineIndexTest)
#include "TLineIndexTest.moc"
