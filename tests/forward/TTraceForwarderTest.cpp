// The forwarder against a real rsyslogd: every record arrives over each
// transport with the right fields; a RELP collector killed and started again
// while the application traces loses nothing; an application restarted with
// RestartTrace goes on where the state file says; a collector that never
// answers leaves tracing alone. Tests that need rsyslogd skip, saying why,
// where it cannot be started.

#include <Orbalog/TOrbalog.h>
#include <Orbalog/TTraceForwarder.h>
#include <Orbalog/TTracing.h>
#include <Orbalog/TWatchTracing.h>
#include <Orbalog/private/TTraceForwarderPrivate.h>

#include "Rsyslog.h"
#include "TracingFixture.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <unistd.h>

using Orbalog::TTraceForwarder;
using Orbalog::TTracing;

namespace {

const QString AppTitle = QStringLiteral("Forward T\u00e9st [1]");
const QString AppName = QStringLiteral("Forward_T_st_[1]"); // printable US-ASCII, blanks and the rest as '_'
const QString LocalTag = QStringLiteral("Forward_T_st__1_"); // and no bracket, which would end the tag

// How far the coarse clock a record's time is taken from may trail the
// precise one. It moves on with the timer tick, so by its resolution on a
// machine of its own; but a virtual processor the host held back finds the
// precise clock already moved on and the coarse one waiting for the next
// tick (11 ms seen on a busy two-core machine). A record's time is still
// told apart from its second (what a record read back from the log gets)
// and from a time in the wrong unit or zone.
std::int64_t CoarseLagMicros()
{
    timespec resolution{};
    clock_getres(CLOCK_REALTIME_COARSE, &resolution);
    const std::int64_t tick = std::int64_t(resolution.tv_sec) * 1000000 + resolution.tv_nsec / 1000;
    return std::max<std::int64_t>(tick, 100000);
}

std::int64_t NowMicros()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The text of the i-th record: what the structured data and the message must
// carry through, and now and then a Latin-1 byte that is no UTF-8.
std::string RecordText(int I, const char *Tag = "record")
{
    std::string text
        = std::string(Tag) + " " + std::to_string(I) + " \"quoted\" [bracket] back\\slash \xC3\xBC\xE2\x82\xAC";
    if (I % 7 == 0)
        text += " \xE9t\xE9";
    return text;
}

QString ExpectedMessage(int I, const char *Tag = "record")
{
    QString text = QString::fromLatin1(Tag) + QLatin1Char(' ') + QString::number(I)
                   + QStringLiteral(" \"quoted\" [bracket] back\\slash \u00fc\u20ac");
    if (I % 7 == 0)
        text += QStringLiteral(" \u00e9t\u00e9");
    return text;
}

int LevelOf(int I)
{
    return I % 4;
}

bool IsDump(int I)
{
    return I % 1000 == 999;
}

void TraceNumbered(TTracing &Tracer, int I)
{
    if (IsDump(I)) {
        unsigned char bytes[40];
        for (int b = 0; b < 40; ++b)
            bytes[b] = static_cast<unsigned char>(I + b);
        Tracer.TraceBuffer(LevelOf(I), "Frame", "data", std::span<const unsigned char>(bytes), 0, 39, 7);
        return;
    }
    Tracer.Trace(LevelOf(I), "%s", RecordText(I));
}

// A structured-data parameter value: '"', '\\' and ']' behind a backslash.
QString Escaped(const QString &Value)
{
    QString out = Value;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    out.replace(QLatin1Char(']'), QStringLiteral("\\]"));
    return out;
}

QString SdOf(qint32 Number, std::optional<int> Level, const QString &File)
{
    const QString level = Level ? QStringLiteral(" level=\"%1\"").arg(*Level) : QString();
    return QStringLiteral("[orbalog@32473 rec=\"%1\"%2 file=\"%3\"]").arg(Number).arg(level, Escaped(File));
}

int PriOf(int Level)
{
    if (Level == 0)
        return 8 + 3;
    if (Level < 0)
        return 8 + 5;
    return Level == 1 ? 8 + 6 : 8 + 7;
}

QString Cleaned(const QString &Name)
{
    QString out;
    for (const QChar c : Name)
        out += c.unicode() >= 33 && c.unicode() <= 126 ? c : QLatin1Char('_');
    return out.left(255);
}

// The text of a message, without the BOM before it.
QString MessageOf(const QJsonObject &Line)
{
    const QString message = Line.value(QStringLiteral("msg")).toString();
    return message.startsWith(QChar(0xFEFF)) ? message.mid(1) : message;
}

// "rec" of a message's structured data, or -1.
qint32 RecordNumberOf(const QJsonObject &Line)
{
    static const QRegularExpression rec(QStringLiteral(" rec=\"(-?\\d+)\""));
    const QRegularExpressionMatch match = rec.match(Line.value(QStringLiteral("sd")).toString());
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// An RFC 3339 time with microseconds and a numeric offset, as the moment
// (microseconds, UTC) and the offset (seconds).
bool ParseTime(const QString &Text, std::int64_t &Micros, int &Offset)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d{6})([+-])(\\d\\d):(\\d\\d)$"));
    const QRegularExpressionMatch m = form.match(Text);
    if (!m.hasMatch())
        return false;
    const QDateTime local(QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()),
                          QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()), Qt::UTC);
    Offset
        = (m.captured(9).toInt() * 3600 + m.captured(10).toInt() * 60) * (m.captured(8) == QLatin1String("-") ? -1 : 1);
    Micros = (local.toSecsSinceEpoch() - Offset) * 1000000 + m.captured(7).toLongLong();
    return true;
}

