// The widgets that hold the components on a form: each publishes its
// component's properties in the component's order and hands them on; a
// non-visual host shows its bitmap while designing and is hidden, taking no
// space, at run time; a designing component neither starts nor writes, and a
// value it refuses is reported rather than raised into the designer.

#include "TracingFixture.h"

#include <Orbalog/Exception.h>
#include <Orbalog/Package.h>
#include <Orbalog/TComponent.h>
#include <Orbalog/TFileViewerHost.h>
#include <Orbalog/TKXVViewer.h>
#include <Orbalog/TOrbalogHost.h>
#include <Orbalog/TTracerHost.h>
#include <Orbalog/TTracingHost.h>
#include <Orbalog/TViewTracing.h>
#include <Orbalog/TWatchTracingHost.h>
#include <Orbalog/private/TDialogRunner.h>

#include <QLabel>
#include <QMessageBox>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace Orbalog;

namespace {

// Records the message boxes a host shows instead of running them.
struct TRecordingRunner : TDialogRunner
{
    QStringList *Messages;
    explicit TRecordingRunner(QStringList *Into)
        : Messages(Into)
    {}
    bool Execute(QDialog &Dialog) override
    {
        if (auto *box = qobject_cast<QMessageBox *>(&Dialog))
            *Messages << box->text();
        return true;
    }
};

using THostMaker = std::function<TComponentHost *(QWidget *Parent, bool Designing)>;

template<class THost>
THostMaker Maker()
{
    return [](QWidget *Parent, bool Designing) { return new THost(Parent, Designing); };
}

// The properties a class declares itself, by name, in order.
QStringList OwnProperties(const QMetaObject &Class)
{
    QStringList names;
    for (int i = Class.propertyOffset(); i < Class.propertyCount(); ++i)
        names << QString::fromLatin1(Class.property(i).name());
    return names;
}

// The properties a host publishes: all it adds to TComponentHost.
QStringList HostProperties(const QMetaObject &Host)
{
    QStringList names;
    for (int i = TComponentHost::staticMetaObject.propertyCount(); i < Host.propertyCount(); ++i)
        names << QString::fromLatin1(Host.property(i).name());
    return names;
}

// A value for a property that differs from Current.
QVariant Another(const QVariant &Current)
{
    switch (Current.typeId()) {
    case QMetaType::Bool:
        return !Current.toBool();
    case QMetaType::QString:
        return Current.toString() + QStringLiteral("x.log");
    default:
        return Current.toInt() + 7;
    }
}

} // namespace

class TComponentHostTest : public QObject
{
    Q_OBJECT

    TracingFixture fx;
    QString Tomorrow() { return QString::fromStdString(DateToStr(Date() + 1)); }

private Q_SLOTS:
    void init() { fx.setUp(); }
    void cleanup()
    {
        QCOMPARE(ViewTracing, nullptr);
        fx.tearDown();
    }

    void publishedInTheComponentsOrder_data();
    void publishedInTheComponentsOrder();
    void propertiesReachTheComponent_data();
    void propertiesReachTheComponent();
    void levelsAreClamped();
    void disableDate_data();
    void disableDate();
    void designingHostShowsItsBitmap_data();
    void designingHostShowsItsBitmap();
    void designingComponentsDoNotTrace();
    void runTimeHostsAreHiddenAndTakeNoSpace();
    void watchTracerFillsItsHost();
    void componentFollowsTheHostsName();
};

// The component's own published order, AutoDisabling moved before
// DisableOnDate (a form applies its values in the host's order).
static QStringList DesignOrder(const QMetaObject &Component)
{
    QStringList names = OwnProperties(Component);
    if (names.contains(QStringLiteral("AutoDisabling")))
        names.move(names.indexOf(QStringLiteral("AutoDisabling")), names.indexOf(QStringLiteral("DisableOnDate")));
    return names;
}

