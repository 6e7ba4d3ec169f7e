// The file tracer's settings in ORBALOG.INI.

#include "TracingFixture.h"

#include <Orbalog/Exception.h>
#include <Orbalog/TTracing.h>

#include <QCoreApplication>
#include <QTest>

using namespace Orbalog;

// Checks how TTracing's Load and Save use the INI file that writeIni puts under the fixture's
// config folder, with the application name as the section.
class SettingsTest : public QObject
{
    Q_OBJECT

    TracingFixture fx;

    // mkpath makes the config folder first, so the write does not rely on the folder already being
    // there.
    void writeIni(const QByteArray &text)
    {
        QDir().mkpath(fx.path("config"));
        fx.write(QStringLiteral("config/ORBALOG.INI"), text);
    }
    // Reads back the same file writeIni writes, so a test can inspect exactly what Save produced.
    QByteArray ini() const { return fx.read(QStringLiteral("config/ORBALOG.INI")); }
    // Renders today shifted by offsetDays through DateToStr; for example, date(30) is thirty days
    // ahead and date(-1) is yesterday, which a disable date with AutoDisabling on rejects.
    static QString date(int offsetDays) { return QString::fromStdString(DateToStr(Date() + offsetDays)); }

private Q_SLOTS:
    // Load takes this name as its title, so every test's settings live in the section "[Settings
    // Test]".
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Settings Test")); }
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    // Sets every setting to a value other than its default, saves it, and checks that a fresh
    // tracer loading the same section gets each value back.
    void roundTrip()
    {
        TTracing saved;
        saved.Load(); // takes the title: the section to save under
        saved.FileName = QStringLiteral("logs/app.trc");
        saved.AutoReset = saved.SaveOnError = saved.AutoFallBack = saved.AutoRestart = true;
        saved.AlwaysCommit = true;
        saved.RestartLevel = 7;
        saved.MaxSizeTrace = 123456;
        saved.FallBackAfterLine = 42;
        saved.FallBackLevel = 2;
        saved.BacktraceLevel = 4;
        saved.BacktraceLines = 300;
        saved.SetTraceLevel(9);
        saved.AutoDisabling = true;
        // This comes after AutoDisabling is switched on, because with it off SetDisableDate stores
        // no date.
        saved.SetDisableDate(date(30));
        saved.Save();

        TTracing loaded;
        int levelChanges = 0;
        loaded.OnLevelChange = [&](QObject *) { ++levelChanges; };
        loaded.Load();
        QCOMPARE(loaded.AppTitle(), QStringLiteral("Settings Test"));
        QCOMPARE(loaded.FileName, saved.FileName);
        QVERIFY(loaded.AutoReset && loaded.SaveOnError && loaded.AutoFallBack && loaded.AutoRestart);
        QVERIFY(loaded.AlwaysCommit && loaded.AutoDisabling);
        QCOMPARE(loaded.RestartLevel, quint16(7));
        QCOMPARE(loaded.MaxSizeTrace, 123456);
        QCOMPARE(loaded.FallBackAfterLine, quint16(42));
        QCOMPARE(loaded.FallBackLevel, quint16(2));
        QCOMPARE(loaded.BacktraceLevel, quint16(4));
        QCOMPARE(loaded.BacktraceLines, quint16(300));
        QCOMPARE(loaded.TraceLevel(), quint16(9));
        QCOMPARE(loaded.DisableOnDate(), date(30));
        // Load fires OnLevelChange exactly once, not once for each key it reads.
        QCOMPARE(levelChanges, 1);

        // A person can read the file: the title as section, keys as named, in save order.
        const QList<QByteArray> lines = ini().trimmed().split('\n');
        // Each key is the text left of '=' on a line after the section header; the header is the
        // first line of the trimmed file.
        QStringList keys;
        for (const QByteArray &line : lines.mid(1))
            keys << QString::fromUtf8(line.left(line.indexOf('='))).trimmed();
        QCOMPARE(lines.first().trimmed(), QByteArray("[Settings Test]"));
        QCOMPARE(keys,
                 (QStringList{"FileName", "AutoReset", "SaveOnError", "AutoFallBack", "AutoRestart", "AutoDisabling",
                              "AlwaysCommit", "FallBackLevel", "MaxSizeTrace", "FallBackAfterLine", "RestartLevel",
                              "BacktraceLevel", "BacktraceLines", "TraceLevel", "DisableOnDate"}));
    }

    void saveBeforeLoadUsesTheEmptySection()
    {
        TTracing tracer;
        tracer.FileName = QStringLiteral("nameless.log");
        tracer.Save();
        // With no Load the title is still empty, so Save writes under the empty section name.
        QCOMPARE(TIniFile(QStringLiteral("ORBALOG.INI")).ReadString(QString(), QStringLiteral("FileName"), QString()),
                 QStringLiteral("nameless.log"));
    }

