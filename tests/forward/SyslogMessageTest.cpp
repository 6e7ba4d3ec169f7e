// A record as an RFC 5424 message, byte for byte: PRI from the level, the
// time with its zone offset, the header names cleaned and cut, structured
// data escaped, the text as UTF-8 behind a BOM; the local form, the notice of
// records lost, octet counting and the datagram cut.

#include <Orbalog/private/SyslogMessage.h>

#include <QTest>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace Orbalog;

namespace {

// A zone with summer time, so that the offset must come from the moment.
constexpr const char *Zone = "CET-1CEST,M3.5.0,M10.5.0/3";

// Microseconds in a second; every time in these tests is microseconds since the epoch.
constexpr std::int64_t Second = 1000000;

// The file path holds a backslash, a quote and a ']', so the expected structured data shows each
// of them escaped.
Syslog::TSource Source()
{
    Syslog::TSource source;
    source.HostName = "host";
    source.AppName = "App[1]";
    source.Tag = "App_1_";
    source.ProcId = "42";
    Syslog::AppendParamValue(source.LogFile, "C:\\logs\\\"a].log");
    return source;
}

// Compares as QByteArray, so a failure prints the bytes.
QByteArray Bytes(const std::string &Text)
{
    return QByteArray::fromStdString(Text);
}

} // namespace

// Lets std::optional<int> be a data column; an empty optional stands for a level that is not
// known.
Q_DECLARE_METATYPE(std::optional<int>)

class SyslogMessageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Before anything asks the zone: the forwarder reads it once.
        qputenv("TZ", Zone);
        // tzset makes the C library read the new TZ now.
        tzset();
    }

    void severity_data()
    {
        // PRI is facility 1 (user) times 8 plus severity: negatives map to notice (13), 0 to error
        // (11), 1 and unknown to informational (14), and 2 or more to debug (15).
        QTest::addColumn<std::optional<int>>("level");
        QTest::addColumn<int>("pri");
        QTest::newRow("system") << std::optional<int>(-1) << 13;
        QTest::newRow("other negative") << std::optional<int>(-7) << 13;
        QTest::newRow("error") << std::optional<int>(0) << 11;
        QTest::newRow("ordinary") << std::optional<int>(1) << 14;
        QTest::newRow("detail") << std::optional<int>(2) << 15;
        QTest::newRow("deep detail") << std::optional<int>(9) << 15;
        QTest::newRow("not known") << std::optional<int>() << 14;
    }

    void severity()
    {
        QFETCH(std::optional<int>, level);
        QFETCH(int, pri);
        QCOMPARE(Syslog::Pri(Syslog::SeverityOf(level)), pri);
    }

    void timestamp_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("text");
        // The fraction always has six digits. -1 µs falls into the previous second, not toward
        // zero. 1709164800 is 2024-02-29 00:00 UTC, so adding 86399 s reaches that day's last
        // second.
        QTest::newRow("epoch") << qint64(0) << 0 << QByteArray("1970-01-01T00:00:00.000000+00:00");
        QTest::newRow("before the epoch") << qint64(-1) << 0 << QByteArray("1969-12-31T23:59:59.999999+00:00");
        QTest::newRow("leap day's last moment")
            << qint64(1709164800 + 86399) * Second + 999999 << 0 << QByteArray("2024-02-29T23:59:59.999999+00:00");
        QTest::newRow("east, into the next day")
            << qint64(1709164800 + 86399) * Second + 999999 << 3600 << QByteArray("2024-03-01T00:59:59.999999+01:00");
        // 120 µs past 2024-02-29 00:00 UTC, moved back 5 h 30 min, gives
        // 2024-02-28T18:30:00.000120-05:30.
        QTest::newRow("west, half an hour") << qint64(1709164800) * Second + 120 << -(5 * 3600 + 1800)
                                            << QByteArray("2024-02-28T18:30:00.000120-05:30");
        // A moment past the range of a 32-bit time_t.
        QTest::newRow("past 2038") << qint64(2223374400) * Second << 7200
                                   << QByteArray("2040-06-15T14:00:00.000000+02:00");
    }

    void timestamp()
    {
        QFETCH(qint64, micros);
        QFETCH(int, offset);
        QFETCH(QByteArray, text);
        std::string out;
        Syslog::AppendTimestamp(out, micros, offset);
        QCOMPARE(Bytes(out), text);
    }

    // The offset is the zone's at the record's moment, not today's.
    void offsetFollowsTheZone()
    {
        // 1704445503 is 2024-01-05 09:05:03 UTC, which is 10:05:03 in this zone, as the record
        // rows expect.
        QCOMPARE(Syslog::LocalOffsetAt(qint64(1704445503) * Second), 3600); // January
        QCOMPARE(Syslog::LocalOffsetAt(qint64(1719835200) * Second), 7200); // July
        // The same second with a different fraction must give the same offset.
        QCOMPARE(Syslog::LocalOffsetAt(qint64(1704445503) * Second + 5), 3600); // the same second again
    }

    void headerName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("cleaned");
        // A blank, a control character or a non-ASCII character each becomes one '_'. A surrogate
        // pair is one character and gives one '_', and the result is cut to AppNameLimit (48).
        QTest::newRow("blanks") << QStringLiteral("My App 1.0") << QByteArray("My_App_1.0");
        QTest::newRow("empty") << QString() << QByteArray("-");
        QTest::newRow("accent") << QStringLiteral("Caf\u00e9") << QByteArray("Caf_");
        QTest::newRow("surrogate pair") << QStringLiteral("a\U0001F600b") << QByteArray("a_b");
        QTest::newRow("controls") << QStringLiteral("a\tb\x7f") << QByteArray("a_b_");
        QTest::newRow("too long") << QString(60, QLatin1Char('x')) << QByteArray(48, 'x');
    }

    void headerName()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, cleaned);
        QCOMPARE(Bytes(Syslog::HeaderName(name, Syslog::AppNameLimit)), cleaned);
    }

    void tagLeavesOutWhatEndsIt()
    {
        // In the app name only the blanks change; in the tag, brackets, colons and slashes also
        // become '_'.
        const Syslog::TSource source = Syslog::MakeSource(QStringLiteral("my app [x]: a/b"), QStringLiteral("/l"));
        QCOMPARE(Bytes(source.AppName), QByteArray("my_app_[x]:_a/b"));
        QCOMPARE(Bytes(source.Tag), QByteArray("my_app__x___a_b"));
    }

    void utf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("ascii") << QByteArray("plain text") << QByteArray("plain text");
        // Valid UTF-8 passes unchanged. Any other byte is taken as Latin-1, e.g. E9 becomes C3 A9,
        // and a byte in 80 to 9F becomes U+FFFD (EF BF BD).
        QTest::newRow("valid UTF-8") << QByteArray("\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80")
                                     << QByteArray("\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80");
        QTest::newRow("Latin-1") << QByteArray("\xE9t\xE9") << QByteArray("\xC3\xA9t\xC3\xA9");
        QTest::newRow("C1 control") << QByteArray("a\x85z") << QByteArray("a\xEF\xBF\xBDz");
        // The cut sequence E2 82 gives â (C3 A2) for E2 and U+FFFD for 82.
        QTest::newRow("cut sequence at the end") << QByteArray("x\xE2\x82") << QByteArray("x\xC3\xA2\xEF\xBF\xBD");
        QTest::newRow("overlong") << QByteArray("\xC0\xAF") << QByteArray("\xC3\x80\xC2\xAF");
        // The encoded surrogate ED A0 80 gives í, a no-break space and U+FFFD: each byte on its
        // own.
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << QByteArray("\xC3\xAD\xC2\xA0\xEF\xBF\xBD");
    }

    void utf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, utf8);
        std::string out;
        Syslog::AppendUtf8(out, std::string_view(bytes.constData(), std::size_t(bytes.size())));
        QCOMPARE(Bytes(out), utf8);
    }

    void record_data()
    {
        QTest::addColumn<std::optional<int>>("level");
        QTest::addColumn<bool>("timed");
        QTest::addColumn<bool>("dump");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("message");
        // The level appears only when it is known; the second row's data has rec and file alone.
        const QByteArray sd = "[orbalog@32473 rec=\"7\" level=\"0\" file=\"C:\\\\logs\\\\\\\"a\\].log\"]";
        QTest::newRow("error in winter") << std::optional<int>(0) << true << false << QByteArray("x=\xE9")
                                         << "<11>1 2024-01-05T10:05:03.000250+01:00 host App[1] 42 TRACE " + sd
                                                + " \xEF\xBB\xBFx=\xC3\xA9";
        QTest::newRow("dump, time and level not known")
            << std::optional<int>() << false << true << QByteArray("Frame: a[1]\n        Range: 0")
            << QByteArray("<14>1 - host App[1] 42 DUMP [orbalog@32473 rec=\"7\" file=\"C:\\\\logs\\\\\\\"a\\].log\"] ")
                   + "\xEF\xBB\xBF" + "Frame: a[1]\n        Range: 0";
    }

    void record()
    {
        QFETCH(std::optional<int>, level);
        QFETCH(bool, timed);
        QFETCH(bool, dump);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, message);
        Syslog::TRecordFields fields;
        fields.Number = 7;
        fields.Level = level;
        if (timed)
            fields.Micros = qint64(1704445503) * Second + 250;
        fields.Dump = dump;
        fields.Text = std::string_view(text.constData(), std::size_t(text.size()));
        // The prefix shows that AppendRecord appends rather than overwriting the string.
        std::string out = "kept ";
        Syslog::AppendRecord(out, Source(), fields);
        QCOMPARE(Bytes(out), "kept " + message);
    }

    void lostNotice()
    {
        std::string out;
        // PRI 12 is user warning. The notice carries the count and the first and last lost record
        // numbers as parameters, and the text follows the BOM.
        Syslog::AppendLostNotice(out, Source(), qint64(1719835200) * Second, "5 records were lost", 5, 10, 14);
        QCOMPARE(Bytes(out),
                 QByteArray("<12>1 2024-07-01T14:00:00.000000+02:00 host App[1] 42 LOST "
                            "[orbalog@32473 file=\"C:\\\\logs\\\\\\\"a\\].log\" lost=\"5\" first=\"10\" last=\"14\"] ")
                     + "\xEF\xBB\xBF" + "5 records were lost");
        out.clear();
        // With a count of 0 and a last below the first, only first is written, directly after
        // file.
        Syslog::AppendLostNotice(out, Source(), 0, "not known", 0, 10, 9);
        QVERIFY2(out.find(".log\" first=\"10\"] ") != std::string::npos, out.c_str());
    }

    // The form syslog(3) gives the system's socket: no year, the day padded
    // by a blank, the tag and the process.
    void localForm()
    {
        Syslog::TRecordFields fields;
        fields.Level = 1;
        fields.Micros = qint64(1704445503) * Second;
        fields.Text = "hello \xE9";
        std::string out;
        Syslog::AppendLocal(out, Source(), fields);
        // A debug level of 1 gives 14, and the Latin-1 é is written as UTF-8 here too.
        QCOMPARE(Bytes(out), QByteArray("<14>Jan  5 10:05:03 App_1_[42]: hello \xC3\xA9"));
        // A kept line of a backtrace: debug, and marked in the message, the form having no other field for it.
        fields.Backtrace = true;
        out.clear();
        Syslog::AppendLocal(out, Source(), fields);
        // PRI becomes 15 (debug) whatever the record's level, and the text gets the [backtrace]
        // prefix.
        QCOMPARE(Bytes(out), QByteArray("<15>Jan  5 10:05:03 App_1_[42]: [backtrace] hello \xC3\xA9"));
    }

    void framing()
    {
        std::string out = "x";
        // The count is in bytes, not characters: the euro sign (3 bytes), a blank and "ab" make 6.
        Syslog::AppendOctetCounted(out, "\xE2\x82\xAC ab");
        QCOMPARE(Bytes(out), QByteArray("x6 \xE2\x82\xAC ab"));

        for (const auto &[limit, kept] :
             {std::pair{5, "ab\xE2\x82\xAC"}, {4, "ab"}, {3, "ab"}, {9, "ab\xE2\x82\xAC"}}) {
            std::string message = "ab\xE2\x82\xAC";
            Syslog::CutTo(message, std::size_t(limit));
            QCOMPARE(Bytes(message), QByteArray(kept));
        }

        // A cut that says so: within the limit, at a character's edge, with
        // the length before; a message within the limit as it was.
        std::string euros;
        // 100 euro signs make 300 bytes.
        for (int i = 0; i < 100; ++i)
            euros += "\xE2\x82\xAC";
        // Limits 100 to 102 each leave a different remainder when the marker's 17 bytes are taken
        // off, so the cut lands on each byte of a character; 300 equals the size.
        for (const std::size_t limit : {std::size_t(100), std::size_t(101), std::size_t(102), std::size_t(300)}) {
            std::string message = euros;
            Syslog::CutMarked(message, limit);
            QCOMPARE(Bytes(message).size() <= qsizetype(limit), true);
            if (limit >= euros.size()) {
                QCOMPARE(message, euros);
                continue;
            }
            QVERIFY2(Bytes(message).endsWith(" [cut: 300 bytes]"), message.c_str());
            // 17 is the length of " [cut: 300 bytes]".
            const QByteArray kept = Bytes(message).chopped(17);
            QCOMPARE(kept.size() % 3, 0);
            // At most one partial character's room, under 3 bytes, goes unused: for limit 100, 83
            // bytes remain, 27 euro signs fill 81 of them, and 81 + 17 = 98.
            QVERIFY(kept.size() + 17 > qsizetype(limit) - 3);
            QVERIFY(euros.starts_with(kept.toStdString()));
        }
    }
};

// A test main that creates no GUI application.
QTEST_GUILESS_MAIN(SyslogMessageTest)
#include "SyslogMessageTest.moc"
