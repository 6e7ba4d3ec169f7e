// The trace-file format: lines written and read back, the times of separators
// under the date formats the settings allow, kept copies' names, and the lines
// a real tracer writes read back through the same unit.

#include <Orbalog/DateTime.h>
#include <Orbalog/TTracing.h>
#include <Orbalog/private/TraceFormat.h>

#include "TracingFixture.h"

#include <QTest>

#include <string>

using namespace Orbalog;

namespace {

// Borrows the array's bytes without copying; the view is valid only while the array lives
// unchanged.
std::string_view View(const QByteArray &Bytes)
{
    return {Bytes.constData(), std::size_t(Bytes.size())};
}

// Copies a view into a QByteArray so QCOMPARE can compare and print it.
QByteArray Bytes(std::string_view Text)
{
    return QByteArray(Text.data(), qsizetype(Text.size()));
}

// Only the date and time patterns are set; every other field keeps TFormatSettings' default.
TFormatSettings Settings(const char *Date, const char *Time)
{
    TFormatSettings settings;
    settings.ShortDateFormat = QString::fromUtf8(Date);
    settings.LongTimeFormat = QString::fromUtf8(Time);
    return settings;
}

// Records, a dump, a message of two lines, under two separators.
QByteArray SmallLog()
{
    // Lines end in CRLF. The first record stands above any separator, and a dump's header and
    // Range line sit under the first separator. Under the second, the message line has a record's
    // form.
    return crlf({
        "     0  before any separator",
        "------  03/07/2024 10:15:10 ------",
        "     1  first",
        "     2  TraceBuffer: Frame[00A41C08]",
        "        Range: 0 [0h] to 1 [1h], Mark at: 0 [0h]",
        "------  03/07/2024 10:15:11 ------",
        "     3  split",
        "     9  a line of a message, not a record",
        "     4  after it",
    });
}

// Restores the settings in force when it goes.
class SettingsScope
{
public:
    // Saves the settings in force, then installs Settings process-wide for the calls below that
    // take no settings argument, such as DateTimeToStr, SeparatorTime and FindRecord.
    explicit SettingsScope(const TFormatSettings &Settings)
        : FPrevious(FormatSettings())
    {
        SetFormatSettings(Settings);
    }
    // Restores them even when a failed QCOMPARE returns early from the test function.
    ~SettingsScope() { SetFormatSettings(FPrevious); }

private:
    TFormatSettings FPrevious;
};

} // namespace

class TraceFormatTest : public QObject
{
    Q_OBJECT

private slots:
    // Each test function runs between F.setUp and F.tearDown.
    void init() { F.setUp(); }
    void cleanup() { F.tearDown(); }

    void writesAndReadsRecords_data();
    void writesAndReadsRecords();
    void rejectsOtherLines_data();
    void rejectsOtherLines();
    void readsSeparatorTimes_data();
    void readsSeparatorTimes();
    void rejectsTimesTheSettingsCannotWrite_data();
    void rejectsTimesTheSettingsCannotWrite();
    void findsRecordWithItsTime_data();
    void findsRecordWithItsTime();
    void writesAndReadsBacktraceBlocks_data();
    void writesAndReadsBacktraceBlocks();
    void backtraceLinesPassForNothingElse_data();
    void backtraceLinesPassForNothingElse();
    void namesKeptCopies_data();
    void namesKeptCopies();
    // Not data-driven: one tracer session is read back line by line.
    void readsWhatTheTracerWrites();

private:
    TracingFixture F;
};

