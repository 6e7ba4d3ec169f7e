// A host of the Qt Designer plugin, as form tools and QUiLoader users are:
// it loads the plugin with QPluginLoader, creates each entry's widget on a
// form and deletes it, and ends. Links Qt alone. The case is how it ends:
//   Deleted     the widgets deleted, main returns without an event loop
//   DeletedExec the same after exec() and quit()
//   OnForm      the widgets left on the form, which goes before the app
//   Unloaded    the widgets deleted and the plugin unloaded first
//   NoParent    each widget made without a parent, shown, and deleted
//   UiLoader    a form of all four loaded by QUiLoader (which finds the plugin
//               on QT_PLUGIN_PATH), shown, the program quitting with it open

#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <QApplication>
#include <QFile>
#include <QPluginLoader>
#include <QTimer>
#include <QUiLoader>
#include <QWidget>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const QByteArray how = argv[1];
    QApplication app(argc, argv);
    if (how == "UiLoader") {
        QUiLoader loader;
        QFile file(QStringLiteral(ORBALOG_DESIGNED_FORM));
        file.open(QIODevice::ReadOnly);
        const std::unique_ptr<QWidget> form(loader.load(&file));
        if (!form || form->findChildren<QWidget *>(QStringLiteral("orbalog")).isEmpty())
            return std::fprintf(stderr, "the form did not load: %s\n", qPrintable(loader.errorString())), 1;
        form->show();
        QTimer::singleShot(100, &app, &QCoreApplication::quit);
        return app.exec();
    }
    QPluginLoader loader(QStringLiteral(ORBALOG_DESIGNER_PLUGIN));
    auto *collection = qobject_cast<QDesignerCustomWidgetCollectionInterface *>(loader.instance());
    if (!collection)
        return std::fprintf(stderr, "%s\n", qPrintable(loader.errorString())), 1;
    QWidget form;
    form.show();
    for (QDesignerCustomWidgetInterface *entry : collection->customWidgets()) {
        QWidget *host = entry->createWidget(how == "NoParent" ? nullptr : &form);
        if (!host)
            return std::fprintf(stderr, "no widget for %s\n", qPrintable(entry->name())), 1;
        if (how == "NoParent")
            host->show();
        if (how != "OnForm")
            delete host;
    }
    if (how == "Unloaded" && !loader.unload())
        return std::fprintf(stderr, "%s\n", qPrintable(loader.errorString())), 1;
    if (how == "DeletedExec") {
        QTimer::singleShot(100, &app, &QCoreApplication::quit);
        return app.exec();
    }
    return 0;
}