void TComponentHostTest::publishedInTheComponentsOrder_data()
{
    QTest::addColumn<const QMetaObject *>("host");
    QTest::addColumn<QStringList>("published");
    QTest::newRow("TTracing") << &TTracingHost::staticMetaObject << DesignOrder(TDefaultTracing::staticMetaObject);
    QTest::newRow("TWatchTracing") << &TWatchTracingHost::staticMetaObject
                                   << DesignOrder(TDefaultWatchTracing::staticMetaObject);
    QTest::newRow("TOrbalog") << &TOrbalogHost::staticMetaObject << DesignOrder(TDefaultOrbalog::staticMetaObject);
    QTest::newRow("TFileViewer") << &TFileViewerHost::staticMetaObject << QStringList();
}

void TComponentHostTest::publishedInTheComponentsOrder()
{
    QFETCH(const QMetaObject *, host);
    QFETCH(QStringList, published);
    QCOMPARE(HostProperties(*host), published);
    QVERIFY(published.isEmpty() || published.indexOf("AutoDisabling") + 1 == published.indexOf("DisableOnDate"));
    for (int i = TComponentHost::staticMetaObject.propertyCount(); i < host->propertyCount(); ++i) {
        QVERIFY(host->property(i).isWritable());
        QVERIFY(host->property(i).isDesignable());
    }
}

void TComponentHostTest::propertiesReachTheComponent_data()
{
    QTest::addColumn<THostMaker>("make");
    QTest::newRow("TTracing") << Maker<TTracingHost>();
    QTest::newRow("TWatchTracing") << Maker<TWatchTracingHost>();
    QTest::newRow("TOrbalog") << Maker<TOrbalogHost>();
}

// Every value written to the host is the component's own, and the host
// reads the component's value back, designing or not.
void TComponentHostTest::propertiesReachTheComponent()
{
    QFETCH(THostMaker, make);
    for (bool designing : {false, true}) {
        std::unique_ptr<TComponentHost> host(make(nullptr, designing));
        QObject *component = host->ComponentObject();
        for (const QString &name : HostProperties(*host->metaObject())) {
            const QByteArray key = name.toLatin1();
            if (name == QLatin1String("DisableOnDate"))
                continue; // validated: below
            const QVariant start = host->property(key);
            QVariant initial = component->property(key);
            QVERIFY2(initial.convert(start.metaType()), key.constData());
            QCOMPARE(initial, start);
            const QVariant value = Another(start);
            QVERIFY(host->setProperty(key, value));
            QVariant stored = component->property(key);
            QVERIFY2(stored.convert(value.metaType()), key.constData());
            QCOMPARE(stored, value);
            QCOMPARE(host->property(key), value);
        }
    }
}

void TComponentHostTest::levelsAreClamped()
{
    TWatchTracingHost host;
    host.setTraceLevel(70000);
    QCOMPARE(host.Component()->TraceLevel(), quint16(65535));
    host.setWatchLevel(-3);
    QCOMPARE(host.Component()->WatchLevel(), quint16(0));
    TOrbalogHost orbalog;
    orbalog.setLinesStored(1 << 20);
    QCOMPARE(orbalog.Component()->GetLinesStored(), quint16(65535));
}

using TDateSetter = std::function<void(TComponentHost &, const QString &)>;

void TComponentHostTest::disableDate_data()
{
    QTest::addColumn<THostMaker>("make");
    QTest::addColumn<TDateSetter>("setDate");
    const TDateSetter tracer
        = [](TComponentHost &Host, const QString &Value) { static_cast<TTracerHost &>(Host).setDisableOnDate(Value); };
    QTest::newRow("TTracing") << Maker<TTracingHost>() << tracer;
    QTest::newRow("TWatchTracing") << Maker<TWatchTracingHost>() << tracer;
    QTest::newRow("TOrbalog") << Maker<TOrbalogHost>() << TDateSetter([](TComponentHost &Host, const QString &Value) {
        static_cast<TOrbalogHost &>(Host).setDisableOnDate(Value);
    });
}