// A record is the number right-aligned in six columns, then two blanks; wider numbers simply take
// more columns. An error record is the error line in six columns, then ':', the record number in
// six columns and one blank.
void TraceFormatTest::writesAndReadsRecords_data()
{
    QTest::addColumn<int>("errorLine");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("errorRecord");
    QTest::newRow("first") << 0 << 0 << QByteArray("banner") << QByteArray("     0  banner")
                           << QByteArray("     0:     0 banner");
    QTest::newRow("six columns") << 12 << 999999 << QByteArray("x") << QByteArray("999999  x")
                                 << QByteArray("    12:999999 x");
    QTest::newRow("seven columns") << 1000000 << 1234567 << QByteArray("wide") << QByteArray("1234567  wide")
                                   << QByteArray("1000000:1234567 wide");
    QTest::newRow("largest") << 2147483647 << 2147483647 << QByteArray("m") << QByteArray("2147483647  m")
                             << QByteArray("2147483647:2147483647 m");
    // An empty message still keeps the blanks after the number.
    QTest::newRow("empty message") << 3 << 4 << QByteArray() << QByteArray("     4  ") << QByteArray("     3:     4 ");
    // The message is kept byte for byte after the first two blanks, even when it looks like a
    // record itself.
    QTest::newRow("message like a record")
        << 1 << 2 << QByteArray("     9  a:  3") << QByteArray("     2       9  a:  3")
        << QByteArray("     1:     2      9  a:  3");
    // UTF-8 passes through as bytes.
    QTest::newRow("UTF-8 message") << 5 << 6 << QByteArray("Übertragung — 完了")
                                   << QByteArray("     6  Übertragung — 完了")
                                   << QByteArray("     5:     6 Übertragung — 完了");
}

void TraceFormatTest::writesAndReadsRecords()
{
    QFETCH(int, errorLine);
    QFETCH(int, number);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, errorRecord);

    std::string line;
    // RecordLine and ErrorRecordLine replace line's content rather than append to it: the second
    // call below reuses line and must yield the error record alone.
    TraceFormat::RecordLine(line, number, View(message));
    QCOMPARE(Bytes(line), record);
    // The reader must give back exactly the bytes written as Message, and the record number as
    // Number.
    const auto read = TraceFormat::ReadRecordLine(line);
    QVERIFY(read);
    QCOMPARE(read->Number, number);
    QCOMPARE(Bytes(read->Message), message);
    // The prefix alone is the number's columns plus the two blanks.
    QCOMPARE(Bytes(TraceFormat::RecordPrefix(number).View()) + message, record);

    TraceFormat::ErrorRecordLine(line, errorLine, number, View(message));
    QCOMPARE(Bytes(line), errorRecord);
    const auto error = TraceFormat::ReadErrorLine(line);
    QVERIFY(error);
    QCOMPARE(error->ErrorLine, errorLine);
    QCOMPARE(error->Record, number);
    QCOMPARE(Bytes(error->Message), message);
    // Neither form passes for the other.
    QVERIFY(!TraceFormat::ReadErrorLine(record.toStdString()));
    QVERIFY(!TraceFormat::ReadRecordLine(errorRecord.toStdString()));
}

void TraceFormatTest::rejectsOtherLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("log separator") << QByteArray("------  03/07/2024 10:15:10 ------");
    QTest::newRow("error separator") << QByteArray("------ ------ 03/07/2024 10:15:10 ------");
    // Dump rows begin with blanks and carry no number.
    QTest::newRow("dump row") << QByteArray("        0000-[41 42 43 text");
    // A record needs two blanks after the number.
    QTest::newRow("one blank after the number") << QByteArray("     7 x");
    // The number must fill at least six columns, and '    7' fills only five.
    QTest::newRow("five columns") << QByteArray("    7  x");
    // Padding reaches only six columns, so a wider number has no blank before it.
    QTest::newRow("seven columns with a blank") << QByteArray(" 1234567  x");
    // 2147483648 does not fit in a 32-bit int.
    QTest::newRow("beyond 32 bits") << QByteArray("2147483648  x");
    // The error form needs a number before the ':'.
    QTest::newRow("no number") << QByteArray("      :     2 x");
    // The error form needs the blank after the record number even with no message.
    QTest::newRow("error line without its blank") << QByteArray("     1:     2");
    QTest::newRow("text") << QByteArray("Opening data.db");
}

