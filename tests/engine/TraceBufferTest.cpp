// Memory dumps of the file tracer.

#include "TracingFixture.h"

#include <Orbalog/Exception.h>
#include <Orbalog/TTracing.h>

#include <QTest>

#include <vector>

using namespace Orbalog;

namespace {

// Prints a pointer as the dump header shows it: upper-case hex, zero-padded to two digits per
// pointer byte, so 16 digits where pointers are 8 bytes.
QByteArray address(const void *p)
{
    return QByteArray::number(quintptr(p), 16).toUpper().rightJustified(int(sizeof(void *) * 2), '0');
}

// The line every dump writes after its Range line: 15 blanks, then the sixteen column digits three
// columns apart, 61 bytes in all, so each digit sits over the low hex digit of its byte in the
// rows below.
const QByteArray columnHeader = "               0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F";

} // namespace

class TraceBufferTest : public QObject
{
    Q_OBJECT

    TracingFixture fx;
    // 26 bytes, a to z; the dumps below read them through constData, and their headers print that
    // address.
    const QByteArray letters = "abcdefghijklmnopqrstuvwxyz";

private Q_SLOTS:
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    // Traces one 20-byte dump after a few records, then checks what it adds to the log, the error
    // copy, the callbacks and the counters.
    void workedExample()
    {
        const char block[20]
            = {'H', 'e', 'l', 'l', 'o', '\r', '\n', '\0', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', '0', '1', '2', '3'};
        TTracing tracer;
        int traced = 0, errors = 0;
        tracer.StartTrace();
        tracer.TraceBuffer(1, "First", "f", block, 0, 3, 0); // the dumps' separator for this second
        // Records 3 to 6 follow dump 2, so the dump under test becomes record 7; StartTrace's own
        // records are 0 and 1.
        for (int i = 3; i < 7; ++i)
            tracer.Trace(1, "record %d", i);
        tracer.CommitTrace();
        // Taken after a commit, so the comparison below covers only what the second dump appends.
        const QByteArray before = fx.read("Trace.log");
        const qint32 size = tracer.EstimatedSize();
        const qint64 lines = tracer.LinesSinceFallBack();
        // Hooked only now, so each count reflects the second dump alone: one OnTrace call for the
        // whole dump, not one per line.
        tracer.OnTrace = [&](QObject *) { ++traced; };
        tracer.OnTraceError = [&](QObject *) { ++errors; };
        // Range 2 to 19 with the mark on 17 spans two rows: row 0 holds bytes 0 to 15 and row 1
        // bytes 16 to 19. Bytes before From still print in their row.
        tracer.TraceBuffer(1, "Receive", "Frame", block, 2, 19, 17);
        tracer.CommitTrace();

        const QByteArray header = "     7  Receive: Frame[" + address(block) + "]";
        const QByteArray range = "        Range: 2 [2h] to 19 [13h], Mark at: 17 [11h]";
        // Row 0: '[' replaces the blank before byte 2. CR, LF and NUL print as ' D', ' A' and ' 0'
        // in hex and as dots in the text, giving 13 + 16 × 3 + 1 + 16 = 78 bytes.
        const QByteArray row0 = "           0- 48 65[6C 6C 6F  D  A  0 41 42 43 44 45 46 47 48 Hello...ABCDEFGH";
        // Row 1: '|' stands before the mark at 17 and ']' after byte 19. The 35 blanks pad the hex
        // area to column 61, so the text lines up with row 0's.
        const QByteArray row1 = "           1- 30|31 32 33]" + QByteArray(35, ' ') + " 0123";
        QCOMPARE(row0.size(), 78);
        QCOMPARE(fx.read("Trace.log"), before + crlf({header, range, columnHeader, row0, row1}));
        // A level-1 dump goes to the log only.
        QCOMPARE(fx.read("Trace.ERR").count("Receive"), 0);
        // Records 0 to 7.
        QCOMPARE(tracer.RecordCount(), 8);
        QCOMPARE(traced, 1);
        QCOMPARE(errors, 0);
        // 61 is the column header's length and 78 is row 0's; lengths are counted without their
        // CRLF.
        QCOMPARE(tracer.EstimatedSize(), size + 63 + header.size() + range.size() + 61 + 78 + row1.size());
        // Three header lines plus two rows.
        QCOMPARE(tracer.LinesSinceFallBack(), lines + 3 + 2);
    }

    void rows_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("mark");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<QList<QByteArray>>("rows");
        const QByteArray full = " 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 abcdefghijklmnop";
        // To below From gives no rows at all; negative values print in hex as their 32-bit two's
        // complement, so -1 is FFFFFFFFh.
        QTest::newRow("negative ToIndex")
            << 0 << -1 << 0 << QByteArray("        Range: 0 [0h] to -1 [FFFFFFFFh], Mark at: 0 [0h]")
            << QList<QByteArray>();
        // From 0 puts '[' in place of the row's first blank. A mark past the range prints no '|',
        // and a range ending on the row's last byte prints no ']'.
        QTest::newRow("one full row, from 0")
            << 0 << 15 << 99 << QByteArray("        Range: 0 [0h] to 15 [Fh], Mark at: 99 [63h]")
            << QList<QByteArray>{"           0-[" + full.mid(1)};
        // From past To prints no '['. Byte 16 opens row 1, where the mark's '|' and the range's
        // ']' frame 71, and 44 blanks pad 13 + 4 bytes to column 61.
        QTest::newRow("one entry past a row")
            << 99 << 16 << 16 << QByteArray("        Range: 99 [63h] to 16 [10h], Mark at: 16 [10h]")
            << QList<QByteArray>{"           0-" + full, "           1-|71]" + QByteArray(44, ' ') + " q"};
        // A negative From matches no byte, so neither '[' nor the mark at -5 shows; the row stops
        // with ']' after byte 4.
        QTest::newRow("mark on from, negative from")
            << -5 << 4 << -5 << QByteArray("        Range: -5 [FFFFFFFBh] to 4 [4h], Mark at: -5 [FFFFFFFBh]")
            << QList<QByteArray>{"           0- 61 62 63 64 65]" + QByteArray(32, ' ') + " abcde"};
        // From and mark both fall on byte 3, and only '|' is printed there.
        QTest::newRow("mark wins over from")
            << 3 << 4 << 3 << QByteArray("        Range: 3 [3h] to 4 [4h], Mark at: 3 [3h]")
            << QList<QByteArray>{"           0- 61 62 63|64 65]" + QByteArray(32, ' ') + " abcde"};
    }
    void rows()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, mark);
        QFETCH(QByteArray, range);
        QFETCH(QList<QByteArray>, rows);
        TTracing tracer;
        tracer.StartTrace();
        tracer.TraceBuffer(1, "Cap", "Buf", letters.constData(), from, to, mark);
        tracer.CommitTrace();
        // The dump is record 2, after StartTrace's records 0 and 1; its Range line and the column
        // header follow.
        QList<QByteArray> expected = {"     2  Cap: Buf[" + address(letters.constData()) + "]", range, columnHeader};
        expected += rows;
        QByteArray text;
        for (const QByteArray &line : expected)
            text += line + "\r\n";
        // endsWith ignores any separator written above the header; on failure the whole log is
        // printed.
        QVERIFY2(fx.read("Trace.log").endsWith(text), fx.read("Trace.log").constData());
    }

    void byteForms()
    {
        // Control bytes print as dots in the text part and 0x20 to 0xFF as themselves; hex entries
        // have no leading zero.
        const unsigned char bytes[] = {0x00, 0x1F, 0x20, 0x7F, 0x80, 0xFF};
        TTracing tracer;
        tracer.StartTrace();
        // From 99 lies past To, and mark 99 is outside the range, so only the closing ']' after
        // byte 5 appears.
        tracer.TraceBuffer(1, "Bytes", "b", bytes, 99, 5, 99);
        tracer.CommitTrace();
        // 29 blanks pad 13 + 6 × 3 + 1 = 32 bytes to column 61.
        const QByteArray row = "           0-  0 1F 20 7F 80 FF]" + QByteArray(29, ' ') + " .. \x7f\x80\xff";
        QVERIFY(fx.read("Trace.log").endsWith(row + "\r\n"));
    }

    void rowBoundaryAndLength()
    {
        // 256 bytes make 16 full rows, numbered 0 to F.
        std::vector<unsigned char> block(256, 'x');
        TTracing tracer;
        tracer.StartTrace();
        tracer.TraceBuffer(1, "Block", "b", block, 0, 255, 0);
        tracer.CommitTrace();
        const QList<QByteArray> lines = fx.read("Trace.log").split('\n');
        // The log ends with CRLF, so the split leaves an empty last piece; the row before it loses
        // its '\r'.
        const QByteArray last = lines[lines.size() - 2].chopped(1);
        QVERIFY(last.startsWith("           F- 78"));
        // To 255 ends on the row's last byte, so no ']' is printed and the row keeps its full 78
        // bytes.
        QVERIFY(!last.contains(']'));
        QCOMPARE(last.size(), 78);
        // 2 lines from StartTrace, 3 header lines and 16 rows.
        QCOMPARE(tracer.LinesSinceFallBack(), 2 + 3 + 16);
    }

    // At level 0 the header is also copied to Trace.ERR; a 70-byte caption makes it longer than 80
    // bytes.
    void longHeaderIsCutInTheLogOnly()
    {
        const std::string caption(70, 'C');
        TTracing tracer;
        tracer.StartTrace();
        tracer.TraceBuffer(0, caption, "Name", letters.constData(), 0, 3, 0);
        tracer.CommitTrace();
        const QByteArray whole = QByteArray::fromStdString(caption) + ": Name[" + address(letters.constData()) + "]";
        // The log keeps the first 80 bytes of the record prefix plus the header.
        const QByteArray logHeader = ("     2  " + whole).left(80);
        QVERIFY(fx.read("Trace.log").contains("\n" + logHeader + "\r\n        Range:"));
        // The error copy writes the whole record line, prefix and uncut header, after its own '
        // 2:' prefix.
        QVERIFY(fx.read("Trace.ERR").endsWith("     2:     2  " + whole + "\r\n"));
    }

    // The log's header is cut at 80 bytes, and never through a character
    // that is really UTF-8; the header starts with the 8 bytes "     2  ".
    void headerCutKeepsCharactersWhole_data()
    {
        QTest::addColumn<QByteArray>("caption");
        QTest::addColumn<int>("kept");
        // 8 + 71 bytes put C3 at index 79 and A9 at 80; cutting at 80 would split é, so 79 bytes
        // stay.
        QTest::newRow("two bytes across the cut") << QByteArray(71, 'x') + "\xC3\xA9yyyy" << 79;
        // E2 sits at 78, with 82 and AC past the cut, so 78 bytes stay.
        QTest::newRow("three bytes across the cut") << QByteArray(70, 'x') + "\xE2\x82\xACyyyy" << 78;
        // C3 A9 at 78 and 79 fit whole, so all 80 bytes stay.
        QTest::newRow("two bytes before the cut") << QByteArray(70, 'x') + "\xC3\xA9yyyy" << 80;
        // B0 starts no UTF-8 sequence, so the cut falls at 80 as usual.
        QTest::newRow("Latin-1 bytes") << QByteArray(71, 'x') + "\xB0\xB0yyyy" << 80;
        // E2 82 followed by 'y' is no whole character, so these bytes are cut at 80 like any
        // others.
        QTest::newRow("broken sequence") << QByteArray(71, 'x') + "\xE2\x82yyyy" << 80;
    }
    void headerCutKeepsCharactersWhole()
    {
        QFETCH(QByteArray, caption);
        QFETCH(int, kept);
        TTracing tracer;
        tracer.StartTrace();
        tracer.TraceBuffer(1, caption.toStdString(), "Name", letters.constData(), 0, 3, 0);
        tracer.CommitTrace();
        const QByteArray header = ("     2  " + caption).left(kept);
        QVERIFY(fx.read("Trace.log").contains("\n" + header + "\r\n        Range:"));
    }

    void errorAndSystemDumps()
    {
        TTracing tracer;
        int errors = 0;
        // Hooked before StartTrace, whose two records count as errors.
        tracer.OnTraceError = [&](QObject *) { ++errors; };
        tracer.StartTrace();
        QCOMPARE(errors, 2);
        // Moving the clock into a new second makes a separator due for what follows.
        fx.advance(1);
        const QByteArray dt = fx.now();
        // Level -1 passes without counting as an error.
        tracer.TraceBuffer(-1, "System", "s", letters.constData(), 0, 1, 0);
        QCOMPARE(errors, 2);
        QCOMPARE(tracer.ErrorCount(), 0);
        // Level 0 raises both the callback count and ErrorCount.
        tracer.TraceBuffer(0, "Failure", "f", letters.constData(), 0, 1, 0);
        QCOMPARE(errors, 3);
        QCOMPARE(tracer.ErrorCount(), 1);
        // A record and a dump in the same new second each get a separator.
        tracer.Trace(1, "plain");
        tracer.CommitTrace();
        const QByteArray log = fx.read("Trace.log");
        QCOMPARE(log.count("------  " + dt + " ------\r\n"), 2);
        // StartTrace's records 0 and 1 and the system dump's 2 make the failure record 3.
        QVERIFY(log.contains("     3  Failure: f["));
        // The error copy uses the log's separator form and its own time text.
        QVERIFY(fx.read("Trace.ERR")
                    .endsWith("------  " + dt + " ------\r\n     2:     3  Failure: f[" + address(letters.constData())
                              + "]\r\n"));
    }

    void spanRefusesToReadPastItsEnd()
    {
        // Twenty bytes, so the valid indices are 0 to 19.
        const std::vector<unsigned char> block(20, 'a');
        TTracing tracer;
        tracer.StartTrace();
        try {
            // To 20 reads one byte past the vector, so the call throws ERangeError naming the byte
            // count and the buffer's name.
            tracer.TraceBuffer(1, "Cap", "Frame", block, 0, 20, 0);
            QFAIL("no exception");
        } catch (const ERangeError &e) {
            QVERIFY2(QByteArray(e.what()).contains("20 bytes of Frame"), e.what());
        }
        // A refused dump writes no record.
        QCOMPARE(tracer.RecordCount(), 2);
        tracer.TraceBuffer(1, "Cap", "Frame", block, 0, 19, 0);
        QCOMPARE(tracer.RecordCount(), 3);
        // No buffer at all is refused too, unless nothing is to be read from it.
        QVERIFY_THROWS_EXCEPTION(ERangeError, tracer.TraceBuffer(1, "Cap", "None", nullptr, 0, 3, 0));
        // To -1 reads nothing, so a null buffer is accepted and the dump still makes a record.
        tracer.TraceBuffer(1, "Cap", "None", nullptr, 0, -1, 0);
        QCOMPARE(tracer.RecordCount(), 4);
    }

    void filteredDumpDoesNothing()
    {
        TTracing tracer;
        tracer.StartTrace();
        tracer.CommitTrace();
        const QByteArray log = fx.read("Trace.log");
        int traced = 0;
        tracer.OnTrace = [&](QObject *) { ++traced; };
        // Under the default settings a level-2 dump is filtered: nothing is appended, OnTrace is
        // not called, and the line count keeps StartTrace's 2.
        tracer.TraceBuffer(2, "Cap", "b", letters.constData(), 0, 25, 0);
        tracer.CommitTrace();
        QCOMPARE(fx.read("Trace.log"), log);
        QCOMPARE(traced, 0);
        QCOMPARE(tracer.LinesSinceFallBack(), 2);
    }
};

// Runs the slots as a test program on a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TraceBufferTest)
#include "TraceBufferTest.moc"
