/*
 * Rebuilds a QMenu from the recent files kept in TViewerSettings each time it is about to show,
 * and after Opened adds a path or Failed removes one. Each entry is numbered from 1 as its
 * mnemonic. Choosing an entry emits Chosen with its path on a later turn of the event loop.
 */
#include <Orbalog/private/TRecentFilesMenu.h>

#include <Orbalog/private/TViewerSettings.h>

#include <QAction>
#include <QMenu>

namespace Orbalog {

TRecentFilesMenu::TRecentFilesMenu(QMenu &Menu, QObject *Parent)
    : QObject(Parent)
    , FMenu(Menu)
{
    connect(&FMenu, &QMenu::aboutToShow, this, &TRecentFilesMenu::Refresh);
    Refresh();
}

void TRecentFilesMenu::Opened(const QString &Path)
{
    TViewerSettings::AddRecentFile(Path);
    Refresh();
}

void TRecentFilesMenu::Failed(const QString &Path)
{
    TViewerSettings::RemoveRecentFile(Path);
    Refresh();
}

void TRecentFilesMenu::Refresh()
{
    FMenu.clear();
    const QStringList files = TViewerSettings::RecentFiles();
    for (qsizetype i = 0; i < files.size(); ++i) {
        QString shown = files[i];
        // An ampersand in a path is doubled, so it shows as itself instead of marking a shortcut.
        shown.replace(u'&', QStringLiteral("&&"));
        QAction *entry = FMenu.addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        const QString path = files[i];
        // Said on the next turn: opening the file refreshes this menu, which
        // deletes the entry being triggered.
        connect(entry, &QAction::triggered, this, [this, path] {
            QMetaObject::invokeMethod(this, [this, path] { Q_EMIT Chosen(path); }, Qt::QueuedConnection);
        });
    }
    // With no recent files, the whole submenu is disabled.
    FMenu.menuAction()->setEnabled(!files.isEmpty());
}

} // namespace Orbalog