void TraceFormatTest::rejectsOtherLines()
{
    QFETCH(QByteArray, line);
    QVERIFY(!TraceFormat::ReadRecordLine(View(line)));
    QVERIFY(!TraceFormat::ReadErrorLine(View(line)));
}

// Each row gives the date and time patterns, a moment, and the text DateTimeToStr must write for
// it under those patterns.
void TraceFormatTest::readsSeparatorTimes_data()
{
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QByteArray>("text");
    // A leap day, a moment with 500 ms, and 00:05 and 12:30 to test both ends of the 12-hour
    // clock.
    const QDateTime leapDay(QDate(2028, 2, 29), QTime(23, 59, 58));
    const QDateTime morning(QDate(2026, 3, 5), QTime(7, 8, 9, 500));
    const QDateTime midnight(QDate(2031, 12, 31), QTime(0, 5, 9));
    const QDateTime noon(QDate(2031, 1, 2), QTime(12, 30, 0, 50));
    QTest::newRow("default") << QByteArray("dd/MM/yyyy") << QByteArray("HH:mm:ss") << leapDay
                             << QByteArray("29/02/2028 23:59:58");
    // Hour 0 shows as 12 AM under an AP pattern.
    QTest::newRow("US, 12 AM") << QByteArray("M/d/yyyy") << QByteArray("h:mm:ss AP") << midnight
                               << QByteArray("12/31/2031 12:05:09 AM");
    // 12:30 shows as 12 pm, and 'ap' writes lower case.
    QTest::newRow("12 PM, lower case") << QByteArray("d/M/yyyy") << QByteArray("hh:mm:ss ap") << noon
                                       << QByteArray("2/1/2031 12:30:00 pm");
    QTest::newRow("11 PM") << QByteArray("d/M/yyyy") << QByteArray("h:mm:ss AP") << leapDay
                           << QByteArray("29/2/2028 11:59:58 PM");
    QTest::newRow("ISO with milliseconds")
        << QByteArray("yyyy-MM-dd") << QByteArray("HH:mm:ss.zzz") << morning << QByteArray("2026-03-05 07:08:09.500");
    // 'z' writes milliseconds as a fraction without trailing zeros: 500 ms becomes 5 and 50 ms
    // becomes 05.
    QTest::newRow("fraction without trailing zeros")
        << QByteArray("dd-MM-yyyy") << QByteArray("HH:mm:ss.z") << morning << QByteArray("05-03-2026 07:08:09.5");
    QTest::newRow("fraction of 50 ms") << QByteArray("dd-MM-yyyy") << QByteArray("HH:mm:ss.z") << noon
                                       << QByteArray("02-01-2031 12:30:00.05");
    // A two-digit year pattern still writes four digits (Qt would read two).
    QTest::newRow("two-digit year pattern")
        << QByteArray("d.M.yy") << QByteArray("H:mm:ss") << morning << QByteArray("5.3.2026 7:08:09");
    // Month names are not written: a long run is a two-digit number.
    QTest::newRow("long month run") << QByteArray("dd MMMM yyyy") << QByteArray("HH:mm:ss") << morning
                                    << QByteArray("05 03 2026 07:08:09");
    // Quoted text and unquoted non-letters such as 時 are copied as they stand.
    QTest::newRow("quoted and non-ASCII text") << QByteArray("yyyy'年'M'月'd'日'") << QByteArray("H時mm'm'ss's'")
                                               << morning << QByteArray("2026年3月5日 7時08m09s");
    // '' writes a single quote, and t is copied as text.
    QTest::newRow("quote and unknown letters")
        << QByteArray("dd''MM''yyyy") << QByteArray("HH:mm:ss t") << leapDay << QByteArray("29'02'2028 23:59:58 t");
    // Single letters write no leading zero.
    QTest::newRow("year first, time first letters")
        << QByteArray("yyyy/M/d") << QByteArray("H:m:s") << morning << QByteArray("2026/3/5 7:8:9");
}

