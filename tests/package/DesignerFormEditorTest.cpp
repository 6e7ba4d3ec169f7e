// The palette inside Qt Designer's own libraries (form editor, widget box,
// property editor), offscreen: the widget box lists the group "QEL"; a form
// with all four components loads with designing hosts, their properties are
// edited as Designer's property editor does it, and the form Designer saves
// holds the values, the headers and nothing of the design mode.
// This test links the shared library, which the plugin loads too.

#include <Orbalog/TComponent.h>
#include <Orbalog/TFileViewerHost.h>
#include <Orbalog/TOrbalogHost.h>
#include <Orbalog/TTracingHost.h>
#include <Orbalog/TWatchTracingHost.h>

#include <QtDesigner/QDesignerComponents>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QDesignerFormWindowManagerInterface>
#include <QtDesigner/QDesignerIntegration>
#include <QtDesigner/QDesignerPropertyEditorInterface>
#include <QtDesigner/QDesignerPropertySheetExtension>
#include <QtDesigner/QDesignerWidgetBoxInterface>
#include <QtDesigner/QExtensionManager>

#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QTest>

using namespace Orbalog;

// Drives Qt Designer's own form editor to check that the four Orbalog component hosts appear in
// the widget box, load, are edited and are saved as they would be in Designer. initTestCase builds
// one form editor core with its widget box, property editor and integration, and every test shares
// it. Before each test, init loads the designed form into a fresh form window, and cleanup deletes
// that window, so edits made in one test never reach the next. Sheet and Host are lookups over
// this shared state: one fetches an object's property sheet from the core's extension manager, the
// other finds a named host in the current form. cleanupTestCase deletes the editors before the
// core they were made from.
class DesignerFormEditorTest : public QObject
{
    Q_OBJECT

    QDesignerFormEditorInterface *FCore = nullptr;
    // Set only between init and cleanup; Host and the tests read it there.
    QDesignerFormWindowInterface *FForm = nullptr;

    QDesignerPropertySheetExtension *Sheet(QObject *Object)
    {
        // Yields null when the extension manager has no property sheet for the object, which
        // propertyEditorEditsTheComponents checks for.
        return qt_extension<QDesignerPropertySheetExtension *>(FCore->extensionManager(), Object);
    }
    template<class THost>
    THost *Host(const char *Name)
    {
        // findChild searches all descendants and returns null when none of type THost has that
        // name.
        return FForm->mainContainer()->findChild<THost *>(QString::fromLatin1(Name));
    }

private Q_SLOTS:
    // Designer's start: the form editor, the plugins found under the library
    // paths' "designer" folders, the widget box.
    void initTestCase()
    {
        // Must come before initializePlugins, which scans each library path's "designer" folder;
        // otherwise the QEL plugin is never found.
        QCoreApplication::addLibraryPath(QStringLiteral(ORBALOG_PLUGIN_ROOT));
        QDesignerComponents::initializeResources();
        // Created without a parent, so the test owns the core and deletes it in cleanupTestCase.
        FCore = QDesignerComponents::createFormEditor(nullptr);
        QDesignerComponents::initializePlugins(FCore);
        FCore->setWidgetBox(QDesignerComponents::createWidgetBox(FCore, nullptr));
        FCore->setPropertyEditor(QDesignerComponents::createPropertyEditor(FCore, nullptr));
        // Parented to the core, so deleting the core also deletes the integration.
        new QDesignerIntegration(FCore, FCore); // carries the property editor's edits to the form
    }
    void init()
    {
        // A new window per test, so each test starts from the form file's own values.
        FForm = FCore->formWindowManager()->createFormWindow(nullptr);
        QFile ui(QStringLiteral(ORBALOG_DESIGNED_FORM));
        QVERIFY(ui.open(QIODevice::ReadOnly));
        QString error;
        QVERIFY2(FForm->setContents(&ui, &error), qPrintable(error));
    }
    void cleanup()
    {
        delete FForm;
        FForm = nullptr;
    }
    void cleanupTestCase()
    {
        // The editors were made with no parent, so the core does not own them; they go before the
        // core they refer to.
        delete FCore->propertyEditor();
        delete FCore->widgetBox();
        delete FCore;
    }

    void widgetBoxListsQel();
    void formLoadsWithDesigningHosts();
    void propertyEditorEditsTheComponents();
    void savedFormHoldsTheDesign();
};

void DesignerFormEditorTest::widgetBoxListsQel()
{
    QDesignerWidgetBoxInterface *box = FCore->widgetBox();
    QStringList categories;
    for (int i = 0; i < box->categoryCount(); ++i)
        categories << box->category(i).name();
    QVERIFY2(categories.contains(QStringLiteral("QEL")), qPrintable(categories.join(", ")));
    QVERIFY(categories.contains(QStringLiteral("Buttons"))); // Designer's own are there too
    // The category's existence was checked just above, so this only looks up its index and inserts
    // nothing.
    const QDesignerWidgetBoxInterface::Category qel = box->category(box->findOrInsertCategory(QStringLiteral("QEL")));
    QStringList names;
    for (int i = 0; i < qel.widgetCount(); ++i) {
        names << qel.widget(i).name();
        // Each entry's XML must name its host class, e.g. the entry "TTracing" must contain
        // "Orbalog::TTracingHost".
        QVERIFY(qel.widget(i).domXml().contains(QStringLiteral("Orbalog::%1Host").arg(names.back())));
    }
    // The order here is the plugin's order of entries.
    QCOMPARE(names, (QStringList{"TTracing", "TWatchTracing", "TOrbalog", "TFileViewer"}));
}

