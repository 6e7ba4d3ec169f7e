// From an error-file line to the log line it copies: parsing the line, the
// log beside the error file, the names of kept copies, and the record found
// in the log or in the copy it came from.

#include <TextTestFiles.h>

#include <Orbalog/private/TErrorRecordLink.h>
#include <Orbalog/private/TFileReader.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Orbalog;

namespace {

// Builds a log record in the form the tests expect: the number right-justified in six columns, two
// blanks, the message, then CR LF. For example, Record(42, "x") gives "    42  x\r\n".
QByteArray Record(int Number, const QByteArray &Message)
{
    return QByteArray::number(Number).rightJustified(6, ' ') + "  " + Message + "\r\n";
}

// Builds an error-file line: the error line number in six columns, a colon, the record number in
// six columns, one blank, then the message, with no line end. For example, ErrorRecord(3, 120,
// "A") gives "     3:   120 A".
QByteArray ErrorRecord(int Line, int Number, const QByteArray &Message)
{
    return QByteArray::number(Line).rightJustified(6, ' ') + ":" + QByteArray::number(Number).rightJustified(6, ' ')
           + " " + Message;
}

// A log of Count records from 0, a separator now and then, and the given
// messages at their numbers.
QByteArray Log(int Count, const QMap<int, QByteArray> &Special)
{
    QByteArray text;
    for (int i = 0; i < Count; ++i) {
        if (i % 10 == 0)
            text += "------  03/07/2024 10:15:" + QByteArray::number(10 + i / 10 % 50) + " ------\r\n";
        // Records with no special message get "Request " followed by i * 7, so their text never
        // equals any of the special messages.
        text += Record(i, Special.value(i, "Request " + QByteArray::number(i * 7)));
    }
    return text;
}

// Backdates the file's modification time by SecondsAgo, which fixes the age order that KeptCopies
// sorts by. The file is opened first because setFileTime works on an open file.
void SetModified(const QString &Path, int SecondsAgo)
{
    QFile file(Path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-SecondsAgo), QFileDevice::FileModificationTime));
}

} // namespace

class TErrorRecordLinkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesErrorLines_data();
    void parsesErrorLines();
    void namesKeptCopies_data();
    void namesKeptCopies();
    void findsLogBesideErrorFile();
    void locatesRecord_data();
    void locatesRecord();
};

void TErrorRecordLinkTest::parsesErrorLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("errorLine");
    QTest::addColumn<qint64>("record");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("record") << ErrorRecord(3, 120, "Cannot open data.db") << true << qint64(3) << qint64(120)
                            << QByteArray("Cannot open data.db");
    // The numbers are wider than six columns and still parse, so the expected split is by the
    // colon and the blank, not by fixed columns.
    QTest::newRow("wide numbers") << QByteArray("1234567:12345678 x") << true << qint64(1234567) << qint64(12345678)
                                  << QByteArray("x");
    // ErrorRecord with an empty message still ends in its blank, so this line is valid and yields
    // an empty message.
    QTest::newRow("empty message") << ErrorRecord(0, 1, "") << true << qint64(0) << qint64(1) << QByteArray();
    QTest::newRow("message with colons") << ErrorRecord(1, 2, "a: b:  3") << true << qint64(1) << qint64(2)
                                         << QByteArray("a: b:  3");
    QTest::newRow("separator") << QByteArray("------  03/07/2024 10:15:10 ------") << false << qint64(0) << qint64(0)
                               << QByteArray();
    QTest::newRow("log record") << QByteArray("     7  Request 49") << false << qint64(0) << qint64(0) << QByteArray();
    // Without the blank after the record number the line is refused, unlike the empty-message row.
    QTest::newRow("no blank after the record")
        << QByteArray("     1:     2") << false << qint64(0) << qint64(0) << QByteArray();
}

void TErrorRecordLinkTest::parsesErrorLines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, valid);
    // Parse returns an optional. Its fields are only read in the valid rows.
    const auto parsed = TErrorRecordLink::Parse(line);
    QCOMPARE(parsed.has_value(), valid);
    if (!valid)
        return;
    QFETCH(qint64, errorLine);
    QFETCH(qint64, record);
    QFETCH(QByteArray, message);
    QCOMPARE(qint64(parsed->ErrorLine), errorLine);
    QCOMPARE(qint64(parsed->Record), record);
    QCOMPARE(parsed->Message, message);
}

void TErrorRecordLinkTest::namesKeptCopies_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("copy");
    // The copy number goes before the first dot. With eight characters before the dot, the last
    // one gives way to the digit (ABCDEFGH becomes ABCDEFG1); with seven, all are kept. A name
    // with no dot gets the number in front.
    QTest::newRow("default log") << QStringLiteral("Trace.log") << 0 << QStringLiteral("Trace0.log");
    QTest::newRow("tenth") << QStringLiteral("Trace.log") << 10 << QStringLiteral("Trace10.log");
    QTest::newRow("eight before the dot") << QStringLiteral("ABCDEFGH.LOG") << 1 << QStringLiteral("ABCDEFG1.LOG");
    QTest::newRow("seven before the dot") << QStringLiteral("TRACING.LOG") << 0 << QStringLiteral("TRACING0.LOG");
    QTest::newRow("first dot") << QStringLiteral("app.run.log") << 2 << QStringLiteral("app2.run.log");
    QTest::newRow("no dot") << QStringLiteral("trace") << 3 << QStringLiteral("3trace");
}

void TErrorRecordLinkTest::namesKeptCopies()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QTEST(TErrorRecordLink::CopyName(name, number), "copy");
}

