// The Qt Designer plugin as a host loads it, through QPluginLoader: its
// metadata is the package information, read before loading; its widget box
// group "QEL" holds the four components in palette order, by their names,
// with their 24 x 24 bitmaps, making designing hosts; it unloads, and loads
// again, while the libraries it stands on stay loaded once for the process.
// This test links no Orbalog library: all it sees comes through the plugin.

#include "DesignerXmlNames.h"

#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPluginLoader>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

const QString PluginFile = QStringLiteral(ORBALOG_DESIGNER_PLUGIN);

// Where each loaded library of the process starts, by file name.
QMap<QString, quint64> LoadedLibraries()
{
    QMap<QString, quint64> loaded;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return loaded;
    static const QRegularExpression line(QStringLiteral("^([0-9a-f]+)-\\S+ \\S+ \\S+ \\S+ \\S+\\s+(/\\S+)$"));
    for (const QByteArray &text : maps.readAll().split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(text));
        if (!match.hasMatch())
            continue;
        const QString name = match.captured(2).section(QLatin1Char('/'), -1);
        const quint64 start = match.captured(1).toULongLong(nullptr, 16);
        if (!loaded.contains(name) || start < loaded.value(name))
            loaded.insert(name, start);
    }
    return loaded;
}

QString LibraryLike(const QMap<QString, quint64> &Loaded, const QString &Prefix)
{
    for (auto it = Loaded.begin(); it != Loaded.end(); ++it) {
        if (it.key().startsWith(Prefix))
            return it.key();
    }
    return QString();
}

// A loader that unloads what it loaded when it goes, so that each test
// leaves the plugin as it found it.
struct TLoader : QPluginLoader
{
    TLoader()
        : QPluginLoader(PluginFile)
    {}
    ~TLoader() override
    {
        if (isLoaded())
            unload();
    }
};

// The widget box's name of an entry: its domXml's display name.
QString DisplayName(const QDesignerCustomWidgetInterface &Entry)
{
    QDomDocument xml;
    if (!xml.setContent(Entry.domXml()))
        return QStringLiteral("<bad domXml>");
    return xml.documentElement().attribute(QStringLiteral("displayname"));
}

} // namespace

class TDesignerPaletteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void metadataIsThePackageInfo();
    void listsQelInPaletteOrder();
    void createsDesigningHosts();
    void unloadsAndLoadsAgain();
};

// A host reads the package information without loading the plugin.
void TDesignerPaletteTest::metadataIsThePackageInfo()
{
    TLoader loader;
    const QJsonObject meta = loader.metaData();
    QVERIFY(!loader.isLoaded());
    QCOMPARE(meta.value(QStringLiteral("IID")).toString(),
             QStringLiteral("org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface"));
    const QJsonObject info = meta.value(QStringLiteral("MetaData")).toObject();
    QCOMPARE(info.value(QStringLiteral("Package")).toString(), QStringLiteral("Orbalog"));
    QCOMPARE(info.value(QStringLiteral("Requires")).toArray(),
             (QJsonArray{"Qt6::Core", "Qt6::Gui", "Qt6::PrintSupport", "Qt6::Widgets"}));

    // What it names is what loading brings into the process.
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
    const QMap<QString, quint64> loaded = LoadedLibraries();
    for (const QJsonValue &module : info.value(QStringLiteral("Requires")).toArray()) {
        const QString library = QStringLiteral("libQt6") + module.toString().section(QStringLiteral("::"), 1);
        QVERIFY2(!LibraryLike(loaded, library + QStringLiteral(".so")).isEmpty(), qPrintable(library));
    }
    for (const QString &library : info.value(QStringLiteral("Contains")).toObject().keys()) {
        const QString file = QStringLiteral("libOrbalog") + library.section(QStringLiteral("::"), 1) + ".so";
        QVERIFY2(!LibraryLike(loaded, file).isEmpty(), qPrintable(file));
    }
    // The resource PACKAGEINFO, registered by the library, says the same.
    QFile resource(QStringLiteral(":/orbalog/PACKAGEINFO"));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(resource.readAll()).object(), info);
}