// A date the component refuses is reported and left out, the value staying
// as it was: in a message box while designing, as a warning when a compiled
// form sets it, so that a form designed with a disable date still builds
// once the date has passed.
void TComponentHostTest::disableDate()
{
    QFETCH(THostMaker, make);
    QFETCH(TDateSetter, setDate);
    const QString past = QString::fromStdString(DateToStr(Date() - 1));
    {
        std::unique_ptr<TComponentHost> host(make(nullptr, true));
        QStringList messages;
        host->SetDialogRunner(std::make_unique<TRecordingRunner>(&messages));
        host->setProperty("AutoDisabling", true);
        host->setProperty("DisableOnDate", Tomorrow());
        setDate(*host, past);
        QCOMPARE(messages, QStringList{past + QStringLiteral(" is not a valid Date")});
        QCOMPARE(host->property("DisableOnDate").toString(), Tomorrow());
    }
    {
        std::unique_ptr<TComponentHost> host(make(nullptr, false));
        host->setObjectName(QStringLiteral("designed"));
        host->setProperty("AutoDisabling", true);
        setDate(*host, Tomorrow());
        QCOMPARE(host->ComponentObject()->property("DisableOnDate").toString(), Tomorrow());
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("designed: DisableOnDate \"%1\" left out: %1 is not "
                                                       "a valid Date")
                                            .arg(past)));
        setDate(*host, past);
        QCOMPARE(host->property("DisableOnDate").toString(), Tomorrow());
    }
    {
        std::unique_ptr<TComponentHost> host(make(nullptr, false));
        host->setProperty("FileName", QStringLiteral("passed.log"));
        host->setProperty("AutoDisabling", true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("left out")));
        setDate(*host, past);
        // As with any disable date that has passed: the file tracer traces
        // nothing, and a watch tracer, which loads its settings (the date
        // among them) at the start, raises there.
        QObject *component = host->ComponentObject();
        if (auto *tracing = qobject_cast<TTracing *>(component)) {
            tracing->StartTrace();
            QVERIFY(!tracing->FilesOpen());
            QVERIFY(!fx.read(QStringLiteral("passed.log")).contains("Start Tracing"));
        } else {
            QVERIFY_THROWS_EXCEPTION(EConvertError, qobject_cast<TWatchTracing *>(component)
                                                        ? qobject_cast<TWatchTracing *>(component)->StartTrace()
                                                        : qobject_cast<TOrbalog *>(component)->StartTrace());
            QVERIFY(!QFile::exists(fx.path(QStringLiteral("passed.log"))));
        }
    }
}

void TComponentHostTest::designingHostShowsItsBitmap_data()
{
    QTest::addColumn<THostMaker>("make");
    QTest::addColumn<QString>("bitmap");
    QTest::newRow("TTracing") << Maker<TTracingHost>() << QStringLiteral("TTRACING");
    QTest::newRow("TOrbalog") << Maker<TOrbalogHost>() << QStringLiteral("TORBALOG");
    QTest::newRow("TFileViewer") << Maker<TFileViewerHost>() << QStringLiteral("TFILEVIEWER");
}

// A raised square with the picture in its middle, the frame left out.
void TComponentHostTest::designingHostShowsItsBitmap()
{
    QFETCH(THostMaker, make);
    QFETCH(QString, bitmap);
    QWidget form;
    TComponentHost *host = make(&form, true);
    form.resize(100, 100);
    form.show();
    host->resize(host->sizeHint());
    QCOMPARE(host->sizeHint(), QSize(TComponentHost::DesignSide, TComponentHost::DesignSide));
    QVERIFY(host->isVisible());
    const QImage picture(PackageResourcePath(bitmap));
    const QImage shown = host->grab().toImage();
    const int offset = (TComponentHost::DesignSide - 24) / 2;
    for (int y = 1; y < 23; ++y) {
        for (int x = 1; x < 23; ++x)
            QCOMPARE(shown.pixelColor(offset + x, offset + y), picture.pixelColor(x, y));
    }
    QVERIFY(shown.pixelColor(offset, offset + 23) != picture.pixelColor(0, 23)); // no olive frame
    QDir(QStringLiteral(ORBALOG_SCREENSHOT_DIR)).mkpath(QStringLiteral("."));
    host->grab().scaled(4 * host->size()).save(QStringLiteral(ORBALOG_SCREENSHOT_DIR "/host-") + bitmap + ".png");
    // A designer would store a dynamic property of the host with the form.
    QVERIFY(host->dynamicPropertyNames().isEmpty());
}