void TErrorRecordLinkTest::findsLogBesideErrorFile()
{
    QTemporaryDir dir;
    // With no files on disk, LogFor still names a .log file beside the error file.
    QCOMPARE(TErrorRecordLink::LogFor(dir.filePath(QStringLiteral("Trace.ERR"))),
             dir.filePath(QStringLiteral("Trace.log")));
    WriteFile(dir.filePath(QStringLiteral("Trace.LOG")), "x");
    WriteFile(dir.filePath(QStringLiteral("Trace.ERR")), "x");
    // Once Trace.LOG exists, LogFor returns that name with the case it has on disk.
    QCOMPARE(TErrorRecordLink::LogFor(dir.filePath(QStringLiteral("Trace.ERR"))),
             dir.filePath(QStringLiteral("Trace.LOG")));
    // A log named with another extension (its error file is still .ERR).
    WriteFile(dir.filePath(QStringLiteral("run.txt")), "x");
    QCOMPARE(TErrorRecordLink::LogFor(dir.filePath(QStringLiteral("run.ERR"))),
             dir.filePath(QStringLiteral("run.txt")));
}

void TErrorRecordLinkTest::locatesRecord_data()
{
    QTest::addColumn<QByteArray>("errorLine");
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<bool>("sameMessage");
    // The current log holds records 0..199; Trace0.log (older) 0..599 and
    // Trace1.log (newer) 0..399. The line numbers count the separators.
    QTest::newRow("in the current log") << ErrorRecord(1, 42, "Cannot open data.db") << QStringLiteral("Trace.log")
                                        << qint64(42 + 42 / 10 + 1) << true;
    // Record 512 is past the 200 records of the current log, so it is found in Trace0.log, which
    // holds 600.
    QTest::newRow("in a kept copy") << ErrorRecord(0, 512, "Disk full") << QStringLiteral("Trace0.log")
                                    << qint64(512 + 512 / 10 + 1) << true;
    // Record 150 exists in the current log, but there it reads "Request 1050". Both copies hold
    // "Lost connection", and the expected result is the newer copy, Trace1.log.
    QTest::newRow("newest copy with the message first")
        << ErrorRecord(0, 150, "Lost connection") << QStringLiteral("Trace1.log") << qint64(150 + 150 / 10 + 1) << true;
    // The log holds only the first 72 bytes of this message. The row expects that cut record to
    // still count as the same message.
    QTest::newRow("dump header cut in the log") << ErrorRecord(2, 77, "Receive: " + QByteArray(100, 'F') + "[00A41C08]")
                                                << QStringLiteral("Trace.log") << qint64(77 + 77 / 10 + 1) << true;
    // Record 9 exists only with other text, so the expected answer is the current log with
    // SameMessage false.
    QTest::newRow("number only: the current log")
        << ErrorRecord(9, 9, "Not the same text") << QStringLiteral("Trace.log") << qint64(9 + 9 / 10 + 1) << false;
    // No file holds record 5000: the expected path is empty and the line is -1.
    QTest::newRow("number in no file") << ErrorRecord(9, 5000, "x") << QString() << qint64(-1) << false;
}

void TErrorRecordLinkTest::locatesRecord()
{
    QFETCH(QByteArray, errorLine);
    QFETCH(QString, file);
    QFETCH(qint64, line);
    QFETCH(bool, sameMessage);
    QTemporaryDir dir;
    const QByteArray dump = "Receive: " + QByteArray(100, 'F') + "[00A41C08]";
    // Record 77 gets the dump's first 72 bytes, because the eight leading blanks are skipped by
    // mid(8, 72). With its eight-column number prefix, that record's line is 80 bytes long.
    WriteFile(dir.filePath(QStringLiteral("Trace.log")),
              Log(200, {{42, "Cannot open data.db"}, {77, (QByteArray(6, ' ') + "  " + dump).mid(8, 72)}}));
    WriteFile(dir.filePath(QStringLiteral("Trace0.log")), Log(600, {{512, "Disk full"}, {150, "Lost connection"}}));
    WriteFile(dir.filePath(QStringLiteral("Trace1.log")), Log(400, {{150, "Lost connection"}}));
    // Trace0.log is made an hour old and Trace1.log a minute old, so KeptCopies must list
    // Trace1.log first.
    SetModified(dir.filePath(QStringLiteral("Trace0.log")), 3600);
    SetModified(dir.filePath(QStringLiteral("Trace1.log")), 60);
    const QString errorPath = dir.filePath(QStringLiteral("Trace.ERR"));
    WriteFile(errorPath, errorLine + "\r\n");
    QCOMPARE(TErrorRecordLink::KeptCopies(dir.filePath(QStringLiteral("Trace.log"))),
             (QStringList{dir.filePath(QStringLiteral("Trace1.log")), dir.filePath(QStringLiteral("Trace0.log"))}));
    const auto parsed = TErrorRecordLink::Parse(errorLine);
    QVERIFY(parsed);
    const TErrorRecordLink::TTarget target = TErrorRecordLink::Locate(errorPath, *parsed);
    QCOMPARE(target.Path, file.isEmpty() ? QString() : dir.filePath(file));
    QCOMPARE(qint64(target.Line), line);
    QCOMPARE(target.SameMessage, sameMessage);
    // Whenever an offset is given, the eight bytes there must be the record's number prefix, so
    // the offset is the start of the record's line.
    if (target.Offset >= 0) {
        TFileReader reader;
        reader.Open(target.Path);
        QByteArray prefix(8, Qt::Uninitialized);
        reader.ReadAt(target.Offset, prefix.data(), 8);
        QCOMPARE(prefix, QByteArray::number(parsed->Record).rightJustified(6, ' ') + "  ");
    }
}

QTEST_GUILESS_MAIN(TErrorRecordLinkTest)
#include "TErrorRecordLinkTest.moc"