    void missingValuesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("other section") << QByteArray("[Another App]\nTraceLevel=5\nFileName=x.log\n");
        // The lower-case section still supplies FileName=kept.log, so the section match ignores
        // case; the values that do not parse leave their defaults in place.
        QTest::newRow("garbage values") << QByteArray("[settings test]\nTraceLevel=five\nAutoReset=perhaps\n"
                                                      "MaxSizeTrace=12x\nRestartLevel=\nFileName=kept.log\n");
    }
    void missingValuesChangeNothing()
    {
        QFETCH(QByteArray, content);
        if (!content.isEmpty())
            writeIni(content);
        TTracing tracer;
        int levelChanges = 0;
        tracer.OnLevelChange = [&](QObject *) { ++levelChanges; };
        tracer.Load();
        // Only the garbage row contains "kept"; the other rows keep the default name Trace.log.
        QCOMPARE(tracer.FileName, content.contains("kept") ? QStringLiteral("kept.log") : QStringLiteral("Trace.log"));
        // These are the defaults that the unreadable or absent values leave untouched: level 1, a
        // limit of 1000000, restart level 1 and AutoReset off.
        QCOMPARE(tracer.TraceLevel(), quint16(1));
        QCOMPARE(tracer.MaxSizeTrace, 1000000);
        QCOMPARE(tracer.RestartLevel, quint16(1));
        QVERIFY(!tracer.AutoReset);
        // Even when no key is found, Load still reports the level once.
        QCOMPARE(levelChanges, 1);
    }

    void widths()
    {
        // The 16-bit settings keep only their low 16 bits: -1 becomes 65535, 65537 becomes 1 and
        // 70000 becomes 4464, while MaxSizeTrace is signed and keeps -5.
        writeIni("[Settings Test]\nTraceLevel=-1\nFallBackAfterLine=65537\nRestartLevel=70000\nMaxSizeTrace=-5\n");
        TTracing tracer;
        tracer.Load();
        QCOMPARE(tracer.TraceLevel(), quint16(65535));
        QCOMPARE(tracer.FallBackAfterLine, quint16(1));
        QCOMPARE(tracer.RestartLevel, quint16(70000 & 0xFFFF));
        QCOMPARE(tracer.MaxSizeTrace, -5);
    }

    // Dates are given as days from the fixture's clock and written out in the
    // test itself: a _data function runs before init() sets that clock.
    void disableDate_data()
    {
        QTest::addColumn<bool>("autoDisabling");
        QTest::addColumn<QVariant>("stored"); // days from today, or a text as it stands
        QTest::addColumn<QString>("error"); // "<date>" stands for the stored date
        QTest::newRow("yesterday, enabled") << true << QVariant(-1) << "<date> is not a valid Date";
        QTest::newRow("unparsable, enabled") << true << QVariant("someday") << "'someday' is not a valid date";
        QTest::newRow("empty, enabled") << true << QVariant("") << "'' is not a valid date";
        QTest::newRow("yesterday, disabled") << false << QVariant(-1) << "";
        QTest::newRow("next week, enabled") << true << QVariant(7) << "";
    }
    void disableDate()
    {
        QFETCH(bool, autoDisabling);
        QFETCH(QVariant, stored);
        QFETCH(QString, error);
        // An int variant counts days from today, and a string is written as it stands, the empty
        // one included.
        const QString text = stored.typeId() == QMetaType::Int ? date(stored.toInt()) : stored.toString();
        error.replace(QStringLiteral("<date>"), text);
        writeIni(
            QStringLiteral("[Settings Test]\nFileName=loaded.log\nTraceLevel=4\nAutoDisabling=%1\nDisableOnDate=%2\n")
                .arg(autoDisabling ? 1 : 0)
                .arg(text)
                .toUtf8());
        TTracing tracer;
        // A rejected date makes Load raise EConvertError and leaves DisableOnDate empty, but the
        // keys read before it still hold, as the checks after the catch show.
        try {
            tracer.Load();
            QVERIFY2(error.isEmpty(), "no exception");
            // With AutoDisabling off the stored date is dropped, so even yesterday raises nothing
            // and reads back empty.
            QCOMPARE(tracer.DisableOnDate(), autoDisabling ? text : QString());
        } catch (const EConvertError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
            QVERIFY(tracer.DisableOnDate().isEmpty());
        }
        // Every other key is in place before the date is judged.
        QCOMPARE(tracer.FileName, QStringLiteral("loaded.log"));
        QCOMPARE(tracer.TraceLevel(), quint16(4));
        QCOMPARE(tracer.AutoDisabling, autoDisabling);
    }
};

// The GUI-less main builds the QCoreApplication whose name initTestCase sets.
QTEST_GUILESS_MAIN(SettingsTest)
#include "SettingsTest.moc"