void TComponentHostTest::designingComponentsDoNotTrace()
{
    TTracingHost tracing(nullptr, true);
    TWatchTracingHost watch(nullptr, true);
    TOrbalogHost orbalog(nullptr, true);
    TFileViewerHost viewer(nullptr, true);
    for (QObject *component :
         {tracing.ComponentObject(), watch.ComponentObject(), orbalog.ComponentObject(), viewer.ComponentObject()})
        QVERIFY(IsDesigning(component));
    QCOMPARE(ViewTracing->KXMainMenu, nullptr); // the window of a designed TOrbalog is bare
    tracing.Component()->StartTrace();
    watch.Component()->StartTrace();
    orbalog.Component()->StartTrace();
    QVERIFY(!tracing.Component()->FilesOpen());
    QVERIFY(!watch.Component()->FilesOpen());
    QVERIFY(QDir(fx.path(QString())).entryList(QDir::Files).isEmpty());
    for (QWidget *host : std::initializer_list<QWidget *>{&tracing, &watch, &orbalog, &viewer})
        QVERIFY(host->dynamicPropertyNames().isEmpty());
}

// In a layout beside a label, three non-visual hosts leave the label the
// whole form; they stay hidden when the form is shown.
void TComponentHostTest::runTimeHostsAreHiddenAndTakeNoSpace()
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *tracing = new TTracingHost(&form);
    layout->addWidget(tracing);
    auto *label = new QLabel(QStringLiteral("form"), &form);
    layout->addWidget(label);
    auto *orbalog = new TOrbalogHost(&form);
    layout->addWidget(orbalog);
    auto *viewer = new TFileViewerHost(&form);
    layout->addWidget(viewer);
    form.resize(300, 200);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QMargins margins = layout->contentsMargins();
    QCOMPARE(label->geometry(), form.rect().marginsRemoved(margins));
    for (TComponentHost *host : std::initializer_list<TComponentHost *>{tracing, orbalog, viewer}) {
        QVERIFY(!host->Designing());
        QVERIFY(!host->isVisible());
        QCOMPARE(host->sizeHint(), QSize(0, 0));
        QVERIFY(!IsDesigning(host->ComponentObject()));
    }
    QVERIFY(!ViewTracing->isVisible());
    QVERIFY(ViewTracing->KXMainMenu); // the real window
    QVERIFY(!viewer->Component()->ViewerForm()->isVisible());
}

void TComponentHostTest::watchTracerFillsItsHost()
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *host = new TWatchTracingHost(&form);
    layout->addWidget(host);
    form.resize(400, 300);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(host->isVisible());
    QCOMPARE(host->Component()->geometry(), host->rect());
    QCOMPARE(host->Component()->parentWidget(), host);
    host->setWatchLevel(2);
    host->Component()->StartTrace();
    host->Component()->Trace(2, "shown %d", 42);
    host->Component()->StopTrace();
    QVERIFY(host->Component()->Lines().Count() > 0);
    QVERIFY(fx.read(QStringLiteral("Trace.log")).contains("End Tracing"));
}

void TComponentHostTest::componentFollowsTheHostsName()
{
    TTracingHost host;
    host.setObjectName(QStringLiteral("tracing"));
    QCOMPARE(host.Component()->Name(), QStringLiteral("tracing"));
    TWatchTracingHost watch;
    watch.setObjectName(QStringLiteral("watchTracing"));
    QCOMPARE(watch.Component()->objectName(), QStringLiteral("watchTracing"));
}

QTEST_MAIN(TComponentHostTest)
#include "TComponentHostTest.moc"