void TraceFormatTest::readsSeparatorTimes()
{
    QFETCH(QByteArray, date);
    QFETCH(QByteArray, time);
    QFETCH(QDateTime, moment);
    QFETCH(QByteArray, text);
    const TFormatSettings settings = Settings(date.constData(), time.constData());
    SettingsScope scope(settings);
    const QDate day = moment.date();
    const QTime at = moment.time();
    // EncodeDateTime builds the value from the parts; DateTimeToStr takes no settings argument, so
    // the scope above decides its format.
    const TDateTime value
        = EncodeDateTime(day.year(), day.month(), day.day(), at.hour(), at.minute(), at.second(), at.msec());
    // The text the tracer writes for the moment, read back.
    QCOMPARE(QByteArray::fromStdString(DateTimeToStr(value)), text);
    // What the text does not show reads back as 0.
    if (!time.contains('z'))
        moment.setTime(moment.time().addMSecs(-moment.time().msec()));
    // ReadDateTime is given the settings directly and must yield the moment trimmed above.
    QCOMPARE(TraceFormat::ReadDateTime(View(text), settings), std::optional<QDateTime>(moment));

    std::string line;
    // The log form puts two blanks after the dashes, and the error form writes '------ ' twice;
    // each form's reader takes only its own form.
    TraceFormat::Separator(line, TraceFormat::LogSeparatorPrefix, View(text));
    QCOMPARE(Bytes(line), "------  " + text + " ------");
    QCOMPARE(TraceFormat::LogSeparatorText(line), std::optional<std::string_view>(View(text)));
    QVERIFY(!TraceFormat::ErrorSeparatorText(line));
    // SeparatorTime accepts both forms and reads the time under the settings in force.
    QCOMPARE(TraceFormat::SeparatorTime(line), std::optional<QDateTime>(moment));
    TraceFormat::Separator(line, TraceFormat::ErrorSeparatorPrefix, View(text));
    QCOMPARE(Bytes(line), "------ ------ " + text + " ------");
    QCOMPARE(TraceFormat::ErrorSeparatorText(line), std::optional<std::string_view>(View(text)));
    QVERIFY(!TraceFormat::LogSeparatorText(line));
    QCOMPARE(TraceFormat::SeparatorTime(line), std::optional<QDateTime>(moment));
}

// Each text breaks the dd/MM/yyyy HH:mm:ss patterns, which need a real day, hours below 24,
// four-digit years, fields in order, one blank between date and time, and nothing after the time.
void TraceFormatTest::rejectsTimesTheSettingsCannotWrite_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("no such day") << QByteArray("31/02/2026 10:00:00");
    QTest::newRow("hour 24") << QByteArray("01/02/2026 24:00:00");
    QTest::newRow("two-digit year") << QByteArray("01/02/26 10:00:00");
    QTest::newRow("other order") << QByteArray("2026/02/01 10:00:00");
    QTest::newRow("text after it") << QByteArray("01/02/2026 10:00:00 x");
    QTest::newRow("no blank between") << QByteArray("01/02/202610:00:00");
    QTest::newRow("time missing") << QByteArray("01/02/2026");
    QTest::newRow("empty") << QByteArray();
}

void TraceFormatTest::rejectsTimesTheSettingsCannotWrite()
{
    QFETCH(QByteArray, text);
    QVERIFY(!TraceFormat::ReadDateTime(View(text), Settings("dd/MM/yyyy", "HH:mm:ss")));
}

