// The tracer settings' table against the classes that publish the settings:
// every line names a property of each tracer that keeps it and of each host,
// which reads what the engine holds and writes that setting alone; a fresh
// tracer starts at the line's default; the options dialog has the line's
// control; the watch tracer keeps its own two lines, the file tracer none of
// them.

#include "TracingFixture.h"

#include <Orbalog/TOrbalogHost.h>
#include <Orbalog/TQELTraceOptions.h>
#include <Orbalog/TTracingHost.h>
#include <Orbalog/TWatchTracingHost.h>
#include <Orbalog/private/TraceSettings.h>

#include <QMetaProperty>
#include <QTest>

using namespace Orbalog;

namespace {

// Every setting's value, as text, in the table's order.
QStringList Snapshot(const TTracerEngine &Engine, bool Watch)
{
    QStringList values;
    for (const TTraceSetting &setting : TraceSettings()) {
        if (Watch || !setting.WatchOnly)
            values << ReadSetting(Engine, setting).toString();
    }
    return values;
}

// A value for Setting unlike the one of the turn before (a flag: unlike its
// default at an odd turn, back to it at an even one).
QVariant Another(const TTraceSetting &Setting, int Turn)
{
    switch (Setting.Kind) {
    case TSettingKind::Text:
        return QStringLiteral("agreed%1.log").arg(Turn);
    case TSettingKind::Flag:
        return (Turn % 2 == 1) != (QString::fromLatin1(Setting.Default) == QStringLiteral("true"));
    case TSettingKind::Level:
        return Setting.Min + 2 + Turn;
    case TSettingKind::Size:
        return 123456 + Turn;
    case TSettingKind::Date:
        break;
    }
    return QString::fromStdString(DateToStr(Date() + 5 + Turn));
}

} // namespace

class TraceSettingsTest : public QObject
{
    Q_OBJECT

    TracingFixture fx;

private Q_SLOTS:
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    void tableAndPropertiesAgree_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::newRow("file tracer") << "TTracingHost";
        QTest::newRow("watch tracer") << "TWatchTracingHost";
        QTest::newRow("window tracer") << "TOrbalogHost";
    }
    void tableAndPropertiesAgree()
    {
        QFETCH(QString, holder);
        QWidget form;
        TComponentHost *host = nullptr;
        TTracerEngine *engine = nullptr;
        QObject *component = nullptr;
        if (holder == "TTracingHost") {
            auto *h = new TTracingHost(&form);
            host = h, engine = h->Component(), component = h->Component();
        } else if (holder == "TWatchTracingHost") {
            auto *h = new TWatchTracingHost(&form);
            host = h, engine = h->Component(), component = h->Component();
        } else {
            auto *h = new TOrbalogHost(&form);
            host = h, engine = &h->Component()->WatchTracer(), component = h->Component();
        }
        const bool watch = holder != "TTracingHost";
        const QMetaObject &published = *component->metaObject();
        const QMetaObject &hosted = *host->metaObject();

        int turn = 0;
        for (const TTraceSetting &setting : TraceSettings()) {
            const QByteArray key = setting.Key;
            if (setting.WatchOnly && !watch) {
                QVERIFY2(published.indexOfProperty(key) < 0, key);
                QVERIFY2(hosted.indexOfProperty(key) < 0, key);
                continue;
            }
            QVERIFY2(published.indexOfProperty(key) >= 0, key);
            QVERIFY2(hosted.indexOfProperty(key) >= 0, key);

            // A fresh tracer holds the default; the watch tracer starts
            // tracing errors and system records only.
            const QString fresh
                = watch && key == "TraceLevel" ? QStringLiteral("0") : QString::fromLatin1(setting.Default);
            QCOMPARE(ReadSetting(*engine, setting).toString(), fresh);

            if (setting.Kind == TSettingKind::Date)
                engine->AutoDisabling = true; // a date is taken only then

            // Written through the table: the component's and the host's
            // property read it, and no other setting moved.
            QStringList before = Snapshot(*engine, watch);
            const QVariant value = Another(setting, ++turn);
            WriteSetting(*engine, setting, value);
            QCOMPARE(ReadSetting(*engine, setting).toString(), value.toString());
            QCOMPARE(component->property(key).toString(), value.toString());
            QCOMPARE(host->property(key).toString(), value.toString());
            QStringList after = Snapshot(*engine, watch);
            QCOMPARE(after.size(), before.size());
            int changed = 0;
            for (qsizetype i = 0; i < after.size(); ++i)
                changed += after[i] != before[i] ? 1 : 0;
            QCOMPARE(changed, 1);

            // Written through the host: the engine holds it, nothing else moved.
            before = after;
            const QVariant again = Another(setting, ++turn);
            QVERIFY2(host->setProperty(key, again), key);
            QCOMPARE(ReadSetting(*engine, setting).toString(), again.toString());
            after = Snapshot(*engine, watch);
            changed = 0;
            for (qsizetype i = 0; i < after.size(); ++i)
                changed += after[i] != before[i] ? 1 : 0;
            QCOMPARE(changed, 1);
        }
    }

    // The watch tracer's file holds all seventeen keys in the table's order
    // (the file tracer's fifteen are pinned with the settings file's tests).
    void watchTracerSavesEveryKeyInOrder()
    {
        TWatchTracing watch;
        watch.Save();
        const QList<QByteArray> lines = fx.read(QStringLiteral("config/ORBALOG.INI")).trimmed().split('\n');
        QStringList keys;
        for (const QByteArray &line : lines.mid(1))
            keys << QString::fromUtf8(line.left(line.indexOf('='))).trimmed();
        QCOMPARE(keys, (QStringList{"FileName", "ShowOnStart", "AutoReset", "SaveOnError", "AutoFallBack",
                                    "AutoRestart", "AutoDisabling", "AlwaysCommit", "FallBackLevel", "MaxSizeTrace",
                                    "FallBackAfterLine", "RestartLevel", "BacktraceLevel", "BacktraceLines",
                                    "TraceLevel", "WatchLevel", "DisableOnDate"}));
    }

    // Each control the table names is in the dialog, holds its value in its
    // user property and, for a number, offers the table's range.
    void dialogHasEveryControl()
    {
        TQELTraceOptions dialog;
        int controls = 0;
        for (const TTraceSetting &setting : TraceSettings()) {
            if (!setting.Field)
                continue;
            auto *field = dialog.findChild<QWidget *>(QLatin1String(setting.Field));
            QVERIFY2(field, setting.Field);
            QVERIFY2(field->metaObject()->userProperty().isValid(), setting.Field);
            if (setting.Kind == TSettingKind::Level || setting.Kind == TSettingKind::Size) {
                QCOMPARE(field->property("minimum").toInt(), setting.Min);
                QCOMPARE(field->property("maximum").toInt(), setting.Max);
            }
            ++controls;
        }
        QCOMPARE(controls, 14); // every setting but the file name and the backtrace's two
    }
};

QTEST_MAIN(TraceSettingsTest)
#include "TraceSettingsTest.moc"