// Log bytes as a reader of the log sees them: UTF-8 where they are valid
// UTF-8, any other byte as its Latin-1 character, a C1 control (which has no
// visible form) as U+FFFD.
QString AsShown(const QByteArray &Bytes)
{
    QString out;
    for (qsizetype i = 0; i < Bytes.size();) {
        const auto lead = static_cast<unsigned char>(Bytes[i]);
        const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length > 1 && i + length <= Bytes.size()) {
            const QString decoded = QString::fromUtf8(Bytes.mid(i, length));
            if (!decoded.contains(QChar::ReplacementCharacter)) {
                out += decoded;
                i += length;
                continue;
            }
        }
        out += length == 1 ? QChar(lead) : lead < 0xA0 ? QChar(QChar::ReplacementCharacter) : QChar(lead);
        ++i;
    }
    return out;
}

// The lines of dump Number as the log holds them: its header without the
// number, and the lines after it that begin with eight blanks, joined by LF.
QString DumpInLog(const QByteArray &Log, qint32 Number)
{
    const QList<QByteArray> lines = Log.split('\n');
    const QByteArray head = QByteArray::number(Number).rightJustified(6, ' ') + "  ";
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(head) || !lines[i].contains("Frame: data["))
            continue;
        QByteArray text = lines[i].mid(head.size()).chopped(1);
        for (qsizetype j = i + 1; j < lines.size() && lines[j].startsWith("        "); ++j)
            text += '\n' + lines[j].chopped(1);
        return AsShown(text);
    }
    return QString();
}

// The messages of one log's records that arrived, by number; repeats counted.
struct Arrived
{
    std::map<qint32, QJsonObject> ByNumber;
    QList<qint32> Order;
    int Repeats = 0;
};

Arrived Collect(const QList<QJsonObject> &Lines, const QString &File)
{
    Arrived arrived;
    const QString sdFile = QStringLiteral("file=\"") + Escaped(File) + QLatin1Char('"');
    for (const QJsonObject &line : Lines) {
        if (!line.value(QStringLiteral("sd")).toString().contains(sdFile))
            continue;
        const qint32 number = RecordNumberOf(line);
        if (line.value(QStringLiteral("msgid")).toString() == QLatin1String("LOST") || number < 0)
            continue;
        arrived.Order << number;
        if (!arrived.ByNumber.emplace(number, line).second)
            ++arrived.Repeats;
    }
    return arrived;
}

} // namespace

class TTraceForwarderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init() { F.setUp(); }
    void cleanup() { F.tearDown(); }

    void refusesWhatItCannotUse_data();
    void refusesWhatItCannotUse();
    void shipsEveryRecord_data();
    void shipsEveryRecord();
    void shipsWhatWasTracedWhileAway_data();
    void shipsWhatWasTracedWhileAway();
    void relpSurvivesCollectorRestart();
    void resumesAfterRestartTrace();
    void resumesWhatNoCollectorEverTook();
    void tellsOfRecordsLost();
    void followsTheWatchTracerOfTOrbalog();
    void silentCollectorLeavesTracingAlone_data();
    void silentCollectorLeavesTracingAlone();
    void stockCollectorTakesEveryRecordAsOneMessage_data();
    void stockCollectorTakesEveryRecordAsOneMessage();
    void tlsSessionEndsWithItsClosingMessage();

private:
    bool RequireCollector();
    // Tracer logs to Log at every level, and Forwarder ships it over
    // Transport to the collector (with the test's certificates over TLS).
    void Forward(TTracing &Tracer, TTraceForwarder &Forwarder, const QString &Log, const QString &Transport) const;
    // How often each message text of the log File arrived over Transport.
    std::map<QString, int> ReceivedTexts(const QString &Transport, const QString &File) const;

    TracingFixture F;
    QTemporaryDir FCollectorDir;
    std::unique_ptr<Rsyslog> FCollector;
    QString FNoCollector;
};

void TTraceForwarderTest::initTestCase()
{
    QCoreApplication::setApplicationName(AppTitle);
    QVERIFY(FCollectorDir.isValid());
    FCollector = std::make_unique<Rsyslog>(FCollectorDir.path());
    if (!FCollector->Start(FNoCollector))
        FCollector.reset();
    else
        Orbalog::TTraceForwarderPrivate::LocalSocket() = FCollector->LocalSocket();
}

void TTraceForwarderTest::cleanupTestCase()
{
    FCollector.reset();
}

bool TTraceForwarderTest::RequireCollector()
{
    if (FCollector)
        return true;
    qWarning("rsyslogd cannot be started here: %s", qPrintable(FNoCollector));
    return false;
}

std::map<QString, int> TTraceForwarderTest::ReceivedTexts(const QString &Transport, const QString &File) const
{
    std::map<QString, int> counts;
    for (const QJsonObject &line : FCollector->Received(Transport)) {
        if (line.value(QStringLiteral("sd")).toString().contains(Escaped(File)))
            ++counts[MessageOf(line)];
    }
    return counts;
}

void TTraceForwarderTest::Forward(TTracing &Tracer, TTraceForwarder &Forwarder, const QString &Log,
                                  const QString &Transport) const
{
    Tracer.FileName = Log;
    Tracer.SetTraceLevel(3);
    Forwarder.SetTracer(&Tracer);
    Forwarder.SetCollector(FCollector->Collector(Transport));
    if (Transport == QLatin1String("tls")) {
        Forwarder.SetCaFile(FCollector->CaFile());
        Forwarder.SetCertFile(FCollector->ClientCert());
        Forwarder.SetKeyFile(FCollector->ClientKey());
    }
    Forwarder.SetActive(true);
}

static int Times(const std::map<QString, int> &Counts, const QString &Text)
{
    const auto found = Counts.find(Text);
    return found == Counts.end() ? 0 : found->second;
}