void TDesignerPaletteTest::listsQelInPaletteOrder()
{
    TLoader loader;
    auto *collection = qobject_cast<QDesignerCustomWidgetCollectionInterface *>(loader.instance());
    QVERIFY2(collection, qPrintable(loader.errorString()));
    const QList<QDesignerCustomWidgetInterface *> entries = collection->customWidgets();
    QCOMPARE(entries.size(), 4);
    const QStringList names{"TTracing", "TWatchTracing", "TOrbalog", "TFileViewer"};
    for (int i = 0; i < 4; ++i) {
        const QDesignerCustomWidgetInterface &entry = *entries[i];
        QCOMPARE(entry.group(), QStringLiteral("QEL"));
        QCOMPARE(DisplayName(entry), names[i]);
        QCOMPARE(entry.name(), QStringLiteral("Orbalog::%1Host").arg(names[i]));
        QCOMPARE(entry.includeFile(), QStringLiteral("<Orbalog/%1Host.h>").arg(names[i]));
        QVERIFY(!entry.isContainer());
        const QImage icon = entry.icon().pixmap(24, 24).toImage();
        QCOMPARE(icon.size(), QSize(24, 24));
        QCOMPARE(icon.pixelColor(0, 23).alpha(), 0); // the olive frame is transparent
        QCOMPARE(icon.pixelColor(12, 12).alpha(), 255);
        // At twice the density each pixel is a square of four, not smoothed.
        const QImage twice = entry.icon().pixmap(QSize(24, 24), 2).toImage();
        QCOMPARE(twice.size(), QSize(48, 48));
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                QCOMPARE(twice.pixel(x, y), icon.pixel(x / 2, y / 2));
        // The text properties are never translated: uic sets them as they are.
        QDomDocument xml;
        QVERIFY(xml.setContent(entry.domXml()));
        const QDomNodeList strings = xml.elementsByTagName(Orbalog::DesignerTextPropertyHintElement());
        for (int s = 0; s < strings.size(); ++s)
            QCOMPARE(strings.at(s).toElement().attribute(QStringLiteral("notr")), QStringLiteral("true"));
        QCOMPARE(strings.size(), names[i] == QLatin1String("TFileViewer") ? 0 : 2);
    }
}

void TDesignerPaletteTest::createsDesigningHosts()
{
    TLoader loader;
    auto *collection = qobject_cast<QDesignerCustomWidgetCollectionInterface *>(loader.instance());
    QVERIFY(collection);
    QWidget form; // and its hosts go before the plugin
    for (QDesignerCustomWidgetInterface *entry : collection->customWidgets()) {
        QWidget *host = entry->createWidget(&form);
        QCOMPARE(QString::fromLatin1(host->metaObject()->className()), entry->name());
        QCOMPARE(host->parentWidget(), &form);
        QVERIFY(!host->isHidden());
        QVERIFY(host->dynamicPropertyNames().isEmpty());
        if (entry->name() != QLatin1String("Orbalog::TWatchTracingHost"))
            QCOMPARE(host->sizeHint(), QSize(28, 28));
        QCOMPARE(host->property("TraceLevel").isValid(), entry->name() != QLatin1String("Orbalog::TFileViewerHost"));
    }
}

// The plugin unloads (its palette goes) and loads again (a new palette); the
// libraries it stands on stay loaded where they were, their state set up once
// for the whole process.
void TDesignerPaletteTest::unloadsAndLoadsAgain()
{
    const QString plugin = PluginFile.section(QLatin1Char('/'), -1);
    auto first = std::make_unique<TLoader>();
    auto second = std::make_unique<TLoader>();
    QPointer<QObject> instance = first->instance();
    QVERIFY(instance);
    QCOMPARE(second->instance(), instance.data()); // one instance per process
    const QMap<QString, quint64> loaded = LoadedLibraries();
    const QString widgets = LibraryLike(loaded, QStringLiteral("libOrbalogWidgets.so"));
    const QString core = LibraryLike(loaded, QStringLiteral("libOrbalogCore.so"));
    QVERIFY(!widgets.isEmpty() && !core.isEmpty());
    QVERIFY(loaded.contains(plugin));
    QPointer<QObject> entry = dynamic_cast<QObject *>(
        qobject_cast<QDesignerCustomWidgetCollectionInterface *>(instance.data())->customWidgets().front());
    QVERIFY(entry);

    first.reset();
    second.reset();
    QVERIFY(!instance);
    QVERIFY(!entry);
    for (const QString &library : {widgets, core})
        QCOMPARE(LoadedLibraries().value(library), loaded.value(library));
    QVERIFY(QFile::exists(QStringLiteral(":/orbalog/TTRACING")));

    TLoader again;
    auto *collection = qobject_cast<QDesignerCustomWidgetCollectionInterface *>(again.instance());
    QVERIFY(collection);
    QCOMPARE(collection->customWidgets().size(), 4);
    QCOMPARE(LoadedLibraries().value(widgets), loaded.value(widgets));
}

QTEST_MAIN(TDesignerPaletteTest)
#include "TDesignerPaletteTest.moc"
