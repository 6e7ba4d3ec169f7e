// Finds the installed Qt Designer plugin the way Designer does, in the
// "designer" folder of a plugin path (QT_PLUGIN_PATH), loads it and prints
// its widget box groups and entries: "QEL TTracing".
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>

#include <QApplication>
#include <QDir>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    int found = 0;
    for (const QString &path : QCoreApplication::libraryPaths()) {
        const QDir folder(path + QStringLiteral("/designer"));
        for (const QString &file : folder.entryList({QStringLiteral("liborbalog_designer.so")}, QDir::Files)) {
            QPluginLoader loader(folder.filePath(file));
            auto *palette = qobject_cast<QDesignerCustomWidgetCollectionInterface *>(loader.instance());
            if (!palette) {
                out << "cannot load " << loader.fileName() << ": " << loader.errorString() << "\n";
                return 3;
            }
            static const QRegularExpression displayName(QStringLiteral("displayname=\"(\\w+)\""));
            for (QDesignerCustomWidgetInterface *entry : palette->customWidgets())
                out << entry->group() << " " << displayName.match(entry->domXml()).captured(1) << "\n";
            ++found;
        }
    }
    return found == 1 ? 0 : 4;
}