void TTraceForwarderTest::refusesWhatItCannotUse_data()
{
    QTest::addColumn<QString>("collector");
    QTest::addColumn<QString>("message");
    QTest::newRow("no transport") << "logs.example.com:514" << "unknown transport";
    QTest::newRow("unknown transport") << "http://logs.example.com:514" << "unknown transport";
    QTest::newRow("no port") << "tcp://logs.example.com" << "no port";
    QTest::newRow("port zero") << "udp://logs.example.com:0" << "no number from 1 to 65535";
    QTest::newRow("port too large") << "relp://logs.example.com:65536" << "no number from 1 to 65535";
    QTest::newRow("no host") << "tls://:6514" << "no host";
    QTest::newRow("bare IPv6") << "tcp://::1:514" << "between brackets";
    QTest::newRow("local with more") << "local:/dev/log" << "unknown transport";
    // The host contacted is the host written, and the port is digits alone.
    const QString port = QStringLiteral("no number from 1 to 65535");
    QTest::newRow("blank before the port") << "tcp://127.0.0.1: 514" << port;
    QTest::newRow("blank after the port") << "tcp://127.0.0.1:514 " << port;
    QTest::newRow("leading zeros") << "tcp://127.0.0.1:00514" << port;
    QTest::newRow("line feed after the port") << "relp://127.0.0.1:514\n" << port;
    QTest::newRow("sign") << "tcp://127.0.0.1:+514" << port;
    QTest::newRow("NUL inside the host") << QString(QStringLiteral("udp://127.0.0.1") + QChar(0)
                                                    + QStringLiteral(".other.invalid:514"))
                                         << "control character";
    QTest::newRow("control character") << "tcp://logs\x01.example.com:514"
                                       << "control character";
    QTest::newRow("bidirectional override")
        << QStringLiteral("tcp://logs.\u202Emoc.elpmaxe:514") << "formatting character";
    QTest::newRow("invisible joiner") << QStringLiteral("tcp://lo\u200Dgs.example.com:514") << "formatting character";
    QTest::newRow("70,000-character host")
        << QStringLiteral("tcp://%1:514").arg(QString(70000, QLatin1Char('a'))) << "longer than 253 characters";
}

// A Collector that names no transport is refused at once, with the forms that
// are accepted; so are a Tracer that is none and TLS files that are not there.
void TTraceForwarderTest::refusesWhatItCannotUse()
{
    QFETCH(QString, collector);
    QFETCH(QString, message);
    TTraceForwarder forwarder;
    try {
        forwarder.SetCollector(collector);
        QFAIL("accepted");
    } catch (const Orbalog::EForwarderError &error) {
        const QString text = QString::fromStdString(error.Message());
        QVERIFY2(text.contains(message), error.what());
        QVERIFY2(text.contains(QStringLiteral("expected tcp://host:port")), error.what());
        // The text is quoted shown, not as it is: nothing hidden, nothing huge.
        QVERIFY2(text.size() < 400, error.what());
        for (const QChar c : text)
            QVERIFY2(c.category() != QChar::Other_Control && c.category() != QChar::Other_Format, error.what());
    }
    QVERIFY(forwarder.GetCollector().isEmpty());
    forwarder.SetCollector(QStringLiteral("tcp://[::1]:514")); // the bracketed form is fine

    QObject notATracer;
    forwarder.SetTracer(&notATracer);
    QVERIFY_THROWS_EXCEPTION(Orbalog::EForwarderError, forwarder.SetActive(true));
    QVERIFY(!forwarder.GetActive());

    TTracing tracer;
    forwarder.SetTracer(&tracer);
    forwarder.SetCollector(QStringLiteral("tls://127.0.0.1:6514"));
    forwarder.SetCaFile(F.path(QStringLiteral("missing-ca.pem")));
    try {
        forwarder.SetActive(true);
        QFAIL("accepted a CA file that is not there");
    } catch (const Orbalog::EForwarderError &error) {
        QVERIFY2(QString::fromStdString(error.Message()).contains(QStringLiteral("CaFile")), error.what());
    }
    QVERIFY(!forwarder.GetActive());
    QVERIFY_THROWS_EXCEPTION(Orbalog::EForwarderError, forwarder.SetMaxMessageSize(100));
    QCOMPARE(forwarder.GetMaxMessageSize(), TTraceForwarder::DefaultMaxMessageSize);
}

void TTraceForwarderTest::shipsEveryRecord_data()
{
    QTest::addColumn<QString>("transport");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("ring"); // bytes of the hand-off; 0: as shipped
    QTest::newRow("tcp") << "tcp" << 10000 << 0;
    QTest::newRow("tls") << "tls" << 10000 << 0;
    QTest::newRow("relp") << "relp" << 10000 << 0;
    QTest::newRow("udp") << "udp" << 10000 << 0;
    QTest::newRow("local") << "local" << 1000 << 0;
    // Most records find no room in memory and are read back from the log.
    QTest::newRow("tcp, from the log") << "tcp" << 10000 << 4096;
}