void TraceFormatTest::findsRecordWithItsTime_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("line"); // of the record, -1 when none
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QDateTime>("time"); // null when no separator stands above
    // Record 0 has no separator above it, so it has no time.
    QTest::newRow("no separator above") << 0 << 0 << QByteArray("before any separator") << QDateTime();
    QTest::newRow("under the first") << 1 << 2 << QByteArray("first")
                                     << QDateTime(QDate(2024, 7, 3), QTime(10, 15, 10));
    // The dump's header line is found like any record, and its message is the header text.
    QTest::newRow("dump header") << 2 << 3 << QByteArray("TraceBuffer: Frame[00A41C08]")
                                 << QDateTime(QDate(2024, 7, 3), QTime(10, 15, 10));
    // Record 4 sits under the second separator, past the message line shaped like record 9.
    QTest::newRow("under the second") << 4 << 8 << QByteArray("after it")
                                      << QDateTime(QDate(2024, 7, 3), QTime(10, 15, 11));
    // There is no record 5, so FindRecord returns nothing.
    QTest::newRow("missing") << 5 << -1 << QByteArray() << QDateTime();
}

void TraceFormatTest::findsRecordWithItsTime()
{
    QFETCH(int, number);
    QFETCH(int, line);
    QFETCH(QByteArray, message);
    QFETCH(QDateTime, time);
    const QByteArray log = SmallLog();
    // FindRecord takes no settings, so the separators' text is read under these patterns, and
    // 03/07/2024 is 3 July.
    SettingsScope scope(Settings("dd/MM/yyyy", "HH:mm:ss"));
    const auto found = TraceFormat::FindRecord(View(log), number);
    QCOMPARE(found.has_value(), line >= 0);
    if (!found)
        return;
    // Offset is the byte offset where the record's line starts, so the newlines before it give its
    // line index.
    QCOMPARE(log.left(qsizetype(found->Offset)).count('\n'), line);
    QCOMPARE(Bytes(found->Message), message);
    // Time is empty exactly when no separator stands above the record.
    QCOMPARE(found->Time.has_value(), time.isValid());
    if (found->Time)
        QCOMPARE(*found->Time, time);
}

// A kept line is six blanks, '| ', the time, ' | ' and the message, and it never exceeds
// BacktraceLineLimit bytes.
void TraceFormatTest::writesAndReadsBacktraceBlocks_data()
{
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("kept"); // the message as read back
    QTest::newRow("plain") << QByteArray("03/07/2024 10:15:10") << QByteArray("Opening data.db")
                           << QByteArray("      | 03/07/2024 10:15:10 | Opening data.db")
                           << QByteArray("Opening data.db");
    QTest::newRow("empty message") << QByteArray("03/07/2024 10:15:10") << QByteArray()
                                   << QByteArray("      | 03/07/2024 10:15:10 | ") << QByteArray();
    // The time ends at the first ' | ' after it, so bars and record-like text stay in the message.
    QTest::newRow("message like a kept line")
        << QByteArray("2024-07-03 10:15:10.250") << QByteArray("a | b     1  c")
        << QByteArray("      | 2024-07-03 10:15:10.250 | a | b     1  c") << QByteArray("a | b     1  c");
    const QByteArray head("      | 03/07/2024 10:15:10 | ");
    // fits fills the line to exactly the limit after the head.
    const QByteArray fits(int(TraceFormat::BacktraceLineLimit) - head.size(), 'x');
    QTest::newRow("at the limit") << QByteArray("03/07/2024 10:15:10") << fits << head + fits << fits;
    // Two bytes too many are cut off.
    QTest::newRow("past the limit") << QByteArray("03/07/2024 10:15:10") << fits + "yz" << head + fits << fits;
    // The cut falls inside "é" (two bytes): the line ends before it.
    const QByteArray shortOne = fits.left(fits.size() - 1);
    // C3 lands on the limit's last byte and A9 past it, so the line stops at shortOne, one byte
    // under the limit.
    QTest::newRow("cut inside a character")
        << QByteArray("03/07/2024 10:15:10") << shortOne + "\xc3\xa9z" << head + shortOne << shortOne;
}

