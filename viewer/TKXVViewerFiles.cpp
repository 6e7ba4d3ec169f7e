// The viewer window and its files: opening one (with the reason when it
// cannot be), the recent files, files dropped on the window, more windows
// for more files, and the size and font kept for the next run.

#include <Orbalog/TKXVViewer.h>
#include <Orbalog/private/TFindDialog.h>

#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/private/FileAccess.h>
#include <Orbalog/private/TDialogRunner.h>
#include <Orbalog/private/TMatchingLinesPane.h>
#include <Orbalog/private/TRecentFilesMenu.h>
#include <Orbalog/private/TViewerSettings.h>

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include <exception>

namespace Orbalog {

namespace {

// Why a path that exists is no file to read, in words a user knows.
QString NotAFile(const QString &Path)
{
    TFileFacts info;
    if (PathFacts(QFile::encodeName(Path), info) != 0 || info.Kind == TFileKind::Regular)
        return {};
    if (info.Kind == TFileKind::Fifo)
        return QStringLiteral(
            "This is a FIFO (a named pipe), not a regular file: the viewer shows regular files only.");
    if (info.Kind == TFileKind::Directory)
        return QStringLiteral("This is a folder, not a file.");
    if (info.Kind == TFileKind::Socket)
        return QStringLiteral("This is a socket, not a regular file: the viewer shows regular files only.");
    return QStringLiteral("This is a device, not a regular file: the viewer shows regular files only.");
}

QStringList LocalFiles(const QMimeData *Data)
{
    QStringList files;
    if (Data && Data->hasUrls())
        for (const QUrl &url : Data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}

} // namespace

bool TKXVViewer::OpenFile(const QString &Path)
{
    const QString previous = KXVFileViewer->GetFileName();
    const bool wasOpen = KXVFileViewer->IsOpen();
    const int line = KXVFileViewer->CaretLine();
    const int column = KXVFileViewer->CaretColumn();
    QString reason;
    try {
        KXVFileViewer->SetFileName(Path);
        KXVFileViewer->SetIsOpen(true);
        ShowFile();
        KXVSearchClick(this);
        KXVEditCmdClick(this);
        RefreshCommands();
        FRecentFiles->Opened(Path);
        return true;
    } catch (const std::exception &error) {
        reason = QString::fromUtf8(error.what());
    } catch (...) {}
    if (wasOpen)
        Reopen(previous, line, column);
    RefreshCommands();
    FRecentFiles->Failed(Path);
    ReportOpenFailure(Path, reason);
    return false;
}

void TKXVViewer::ReportOpenFailure(const QString &Path, const QString &Reason)
{
    const QString kind = NotAFile(Path);
    FRunner->Message(this, TDialogRunner::TMessageType::Error, QStringLiteral("Unable to open File."),
                     Path + u'\n' + (kind.isEmpty() ? Reason : kind));
}

void TKXVViewer::Reopen(const QString &Path, int Line, int Column)
{
    // The caption and the fields still name the file shown before, so the
    // view goes back to it, with its caret where it was.
    try {
        KXVFileViewer->SetFileName(Path);
        KXVFileViewer->SetIsOpen(true);
        KXVFileViewer->SetCaretActualPos(Line, Column);
    } catch (...) {
        // Gone meanwhile: the view stays empty.
    }
}

void TKXVViewer::ShowFile()
{
    setWindowTitle(QString::fromLatin1(Title) + QStringLiteral(" - ") + KXVFileViewer->GetFileName());
    ShowLineCount();
    KXVFileSize->setText(QStringLiteral("Size: %1 bytes").arg(KXVFileViewer->FileSize()));
}

void TKXVViewer::ShowLineCount()
{
    if (!KXVFileViewer->IsOpen())
        return;
    const int count = KXVFileViewer->LineCount();
    // While the control is still counting, the field shows how far it got.
    if (KXVFileViewer->IsFiltered()) {
        // The lines after the file are shown whatever the filters: only the file's count.
        const qint64 shown = KXVFileViewer->ShownLineCount() - KXVFileViewer->PendingLines();
        if (count == TTextFileViewer::NotCounted)
            KXVLineCount->setText(
                QStringLiteral("Lines: %1 of %2 so far").arg(shown).arg(KXVFileViewer->LineCount64()));
        else
            KXVLineCount->setText(QStringLiteral("Lines: %1 of %2").arg(shown).arg(count));
    } else if (count == TTextFileViewer::NotCounted) {
        KXVLineCount->setText(QStringLiteral("Lines: %1 so far").arg(KXVFileViewer->LineCount64()));
    } else {
        KXVLineCount->setText(QStringLiteral("Lines: %1").arg(count));
    }
}

void TKXVViewer::OpenFiles(const QStringList &Paths)
{
    for (qsizetype i = 0; i < Paths.size(); ++i) {
        const QString path = QFileInfo(Paths[i]).absoluteFilePath();
        if (i == 0) {
            OpenFile(path);
            continue;
        }
        auto *window = new TKXVViewer(FWindows);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        window->OpenFile(path);
    }
}

TKXVViewer *TKXVViewer::LogWindow() const
{
    return FLogWindow.data();
}

void TKXVViewer::RestoreSettings()
{
    if (const std::optional<QSize> size = TViewerSettings::WindowSize())
        resize(*size);
    if (const std::optional<QFont> font = TViewerSettings::TextFont())
        KXVFileViewer->SetFixedFont(*font);
    KXVMatchingLinesPane->SetTextFont(KXVFileViewer->FixedFont());
}

// What runs in the background for the window ends with it: nobody is left
// to read its result, and a search's end must not bring up a box (nor the
// find dialog with it) after the window has gone.
void TKXVViewer::closeEvent(QCloseEvent *Event)
{
    TViewerSettings::SetWindowSize(size());
    KXVCancelSearchClick(this);
    KXVFindDialog->hide();
    QMainWindow::closeEvent(Event);
}

void TKXVViewer::dragEnterEvent(QDragEnterEvent *Event)
{
    if (!LocalFiles(Event->mimeData()).isEmpty())
        Event->acceptProposedAction();
}

void TKXVViewer::dropEvent(QDropEvent *Event)
{
    const QStringList files = LocalFiles(Event->mimeData());
    if (files.isEmpty())
        return;
    Event->acceptProposedAction();
    // Opened on the next turn: the drop's source is not kept waiting for a message box.
    QMetaObject::invokeMethod(
        this, [this, files] { FRunner->Guard(this, [this, files] { OpenFiles(files); }); }, Qt::QueuedConnection);
}

} // namespace Orbalog