// Every record of the log arrives once, with its PRI, its own time, the host,
// the application's name, the process, TRACE or DUMP, the structured data and
// its text; a dump as one message holding its lines.
void TTraceForwarderTest::shipsEveryRecord()
{
    QFETCH(QString, transport);
    QFETCH(int, count);
    QFETCH(int, ring);
    if (!RequireCollector())
        QSKIP(qPrintable(QStringLiteral("rsyslogd cannot be started: ") + FNoCollector));
    const std::size_t shipped = Orbalog::TTraceForwarderPrivate::QueueCapacity();
    const auto restore = qScopeGuard([shipped] { Orbalog::TTraceForwarderPrivate::QueueCapacity() = shipped; });
    if (ring > 0)
        Orbalog::TTraceForwarderPrivate::QueueCapacity() = std::size_t(ring);

    TTracing tracer;
    TTraceForwarder forwarder;
    Forward(tracer, forwarder, F.path(QStringLiteral("ship-%1-%2.log").arg(transport).arg(ring)), transport);

    const std::int64_t before = NowMicros();
    tracer.StartTrace();
    for (int i = 0; i < count; ++i) {
        TraceNumbered(tracer, i);
        if (i % 100 == 99)
            QCoreApplication::processEvents(); // the event loop turns, as in an application
    }
    tracer.StopTrace();
    const std::int64_t after = NowMicros();
    const QString file = F.path(QStringLiteral("ship-%1-%2.log").arg(transport).arg(ring));
    const qint32 last = count + 2; // banner 0, start marker 1, the records, the end marker

    if (transport == QLatin1String("local")) {
        // The system socket gets the form syslog(3) writes: no structured data.
        QVERIFY2(
            FCollector->WaitFor(
                transport, [&](const QList<QJsonObject> &Lines) { return Lines.size() >= last + 1; }, 60000),
            qPrintable(QStringLiteral("%1 of %2 arrived").arg(FCollector->Received(transport).size()).arg(last + 1)));
        const QList<QJsonObject> lines = FCollector->Received(transport);
        QCOMPARE(lines.size(), last + 1);
        for (int i = 0; i < count; ++i) {
            const QJsonObject &line = lines[i + 2];
            QCOMPARE(line.value(QStringLiteral("pri")).toString().toInt(), PriOf(LevelOf(i)));
            QCOMPARE(line.value(QStringLiteral("app")).toString(), LocalTag);
            QCOMPARE(line.value(QStringLiteral("procid")).toString(),
                     QString::number(QCoreApplication::applicationPid()));
            if (!IsDump(i))
                QCOMPARE(line.value(QStringLiteral("msg")).toString().trimmed(), ExpectedMessage(i));
        }
        return;
    }

    QVERIFY2(FCollector->WaitFor(
                 transport,
                 [&](const QList<QJsonObject> &Lines) { return int(Collect(Lines, file).ByNumber.size()) >= last + 1; },
                 60000),
             qPrintable(QStringLiteral("%1 of %2 arrived; first: %3")
                            .arg(Collect(FCollector->Received(transport), file).ByNumber.size())
                            .arg(last + 1)
                            .arg(FCollector->Received(transport).isEmpty()
                                     ? QString()
                                     : QString::fromUtf8(QJsonDocument(FCollector->Received(transport).first())
                                                             .toJson(QJsonDocument::Compact)))));
    const Arrived arrived = Collect(FCollector->Received(transport), file);
    QCOMPARE(arrived.Repeats, 0);
    QCOMPARE(int(arrived.ByNumber.size()), last + 1);
    QCOMPARE(arrived.ByNumber.begin()->first, 0);
    QCOMPARE(arrived.ByNumber.rbegin()->first, last);
    QVERIFY(std::is_sorted(arrived.Order.begin(), arrived.Order.end()));

    const QByteArray log = F.read(QFileInfo(file).fileName());
    const QString host = Cleaned(QSysInfo::machineHostName());
    int fromLog = 0;
    for (const auto &[number, line] : arrived.ByNumber) {
        const int i = number - 2;
        const bool record = i >= 0 && i < count;
        const int level = record ? LevelOf(i) : -1;
        const bool dump = record && IsDump(i);
        // A record that did not stay in memory even by its header is read
        // back from the log alone: its level is not known, and its time is
        // that of the log's separator line (the fixture's clock).
        const bool levelKnown = line.value(QStringLiteral("sd")).toString().contains(QStringLiteral(" level="));
        QVERIFY(levelKnown || ring > 0);
        fromLog += levelKnown ? 0 : 1;
        QCOMPARE(line.value(QStringLiteral("pri")).toString().toInt(), levelKnown ? PriOf(level) : 14);
        std::int64_t micros = 0;
        int offset = 0;
        QVERIFY2(ParseTime(line.value(QStringLiteral("time")).toString(), micros, offset),
                 qPrintable(line.value(QStringLiteral("time")).toString()));
        // A record's time is that of the coarse clock, which may lag.
        if (levelKnown)
            QVERIFY2(micros >= before - CoarseLagMicros() - 1000 && micros <= after + 1000,
                     qPrintable(QStringLiteral("%1 not in [%2, %3]").arg(micros).arg(before).arg(after)));
        QCOMPARE(offset, QDateTime::fromMSecsSinceEpoch(micros / 1000).offsetFromUtc());
        QCOMPARE(line.value(QStringLiteral("host")).toString(), host.isEmpty() ? QStringLiteral("-") : host);
        QCOMPARE(line.value(QStringLiteral("app")).toString(), AppName);
        QCOMPARE(line.value(QStringLiteral("procid")).toString(), QString::number(QCoreApplication::applicationPid()));
        QCOMPARE(line.value(QStringLiteral("msgid")).toString(),
                 dump ? QStringLiteral("DUMP") : QStringLiteral("TRACE"));
        QCOMPARE(line.value(QStringLiteral("sd")).toString(),
                 SdOf(number, levelKnown ? std::optional<int>(level) : std::nullopt, file));
        // The message says it is UTF-8: a BOM right after the structured
        // data (rsyslog keeps it in "msg" for some messages, not for others).
        const QString message = MessageOf(line);
        const QString raw = line.value(QStringLiteral("raw")).toString();
        QVERIFY2(raw.endsWith(QStringLiteral("] ") + QChar(0xFEFF) + message), qPrintable(raw));
        if (dump)
            QCOMPARE(message, DumpInLog(log, number));
        else if (record)
            QCOMPARE(message, ExpectedMessage(i));
    }
    QVERIFY(ring == 0 || fromLog > 0);
    QCOMPARE(forwarder.GetDelivered() >= last - 200, true);
}

