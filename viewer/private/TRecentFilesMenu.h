#pragma once
// The File menu's list of recent files: the last eight files opened in any
// viewer window (kept in TViewerSettings), newest first, as "&1 path" ...
// "&8 path". The list is read again each time the menu opens, so windows
// side by side show the same one; choosing an entry says Chosen.

#include <QObject>
#include <QString>

class QMenu;

namespace Orbalog {

class TRecentFilesMenu : public QObject
{
    Q_OBJECT

public:
    explicit TRecentFilesMenu(QMenu &Menu, QObject *Parent = nullptr);

    // A file opened: it goes first. A file that failed to open goes away.
    void Opened(const QString &Path);
    void Failed(const QString &Path);
    // Fills the menu from the list kept.
    void Refresh();

Q_SIGNALS:
    void Chosen(const QString &Path);

private:
    QMenu &FMenu;
};

} // namespace Orbalog
