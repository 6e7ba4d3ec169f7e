// A form designed in Qt Designer with all four components, compiled by uic:
// it builds, sets the designed values on the components, keeps the
// non-visual ones out of sight and out of the layout, and traces.

#include "TracingFixture.h"
#include "ui_DesignedForm.h"

#include <Orbalog/TKXVViewer.h>
#include <Orbalog/TViewTracing.h>

#include <QFile>
#include <QPointer>
#include <QTest>
#include <QXmlStreamReader>

using namespace Orbalog;

class DesignedFormTest : public QObject
{
    Q_OBJECT

    TracingFixture fx;

private Q_SLOTS:
    void init() { fx.setUp(); }
    void cleanup()
    {
        QCOMPARE(ViewTracing, nullptr);
        fx.tearDown();
    }

    void designedValuesReachTheComponents();
    void nonVisualComponentsStayOutOfSight();
    void formTraces();
};

// Every value the form file holds for a component's host, read from the file
// itself, is the component's value once the form is built (a disable date
// included: AutoDisabling comes first).
void DesignedFormTest::designedValuesReachTheComponents()
{
    QWidget form;
    Ui::DesignedForm ui;
    ui.setupUi(&form);

    QFile file(QStringLiteral(ORBALOG_DESIGNED_FORM));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QObject *component = nullptr;
    QString property;
    int checked = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringView tag = xml.name();
        if (tag == QLatin1String("widget")) {
            const QString name = xml.attributes().value(QLatin1String("name")).toString();
            auto *host = form.findChild<TComponentHost *>(name);
            component = host ? host->ComponentObject() : nullptr;
        } else if (tag == QLatin1String("property")) {
            property = xml.attributes().value(QLatin1String("name")).toString();
        } else if (component && property != QLatin1String("geometry")
                   && (tag == QLatin1String("string") || tag == QLatin1String("bool")
                       || tag == QLatin1String("number"))) {
            const QString designed = xml.readElementText();
            const QVariant value = component->property(property.toLatin1());
            QVERIFY2(value.isValid(), qPrintable(property));
            const QString actual = value.typeId() == QMetaType::Bool
                                       ? QString::fromLatin1(value.toBool() ? "true" : "false")
                                       : value.toString();
            QVERIFY2(
                actual == designed,
                qPrintable(
                    QStringLiteral("%1.%2: %3, designed %4").arg(component->objectName(), property, actual, designed)));
            ++checked;
        }
    }
    QVERIFY(!xml.hasError());
    QCOMPARE(checked, 13 + 7 + 18);

    // The same, by name, for the reader.
    QCOMPARE(ui.tracing->Component()->FileName, QStringLiteral("designed.log"));
    QCOMPARE(ui.tracing->Component()->DisableOnDate(), QStringLiteral("31/12/2099"));
    QCOMPARE(ui.watchTracing->Component()->WatchLevel(), quint16(2));
    QCOMPARE(ViewTracing->KXWatchTracing->FileName, QStringLiteral("window.log"));
    QVERIFY(ui.fileViewer->Component()->ViewerForm());
}

void DesignedFormTest::nonVisualComponentsStayOutOfSight()
{
    QWidget form;
    Ui::DesignedForm ui;
    ui.setupUi(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (QWidget *host : std::initializer_list<QWidget *>{ui.tracing, ui.orbalog, ui.fileViewer})
        QVERIFY(!host->isVisible());
    // The tracing host shares the layout with the watch tracer, which has it all.
    QCOMPARE(ui.watchTracing->geometry(), form.rect().marginsRemoved(ui.verticalLayout->contentsMargins()));
    QVERIFY(ui.watchTracing->Component()->isVisible());
    QVERIFY(!ViewTracing->isVisible());
    QVERIFY(!ui.fileViewer->Component()->ViewerForm()->isVisible());
}

void DesignedFormTest::formTraces()
{
    QPointer<TViewTracing> window;
    {
        QWidget form;
        Ui::DesignedForm ui;
        ui.setupUi(&form);
        form.show();
        window = ViewTracing;
        ui.tracing->Component()->StartTrace();
        ui.tracing->Component()->Trace(2, "designed record %d", 1);
        ui.tracing->Component()->Trace(3, "above the level");
        ui.tracing->Component()->StopTrace();
        ui.watchTracing->Component()->StartTrace();
        ui.watchTracing->Component()->Trace(1, "watched record");
        ui.watchTracing->Component()->StopTrace();
        ui.orbalog->Component()->StartTrace();
        ui.orbalog->Component()->Trace(0, "window record");
        ui.orbalog->Component()->StopTrace();
        ui.fileViewer->Component()->Show();
        QVERIFY(ui.fileViewer->Component()->ViewerForm()->isVisible());
    }
    QVERIFY(!window); // the form took its components with it
    const QByteArray designed = fx.read(QStringLiteral("designed.log"));
    QVERIFY(designed.contains("     2  designed record 1\r\n"));
    QVERIFY(!designed.contains("above the level"));
    QVERIFY(fx.read(QStringLiteral("watched.log")).contains("watched record"));
    QVERIFY(fx.read(QStringLiteral("window.log")).contains("window record"));
    QVERIFY(fx.read(QStringLiteral("window.ERR")).contains("window record"));
}

QTEST_MAIN(DesignedFormTest)
#include "DesignedFormTest.moc"