void TTraceForwarderTest::shipsWhatWasTracedWhileAway_data()
{
    QTest::addColumn<QString>("transport");
    QTest::newRow("tcp") << "tcp";
    QTest::newRow("tls") << "tls";
    QTest::newRow("relp") << "relp";
}

// The collector is away when the forwarder starts and while the application
// traces: once it comes, every record arrives, once, in record order.
void TTraceForwarderTest::shipsWhatWasTracedWhileAway()
{
    QFETCH(QString, transport);
    if (!RequireCollector())
        QSKIP(qPrintable(QStringLiteral("rsyslogd cannot be started: ") + FNoCollector));
    const int count = 2000;
    FCollector->Stop();
    TTracing tracer;
    TTraceForwarder forwarder;
    Forward(tracer, forwarder, F.path(QStringLiteral("away-%1.log").arg(transport)), transport);
    tracer.StartTrace();
    const QString file = tracer.GetFileName();
    for (int i = 0; i < count; ++i) {
        tracer.Trace(1, "%s", RecordText(i));
        if (i % 100 == 99)
            QCoreApplication::processEvents();
    }
    QTest::qWait(300);
    QVERIFY(!forwarder.GetConnected());
    QCOMPARE(forwarder.GetDelivered(), qint64(0));
    QVERIFY(!forwarder.GetLastError().isEmpty());

    QString why;
    QVERIFY2(FCollector->Start(why), qPrintable(why));
    tracer.Trace(1, "after the collector came");
    QVERIFY2(
        FCollector->WaitFor(
            transport,
            [&](const QList<QJsonObject> &Lines) { return int(Collect(Lines, file).ByNumber.size()) >= count + 3; },
            60000),
        qPrintable(QStringLiteral("%1 of %2 arrived")
                       .arg(Collect(FCollector->Received(transport), file).ByNumber.size())
                       .arg(count + 3)));
    const Arrived arrived = Collect(FCollector->Received(transport), file);
    QCOMPARE(arrived.Repeats, 0);
    QCOMPARE(int(arrived.ByNumber.size()), count + 3);
    QVERIFY(std::is_sorted(arrived.Order.begin(), arrived.Order.end()));
    for (int i = 0; i < count; ++i)
        QCOMPARE(MessageOf(arrived.ByNumber.at(i + 2)), ExpectedMessage(i));
    QCOMPARE(MessageOf(arrived.ByNumber.at(count + 2)), QStringLiteral("after the collector came"));
}

// The collector is killed after 3,000 records and started again 5 s later
// while the application goes on tracing: all 10,000 arrive, in record order.
// A record arrives twice only when its acknowledgement was lost with the
// collector, then with its own number again.
void TTraceForwarderTest::relpSurvivesCollectorRestart()
{
    if (!RequireCollector())
        QSKIP(qPrintable(QStringLiteral("rsyslogd cannot be started: ") + FNoCollector));
    const int count = 10000;
    TTracing tracer;
    TTraceForwarder forwarder;
    Forward(tracer, forwarder, F.path(QStringLiteral("restart.log")), QStringLiteral("relp"));
    tracer.StartTrace();
    const QString file = tracer.GetFileName();

    QElapsedTimer since;
    bool killed = false, restarted = false;
    for (int i = 0; i < count; ++i) {
        TraceNumbered(tracer, i);
        if (i % 50 == 49) {
            QCoreApplication::processEvents();
            QThread::msleep(5); // about 10,000 records a second: tracing goes on through the outage
        }
        if (i == 2999) {
            // Once the 3,000th has arrived: the collector dies with records in flight.
            QVERIFY(FCollector->WaitFor(
                QStringLiteral("relp"),
                [&](const QList<QJsonObject> &Lines) { return Collect(Lines, file).ByNumber.count(3001) == 1; },
                30000));
            FCollector->Kill();
            killed = true;
            since.start();
        }
        if (killed && !restarted && since.elapsed() >= 5000) {
            QString why;
            QVERIFY2(FCollector->Start(why), qPrintable(why));
            restarted = true;
        }
    }
    while (!restarted) {
        QTest::qWait(100);
        if (since.elapsed() >= 5000) {
            QString why;
            QVERIFY2(FCollector->Start(why), qPrintable(why));
            restarted = true;
        }
    }
    tracer.StopTrace();

    QVERIFY2(
        FCollector->WaitFor(
            QStringLiteral("relp"),
            [&](const QList<QJsonObject> &Lines) { return int(Collect(Lines, file).ByNumber.size()) >= count + 3; },
            90000),
        qPrintable(QStringLiteral("%1 of %2 arrived")
                       .arg(Collect(FCollector->Received(QStringLiteral("relp")), file).ByNumber.size())
                       .arg(count + 3)));
    const Arrived arrived = Collect(FCollector->Received(QStringLiteral("relp")), file);
    QCOMPARE(int(arrived.ByNumber.size()), count + 3);
    QCOMPARE(arrived.ByNumber.rbegin()->first, count + 2);
    // In record order: a repeat goes back at most once, to records it sends
    // again, and each repeat is the record as it was.
    QList<qint32> firsts;
    std::set<qint32> seen;
    for (const qint32 number : arrived.Order) {
        if (seen.insert(number).second)
            firsts << number;
    }
    QVERIFY(std::is_sorted(firsts.begin(), firsts.end()));
    QVERIFY2(arrived.Repeats <= 128, qPrintable(QString::number(arrived.Repeats)));
    for (const QJsonObject &line : FCollector->Received(QStringLiteral("relp"))) {
        if (!line.value(QStringLiteral("sd"))
                 .toString()
                 .contains(QStringLiteral("file=\"") + Escaped(file) + QLatin1Char('"')))
            continue; // another test's
        const qint32 number = RecordNumberOf(line);
        if (number >= 2 && number < count + 2 && !IsDump(number - 2))
            QCOMPARE(MessageOf(line), ExpectedMessage(number - 2));
    }
    QVERIFY(!forwarder.GetLastError().isEmpty()); // it did notice the collector was gone
}