void DesignerFormEditorTest::formLoadsWithDesigningHosts()
{
    auto *tracing = Host<TTracingHost>("tracing");
    auto *watch = Host<TWatchTracingHost>("watchTracing");
    auto *orbalog = Host<TOrbalogHost>("orbalog");
    auto *viewer = Host<TFileViewerHost>("fileViewer");
    QVERIFY(tracing && watch && orbalog && viewer);
    for (TComponentHost *host : std::initializer_list<TComponentHost *>{tracing, watch, orbalog, viewer}) {
        // Both the host and its component must report design mode.
        QVERIFY(host->Designing());
        QVERIFY(IsDesigning(host->ComponentObject()));
        QVERIFY(FForm->isManaged(host));
    }
    QCOMPARE(tracing->Component()->FileName, QStringLiteral("designed.log"));
    QCOMPARE(tracing->Component()->TraceLevel(), quint16(2));
    QCOMPARE(watch->Component()->LinesStored, quint16(50));
    QCOMPARE(orbalog->Component()->GetMaxSizeTrace(), 20000);
    // Once loaded, the host is a DesignSide square.
    QCOMPARE(orbalog->size(), QSize(TComponentHost::DesignSide, TComponentHost::DesignSide));
}

// The property editor shows a host's properties from its property sheet and
// writes through it.
void DesignerFormEditorTest::propertyEditorEditsTheComponents()
{
    auto *watch = Host<TWatchTracingHost>("watchTracing");
    QDesignerPropertySheetExtension *sheet = Sheet(watch);
    QVERIFY(sheet);
    for (const char *name :
         {"FileName", "ShowOnStart", "DisableOnDate", "RestartLevel", "MaxSizeTrace", "FallBackAfterLine",
          "BacktraceLevel", "BacktraceLines", "LinesStored", "TraceLevel", "WatchLevel", "AutoScroll"}) {
        const int index = sheet->indexOf(QString::fromLatin1(name));
        QVERIFY2(index >= 0 && sheet->isVisible(index), name);
        QCOMPARE(sheet->propertyGroup(index), QStringLiteral("Orbalog::TWatchTracingHost"));
    }
    // An edit in the property editor: the selected widget shown, a value
    // changed by its editor.
    QDesignerPropertyEditorInterface *editor = FCore->propertyEditor();
    FCore->formWindowManager()->setActiveFormWindow(FForm);
    // Mimics the property editor: it clears the selection, selects the host, makes it the editor's
    // object, then emits propertyChanged, which QDesignerIntegration applies to the form.
    auto edit = [&](QWidget *Host, const char *Name, const QVariant &Value) {
        FForm->clearSelection(false);
        FForm->selectWidget(Host);
        editor->setObject(Host);
        Q_EMIT editor->propertyChanged(QString::fromLatin1(Name), Value);
    };
    edit(watch, "WatchLevel", 3);
    edit(watch, "ShowTrace", false);
    QCOMPARE(watch->Component()->WatchLevel(), quint16(3));
    QVERIFY(!watch->Component()->ShowTrace);
    auto *orbalog = Host<TOrbalogHost>("orbalog");
    edit(orbalog, "AutoReset", true);
    QVERIFY(orbalog->Component()->GetAutoReset());
    QVERIFY(FForm->isDirty());
    // The edit reaches the form's XML. The match relies on the writer's six-space indentation.
    QVERIFY(FForm->contents().contains(QStringLiteral("<property name=\"WatchLevel\">\n      <number>3</number>")));
}

void DesignerFormEditorTest::savedFormHoldsTheDesign()
{
    auto *tracing = Host<TTracingHost>("tracing");
    QDesignerPropertySheetExtension *sheet = Sheet(tracing);
    const int index = sheet->indexOf(QStringLiteral("FallBackLevel"));
    // Writes through the sheet as the editor would. Designer saves only properties marked changed,
    // hence setChanged.
    sheet->setProperty(index, 4);
    sheet->setChanged(index, true);
    const QString saved = FForm->contents();
    // No design-mode state may leak into the saved XML.
    QVERIFY(!saved.contains(QStringLiteral("_orbalog")));
    QDomDocument xml;
    QVERIFY(xml.setContent(saved));
    QStringList headers;
    const QDomNodeList customs = xml.elementsByTagName(QStringLiteral("header"));
    for (int i = 0; i < customs.size(); ++i) {
        // A global location makes uic emit #include <...>.
        QCOMPARE(customs.at(i).toElement().attribute(QStringLiteral("location")), QStringLiteral("global"));
        headers << customs.at(i).toElement().text();
    }
    QCOMPARE(headers, (QStringList{"Orbalog/TTracingHost.h", "Orbalog/TWatchTracingHost.h", "Orbalog/TOrbalogHost.h",
                                   "Orbalog/TFileViewerHost.h"}));
    QVERIFY(saved.contains(QStringLiteral("<property name=\"FallBackLevel\">\n      <number>4</number>")));
    QVERIFY(saved.contains(QStringLiteral("<string notr=\"true\">designed.log</string>")));

    // Loaded again, the form comes back with the edited value.
    QDesignerFormWindowInterface *again = FCore->formWindowManager()->createFormWindow(nullptr);
    // This second window is not FForm, so cleanup does not free it; it is deleted below.
    QVERIFY(again->setContents(saved));
    QCOMPARE(again->mainContainer()->findChild<TTracingHost *>(QStringLiteral("tracing"))->Component()->FallBackLevel,
             quint16(4));
    delete again;
}

QTEST_MAIN(DesignerFormEditorTest)
#include "DesignerFormEditorTest.moc"