void TraceFormatTest::writesAndReadsBacktraceBlocks()
{
    QFETCH(QByteArray, time);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, kept);

    std::string out;
    TraceFormat::BacktraceLine(out, View(time), View(message));
    QCOMPARE(Bytes(out), line);
    // The limit holds for every row, including the cut ones.
    QVERIFY(out.size() <= TraceFormat::BacktraceLineLimit);
    const auto read = TraceFormat::ReadBacktraceLine(out);
    QVERIFY(read);
    QCOMPARE(Bytes(read->Time), time);
    QCOMPARE(Bytes(read->Message), kept);

    // Begin lines carry their count, from 0 up to a million, and none of them reads as the end
    // line.
    for (const int count : {0, 7, 1000000}) {
        TraceFormat::BacktraceBegin(out, count);
        QCOMPARE(TraceFormat::ReadBacktraceBegin(out), std::optional<std::int32_t>(count));
        QVERIFY(!TraceFormat::IsBacktraceEnd(out));
    }
    QVERIFY(TraceFormat::IsBacktraceEnd(TraceFormat::BacktraceEndLine));
    // The end line carries no count.
    QVERIFY(!TraceFormat::ReadBacktraceBegin(TraceFormat::BacktraceEndLine));
}

// The block's lines are no separator, record or dump line to any reader, and
// their readers take no other line.
void TraceFormatTest::backtraceLinesPassForNothingElse_data()
{
    // Begin and end lines are dash frames around 'Backtrace'. A kept line needs a non-empty time
    // closed by ' | ', and a count must be plain digits.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("backtrace"); // a line of the block
    QTest::newRow("begin") << QByteArray("------ Backtrace: 12 lines ------") << true;
    QTest::newRow("end") << QByteArray("------ Backtrace end ------") << true;
    QTest::newRow("kept line") << QByteArray("      | 03/07/2024 10:15:10 | x") << true;
    QTest::newRow("kept line, no time") << QByteArray("      |  | x") << false;
    QTest::newRow("kept line, no time end") << QByteArray("      | 03/07/2024 10:15:10 x") << false;
    QTest::newRow("begin without a count") << QByteArray("------ Backtrace:  lines ------") << false;
    QTest::newRow("begin with a negative count") << QByteArray("------ Backtrace: -3 lines ------") << false;
    QTest::newRow("begin with text") << QByteArray("------ Backtrace: 3x lines ------") << false;
    QTest::newRow("log separator") << QByteArray("------  03/07/2024 10:15:10 ------") << false;
    // A record number in front makes the line a record, not a kept line.
    QTest::newRow("record") << QByteArray("     7  | 03/07/2024 10:15:10 | x") << false;
    QTest::newRow("dump row") << QByteArray("        0000-[41 42 43 text") << false;
}

void TraceFormatTest::backtraceLinesPassForNothingElse()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, backtrace);
    const std::string_view text = View(line);
    // True when any of the three backtrace readers takes the line.
    const bool read = TraceFormat::ReadBacktraceBegin(text) || TraceFormat::IsBacktraceEnd(text)
                      || TraceFormat::ReadBacktraceLine(text);
    QCOMPARE(read, backtrace);
    // A line the backtrace readers take must pass none of the other readers.
    if (backtrace) {
        QVERIFY(!TraceFormat::ReadRecordLine(text));
        QVERIFY(!TraceFormat::ReadErrorLine(text));
        QVERIFY(!TraceFormat::SeparatorText(text));
        QVERIFY(!TraceFormat::IsDumpLine(text));
    }
}