// An application that ends while the collector is away leaves its unsent
// records in the log, and the state file says from where: the application
// restarted with RestartTrace sends them, and none it had sent before.
void TTraceForwarderTest::resumesAfterRestartTrace()
{
    if (!RequireCollector())
        QSKIP(qPrintable(QStringLiteral("rsyslogd cannot be started: ") + FNoCollector));
    const QString name = F.path(QStringLiteral("resume.log"));
    QString file;
    {
        TTracing tracer;
        TTraceForwarder forwarder;
        Forward(tracer, forwarder, name, QStringLiteral("relp"));
        tracer.StartTrace();
        file = tracer.GetFileName();
        for (int i = 0; i < 100; ++i)
            tracer.Trace(1, "%s", RecordText(i, "first"));
        QCoreApplication::processEvents();
        // Acknowledged, all of them (the forwarder settles them once idle).
        QTRY_COMPARE_WITH_TIMEOUT(forwarder.GetDelivered(), qint64(102), 20000);
        FCollector->Stop();
        for (int i = 0; i < 50; ++i)
            tracer.Trace(1, "%s", RecordText(i, "later"));
        QCoreApplication::processEvents();
        QTest::qWait(500); // the forwarder meets the closed collector
    } // the application ends: tracer and forwarder gone, the log not stopped
    QVERIFY(QFile::exists(F.path(QStringLiteral("resume.relp-127.0.0.1-%1.FWD").arg(FCollector->Port(Rsyslog::Relp)))));
    QString why;
    QVERIFY2(FCollector->Start(why), qPrintable(why));

    TTracing tracer;
    TTraceForwarder forwarder;
    Forward(tracer, forwarder, name, QStringLiteral("relp"));
    tracer.RestartTrace();
    for (int i = 0; i < 10; ++i)
        tracer.Trace(1, "%s", RecordText(i, "second"));
    tracer.StopTrace();

    auto texts = [&] { return ReceivedTexts(QStringLiteral("relp"), file); };
    QVERIFY(QTest::qWaitFor([&] { return texts()[ExpectedMessage(9, "second")] > 0; }, 30000));
    QTest::qWait(300);
    const std::map<QString, int> counts = texts();
    for (int i = 0; i < 100; ++i)
        QCOMPARE(Times(counts, ExpectedMessage(i, "first")), 1);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(Times(counts, ExpectedMessage(i, "later")), 1);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(Times(counts, ExpectedMessage(i, "second")), 1);
}

// An application whose collector was away from its start to its end: the
// state file says where its forwarder began, so the application restarted
// with RestartTrace sends all it traced, once, and nothing older in the log.
void TTraceForwarderTest::resumesWhatNoCollectorEverTook()
{
    if (!RequireCollector())
        QSKIP(qPrintable(QStringLiteral("rsyslogd cannot be started: ") + FNoCollector));
    const QString name = F.path(QStringLiteral("never.log"));
    QString file;
    {
        TTracing tracer;
        tracer.FileName = name;
        tracer.SetTraceLevel(3);
        tracer.StartTrace();
        for (int i = 0; i < 10; ++i)
            tracer.Trace(1, "%s", RecordText(i, "before"));
        tracer.StopTrace();
    }
    FCollector->Stop();
    {
        TTracing tracer;
        TTraceForwarder forwarder;
        Forward(tracer, forwarder, name, QStringLiteral("tcp"));
        tracer.RestartTrace();
        file = tracer.GetFileName();
        for (int i = 0; i < 30; ++i)
            tracer.Trace(1, "%s", RecordText(i, "first"));
        QCoreApplication::processEvents();
        QTest::qWait(300);
        QCOMPARE(forwarder.GetDelivered(), qint64(0));
    }
    QString why;
    QVERIFY2(FCollector->Start(why), qPrintable(why));

    TTracing tracer;
    TTraceForwarder forwarder;
    Forward(tracer, forwarder, name, QStringLiteral("tcp"));
    tracer.RestartTrace();
    for (int i = 0; i < 5; ++i)
        tracer.Trace(1, "%s", RecordText(i, "second"));
    tracer.StopTrace();

    auto texts = [&] { return ReceivedTexts(QStringLiteral("tcp"), file); };
    QVERIFY(QTest::qWaitFor([&] { return texts()[ExpectedMessage(4, "second")] > 0; }, 30000));
    QTest::qWait(300);
    const std::map<QString, int> counts = texts();
    for (int i = 0; i < 10; ++i)
        QCOMPARE(Times(counts, ExpectedMessage(i, "before")), 0);
    for (int i = 0; i < 30; ++i)
        QCOMPARE(Times(counts, ExpectedMessage(i, "first")), 1);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(Times(counts, ExpectedMessage(i, "second")), 1);
}

// Records that neither memory nor the log holds any longer (the ring had no
// room for them, then a fresh start emptied the log in place, as it does for
// a log with another name) are told of in one message naming how many and
// which: never a silent gap.
void TTraceForwarderTest::tellsOfRecordsLost()
{
    if (!RequireCollector())
        QSKIP(qPrintable(QStringLiteral("rsyslogd cannot be started: ") + FNoCollector));
    const std::size_t shipped = Orbalog::TTraceForwarderPrivate::QueueCapacity();
    const auto restore = qScopeGuard([shipped] { Orbalog::TTraceForwarderPrivate::QueueCapacity() = shipped; });
    Orbalog::TTraceForwarderPrivate::QueueCapacity() = 4096;
    FCollector->Stop();

    const QString file = F.path(QStringLiteral("lost.log"));
    TTracing tracer;
    TTraceForwarder forwarder;
    Forward(tracer, forwarder, file, QStringLiteral("tcp"));
    tracer.StartTrace();
    const int count = 300;
    for (int i = 0; i < count; ++i)
        tracer.Trace(1, "%s", RecordText(i, "gone"));
    QCoreApplication::processEvents();
    // A second name: the fresh start empties this very file.
    QVERIFY(
        ::link(QFile::encodeName(file).constData(), QFile::encodeName(F.path(QStringLiteral("other.log"))).constData())
        == 0);
    tracer.StartTrace();
    for (int i = 0; i < 5; ++i)
        tracer.Trace(1, "%s", RecordText(i, "after"));
    QString why;
    QVERIFY2(FCollector->Start(why), qPrintable(why));
    tracer.StopTrace();

    const QString sdFile = QStringLiteral("file=\"") + Escaped(file) + QLatin1Char('"');
    auto mine = [&] {
        QList<QJsonObject> lines;
        for (const QJsonObject &line : FCollector->Received(QStringLiteral("tcp"))) {
            if (line.value(QStringLiteral("sd")).toString().contains(sdFile))
                lines << line;
        }
        return lines;
    };
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const QJsonObject &line : mine()) {
                if (MessageOf(line) == ExpectedMessage(4, "after"))
                    return true;
            }
            return false;
        },
        30000));

    // The first run's numbers, each either arrived or named lost, none both.
    static const QRegularExpression range(QStringLiteral(" lost=\"(\\d+)\" first=\"(\\d+)\" last=\"(\\d+)\""));
    std::set<qint32> arrived, lost;
    int notices = 0;
    int banners = 0;
    for (const QJsonObject &line : mine()) {
        const QString msgid = line.value(QStringLiteral("msgid")).toString();
        if (msgid == QLatin1String("LOST")) {
            const QRegularExpressionMatch m = range.match(line.value(QStringLiteral("sd")).toString());
            QVERIFY2(m.hasMatch(), qPrintable(line.value(QStringLiteral("sd")).toString()));
            QCOMPARE(line.value(QStringLiteral("pri")).toString().toInt(), 12);
            QCOMPARE(m.captured(1).toInt(), m.captured(3).toInt() - m.captured(2).toInt() + 1);
            for (int n = m.captured(2).toInt(); n <= m.captured(3).toInt(); ++n)
                QVERIFY2(lost.insert(n).second, "named lost twice");
            ++notices;
            continue;
        }
        const qint32 number = RecordNumberOf(line);
        if (number == 0)
            ++banners;
        if (banners == 1) // the second run numbers from 0 again
            QVERIFY2(arrived.insert(number).second, "arrived twice");
    }
    QVERIFY(notices > 0);
    QCOMPARE(banners, 2);
    const qint32 last = count + 1; // banner, start marker, the records
    for (qint32 n = 0; n <= last; ++n)
        QVERIFY2(arrived.count(n) + lost.count(n) == 1, qPrintable(QString::number(n)));
    QVERIFY(!lost.empty() && *lost.rbegin() <= last);
}

// A TOrbalog's records are those of the watch tracer of its window.
void TTraceForwarderTest::followsTheWatchTracerOfTOrbalog()
{
    if (!RequireCollector())
        QSKIP(qPrintable(QStringLiteral("rsyslogd cannot be started: ") + FNoCollector));
    Orbalog::TOrbalog orbalog;
    orbalog.SetLogFileName(F.path(QStringLiteral("window.log")));
    orbalog.SetTraceLevel(2);
    TTraceForwarder forwarder;
    forwarder.SetTracer(&orbalog);
    forwarder.SetCollector(FCollector->Collector(QStringLiteral("tcp")));
    forwarder.SetActive(true);
    orbalog.StartTrace();
    orbalog.Trace(1, "through the window %d", 42);
    orbalog.StopTrace();
    const QString file = F.path(QStringLiteral("window.log"));
    QVERIFY2(
        FCollector->WaitFor(
            QStringLiteral("tcp"),
            [&](const QList<QJsonObject> &Lines) { return Collect(Lines, file).ByNumber.count(2) == 1; }, 20000),
        qPrintable(file + QStringLiteral(": ")
                   + QString::fromUtf8(QJsonDocument(FCollector->Received(QStringLiteral("tcp")).value(0)).toJson())));
    QCOMPARE(MessageOf(Collect(FCollector->Received(QStringLiteral("tcp")), file).ByNumber.at(2)),
             QStringLiteral("through the window 42"));
}

void TTraceForwarderTest::silentCollectorLeavesTracingAlone_data()
{
    QTest::addColumn<QString>("transport");
    QTest::newRow("tcp") << "tcp";
    QTest::newRow("tls") << "tls";
    QTest::newRow("relp") << "relp";
}