void TraceFormatTest::namesKeptCopies_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("copy");
    // The number goes just before the first dot.
    QTest::newRow("default log") << QStringLiteral("Trace.log") << 0 << QStringLiteral("Trace0.log");
    // LastCopy is 10 here.
    QTest::newRow("last") << QStringLiteral("Trace.log") << TraceFormat::LastCopy << QStringLiteral("Trace10.log");
    QTest::newRow("seven before the dot") << QStringLiteral("TRACING.LOG") << 0 << QStringLiteral("TRACING0.LOG");
    // With eight or more characters before the dot, the eighth is dropped before the number goes
    // in, so 'H' goes from ABCDEFGH.
    QTest::newRow("eight before the dot") << QStringLiteral("ABCDEFGH.LOG") << 1 << QStringLiteral("ABCDEFG1.LOG");
    // Of ABCDEFGHIJ only 'H' goes; the characters after it stay.
    QTest::newRow("ten before the dot: one goes")
        << QStringLiteral("ABCDEFGHIJ.log") << 2 << QStringLiteral("ABCDEFGIJ2.log");
    QTest::newRow("first dot") << QStringLiteral("app.run.log") << 2 << QStringLiteral("app2.run.log");
    // With no dot, the number goes in front.
    QTest::newRow("no dot") << QStringLiteral("trace") << 3 << QStringLiteral("3trace");
}

void TraceFormatTest::namesKeptCopies()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, copy);
    QCOMPARE(TraceFormat::CopyName(name, number), copy);
}

// The unit reads back what the engine writes through it: records, a dump,
// both separator forms, and the error copies pointing at their log lines.
void TraceFormatTest::readsWhatTheTracerWrites()
{
    // Records: StartTrace writes 0 and 1, 'Opening' is 2, the error a second later is 3, the
    // level-0 dump is 4, and StopTrace writes 5.
    TTracing tracer;
    // The error copy goes to format.ERR, which is read below.
    tracer.FileName = QStringLiteral("format.log");
    tracer.StartTrace();
    tracer.Trace(1, "Opening %s", "data.db");
    // The clock enters a new second, so record 3 gets a separator of its own.
    F.advance(1);
    const QByteArray second = F.now();
    tracer.Trace(0, "Cannot open %s", "data.db");
    const unsigned char frame[] = {0x41, 0x42, 0x00, 0x43};
    tracer.TraceBuffer(0, "Receive", "Frame", frame, 0, 3, 1);
    tracer.StopTrace();

    const QByteArray text = F.read(QStringLiteral("format.log"));
    const QList<QByteArray> log = text.split('\n');
    QList<int> numbers;
    int separators = 0;
    for (QByteArray line : log) {
        // Every line ends in CRLF; only the piece after the last '\n' is empty.
        QVERIFY(line.isEmpty() || line.endsWith('\r'));
        line.chop(1);
        if (const auto record = TraceFormat::ReadRecordLine(View(line)))
            numbers << record->Number;
        else if (TraceFormat::SeparatorTime(View(line)))
            ++separators;
        else
            QVERIFY2(line.isEmpty() || TraceFormat::IsDumpLine(View(line)), line.constData());
    }
    QCOMPARE(numbers, (QList<int>{0, 1, 2, 3, 4, 5}));
    QCOMPARE(separators, 3); // the dump keeps separator texts of its own
    const auto error = TraceFormat::FindRecord(View(text), 3);
    QVERIFY(error);
    QCOMPARE(Bytes(error->Message), QByteArray("Cannot open data.db"));
    QVERIFY(error->Time);
    // The error's time comes from the separator written after advance, shown in the default
    // patterns.
    QCOMPARE(error->Time->toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toUtf8(), second);

    QList<int> copied;
    // The error copy holds only error records and separators.
    for (QByteArray line : F.read(QStringLiteral("format.ERR")).split('\n')) {
        line.chop(1);
        if (const auto copy = TraceFormat::ReadErrorLine(View(line)))
            copied << copy->Record;
        else
            QVERIFY2(line.isEmpty() || TraceFormat::SeparatorTime(View(line)), line.constData());
    }
    // Record 2 is level 1 and is not copied; the others are, StartTrace's and StopTrace's records
    // included.
    QCOMPARE(copied, (QList<int>{0, 1, 3, 4, 5}));
}

// Runs the slots as a test program on a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TraceFormatTest)
#include "TraceFormatTest.moc"