// A collector that takes the connection and never reads or answers: the
// application traces on, its event loop turns, every record reaches the log,
// and the forwarder lets go within its grace when destroyed.
void TTraceForwarderTest::silentCollectorLeavesTracingAlone()
{
    QFETCH(QString, transport);
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> held; // accepted, never read
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection()) {
            socket->setReadBufferSize(1);
            held << socket;
        }
    });

    TTracing tracer;
    tracer.FileName = F.path(QStringLiteral("silent.log"));
    tracer.SetTraceLevel(2);
    auto forwarder = std::make_unique<TTraceForwarder>();
    forwarder->SetTracer(&tracer);
    forwarder->SetCollector(QStringLiteral("%1://127.0.0.1:%2").arg(transport).arg(silent.serverPort()));
    forwarder->SetActive(true);
    tracer.StartTrace();

    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(0);
    const int count = 20000;
    for (int i = 0; i < count; ++i) {
        tracer.Trace(1, "record %d with some text to fill the network's buffers", i);
        if (i % 100 == 99)
            QCoreApplication::processEvents();
    }
    QVERIFY(ticks > 0); // the event loop turned while tracing
    QVERIFY(forwarder->GetDelivered() < count);
    tracer.StopTrace();
    QCOMPARE(tracer.RecordCount(), count + 3);
    const QByteArray log = F.read(QStringLiteral("silent.log"));
    QVERIFY(log.contains(QByteArray::number(count + 1).rightJustified(6, ' ') + "  record "
                         + QByteArray::number(count - 1)));

    forwarder.reset(); // returns: the stop gives up on the silent collector
    qDeleteAll(held);
}

void TTraceForwarderTest::stockCollectorTakesEveryRecordAsOneMessage_data()
{
    QTest::addColumn<QString>("transport");
    QTest::newRow("tcp") << "tcp";
    QTest::newRow("tls") << "tls";
    QTest::newRow("relp") << "relp";
}

// An rsyslogd with its own limits (messages of 8096 bytes, frames of
// 200000) receives records of any size as one message each: records that
// hold whole syslog lines never become messages of their own at the
// collector, and a cut message says it was cut.
void TTraceForwarderTest::stockCollectorTakesEveryRecordAsOneMessage()
{
    QFETCH(QString, transport);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Rsyslog stock(folder.path(), true);
    QString why;
    if (!stock.Start(why))
        QSKIP(qPrintable(QStringLiteral("rsyslogd cannot be started: ") + why));

    const QString log = F.path(QStringLiteral("large-%1.log").arg(transport));
    TTracing tracer;
    tracer.FileName = log;
    tracer.SetTraceLevel(3);
    TTraceForwarder forwarder;
    forwarder.SetTracer(&tracer);
    forwarder.SetCollector(stock.Collector(transport));
    if (transport == QLatin1String("tls")) {
        forwarder.SetCaFile(stock.CaFile());
        forwarder.SetCertFile(stock.ClientCert());
        forwarder.SetKeyFile(stock.ClientKey());
    }
    forwarder.SetActive(true);
    tracer.StartTrace();
    const std::string forged = "\n<13>1 2026-12-13T10:00:00.000000+00:00 forged-host forged-app 666 FORGED - forged\n";
    const int sizes[] = {150 * 1000, 205 * 1000, 400 * 1000, 1000 * 1000};
    for (const int size : sizes) {
        std::string text = "large " + std::to_string(size);
        while (text.size() < std::size_t(size))
            text += forged;
        tracer.Trace(1, "%s", text);
    }
    tracer.Trace(1, "%s", std::string("small after them"));
    tracer.StopTrace();

    // The banner and the start marker are 0 and 1; the large records 2 to 5.
    QVERIFY2(stock.WaitFor(
                 transport, [&](const QList<QJsonObject> &Lines) { return Collect(Lines, log).ByNumber.count(6) == 1; },
                 30000),
             stock.Output().constData());
    QTest::qWait(300);
    const QList<QJsonObject> lines = stock.Received(transport);
    // Every message the collector took is one the forwarder sent.
    for (const QJsonObject &line : lines) {
        QVERIFY2(line.value(QStringLiteral("app")).toString() == AppName,
                 qPrintable(line.value(QStringLiteral("app")).toString()));
        QVERIFY(line.value(QStringLiteral("msgid")).toString() != QLatin1String("FORGED"));
    }
    const Arrived arrived = Collect(lines, log);
    QCOMPARE(arrived.Repeats, 0);
    for (qint32 number = 2; number <= 5; ++number) {
        QVERIFY2(arrived.ByNumber.count(number) == 1, qPrintable(QString::number(number)));
        const QJsonObject &line = arrived.ByNumber.at(number);
        const QString message = MessageOf(line);
        QVERIFY2(message.startsWith(QStringLiteral("large %1").arg(sizes[number - 2])), qPrintable(message.left(40)));
        QVERIFY2(QRegularExpression(QStringLiteral(" \\[cut: \\d+ bytes\\]$")).match(message).hasMatch(),
                 qPrintable(message.right(60)));
        QVERIFY(line.value(QStringLiteral("raw")).toString().toUtf8().size() <= TTraceForwarder::DefaultMaxMessageSize);
    }
    QCOMPARE(MessageOf(arrived.ByNumber.at(6)), QStringLiteral("small after them"));
    QVERIFY2(!stock.Output().contains("frame too large"), stock.Output().constData());
}

// A TLS session ends with its closing message: the collector sees an
// orderly end, not a connection dropped.
void TTraceForwarderTest::tlsSessionEndsWithItsClosingMessage()
{
    if (!RequireCollector())
        QSKIP(qPrintable(QStringLiteral("rsyslogd cannot be started: ") + FNoCollector));
    const QByteArray unterminated = "non-properly terminated";
    const qsizetype before = FCollector->Output().count(unterminated);
    const QString log = F.path(QStringLiteral("closing.log"));
    for (int round = 0; round < 3; ++round) {
        TTracing tracer;
        TTraceForwarder forwarder;
        Forward(tracer, forwarder, log, QStringLiteral("tls"));
        tracer.StartTrace();
        tracer.Trace(1, "round %d", round);
        QVERIFY(QTest::qWaitFor([&] { return forwarder.GetDelivered() >= 3; }, 20000));
        forwarder.SetActive(false);
    }
    QTest::qWait(1000); // the collector notes how each session ended
    QCOMPARE(FCollector->Output().count(unterminated), before);
}

QTEST_MAIN(TTraceForwarderTest)
#include "TTraceForwarderTest.moc"
