// The file viewer component owning its window, and the orbalog-viewer
// application's start.

#include "ViewerApp.h"
#include <TextTestFiles.h>

#include <Orbalog/TFileViewer.h>
#include <Orbalog/TKXVViewer.h>
#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/private/TFindDialog.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Orbalog;

// Tests for the viewer component and the application start, each run on a fresh scratch folder
// holding an eight-line trace log. Each test builds TFileViewer objects, or gets them from
// StartViewer given a command line, and checks the TKXVViewer window they own through its title,
// visibility and status fields. Show and Hide only change that window's visibility, and a closed
// window comes back as the same object with its file and state kept. Deleting the owner takes both
// component and window with it. The message boxes raised by failed opens are answered from
// zero-delay timers, because they block inside the open call.
class TFileViewerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void createdWithHiddenWindow();
    void showAndHideOnlyChangeVisibility();
    void userCloseThenShowBringsSameWindowBack();
    void destroyedWithOwner_data();
    void destroyedWithOwner();
    void eachComponentHasItsOwnWindow();
    void openShowsFileWithoutTheWindow();
    void applicationOpensFileFromCommandLine();
    void applicationOpensEachFileInItsOwnWindow();
    void applicationReportsUnreadableFile();
    void applicationVersionOnly();

private:
    std::unique_ptr<QTemporaryDir> FDir;
    QString FPath;
};

void TFileViewerTest::init()
{
    // Replacing the previous test's folder deletes it and its files, so no test sees another's log
    // or settings.
    FDir = std::make_unique<QTemporaryDir>();
    // Recent files and window sizes go to a scratch folder, never the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir->filePath(QStringLiteral("settings")));
    // Trace.log is the file most tests open, so a relative name can also be resolved against this
    // folder.
    FPath = FDir->filePath(QStringLiteral("Trace.log"));
    WriteFile(FPath, TraceLines(8));
}

void TFileViewerTest::createdWithHiddenWindow()
{
    QObject owner;
    auto *component = new TFileViewer(&owner);
    // The chain runs owner, component, window: the window's Owner is the component, not the
    // QObject that created it.
    QCOMPARE(component->Owner(), &owner);
    TKXVViewer *window = component->ViewerForm();
    QVERIFY(window);
    QCOMPARE(window->Owner(), component);
    QVERIFY(!window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Orbalog Viewer"));
    QVERIFY(!window->KXVFileViewer->IsOpen());
}

void TFileViewerTest::showAndHideOnlyChangeVisibility()
{
    TFileViewer component;
    TKXVViewer *window = component.ViewerForm();
    QVERIFY(window->OpenFile(FPath));
    component.Show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // A second Show on a visible window must leave it open and keep the same window object.
    component.Show();
    QVERIFY(window->isVisible());
    QCOMPARE(component.ViewerForm(), window);
    component.Hide();
    QVERIFY(!window->isVisible());
    component.Hide();
    QVERIFY(!window->isVisible());
    QVERIFY(window->KXVFileViewer->IsOpen());
    QCOMPARE(window->windowTitle(), QStringLiteral("Orbalog Viewer - ") + FPath);
}

void TFileViewerTest::userCloseThenShowBringsSameWindowBack()
{
    TFileViewer component;
    QPointer<TKXVViewer> window = component.ViewerForm();
    QVERIFY(window->OpenFile(FPath));
    // The lines are counted first so that the captured status fields hold a line count to compare
    // after the window returns.
    window->KXVFileViewer->CountLines();
    window->KXVFindDialog->SetFindText(QStringLiteral("worker 2"));
    window->KXVFileViewer->SetCaretActualPos(4, 2);
    const QString caption = window->windowTitle();
    const QStringList fields
        = {window->KXVPosStatus->text(), window->KXVLineCount->text(), window->KXVFileSize->text()};
    component.Show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // If the exit action deleted the window, the QPointer would go null, so the next check proves
    // it was only hidden.
    window->KXVExiting->trigger(); // as the user closes it
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    component.Show();
    QCOMPARE(component.ViewerForm(), window.data());
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(QStringList({window->KXVPosStatus->text(), window->KXVLineCount->text(), window->KXVFileSize->text()}),
             fields);
    // The status shows the 4, 2 given to SetCaretActualPos as 5 : 3, each plus one.
    QCOMPARE(fields[0], QStringLiteral("5 : 3"));
    QCOMPARE(window->KXVFindDialog->FindText(), QStringLiteral("worker 2"));
    // Closing by the close box must also keep the window, so Show finds it again with the file
    // still open.
    QVERIFY(window->close()); // the close box
    component.Show();
    QCOMPARE(component.ViewerForm(), window.data());
    QVERIFY(window->KXVFileViewer->IsOpen());
}

void TFileViewerTest::destroyedWithOwner_data()
{
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("widgetOwner");
    QTest::newRow("hidden") << false << false;
    QTest::newRow("visible") << true << false;
    QTest::newRow("visible, owned by a window") << true << true;
}

void TFileViewerTest::destroyedWithOwner()
{
    QFETCH(bool, visible);
    QFETCH(bool, widgetOwner);
    // A widget owner is included so that a visible window is also freed when a window owns the
    // component.
    auto *owner = widgetOwner ? new QWidget : new QObject;
    QPointer<TFileViewer> component = new TFileViewer(owner);
    QPointer<TKXVViewer> window = component->ViewerForm();
    QVERIFY(window->OpenFile(FPath));
    if (visible) {
        component->Show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    delete owner;
    // QPointer goes null once its object is deleted, so both must have died with the owner.
    QVERIFY(component.isNull());
    QVERIFY(window.isNull());
}

void TFileViewerTest::eachComponentHasItsOwnWindow()
{
    TFileViewer first, second;
    QVERIFY(first.ViewerForm() != second.ViewerForm());
    QVERIFY(first.ViewerForm()->OpenFile(FPath));
    // Opening a file in the first window must not change the second's title.
    QCOMPARE(second.ViewerForm()->windowTitle(), QStringLiteral("Orbalog Viewer"));
    first.Show();
    QVERIFY(!second.ViewerForm()->isVisible());
}

void TFileViewerTest::openShowsFileWithoutTheWindow()
{
    TFileViewer component;
    QVERIFY(component.Open(FPath));
    TKXVViewer *window = component.ViewerForm();
    QVERIFY(!window->isVisible());
    QCOMPARE(window->KXVFileViewer->GetFileName(), FPath);
    QCOMPARE(window->windowTitle(), QStringLiteral("Orbalog Viewer - ") + FPath);
    // A file that cannot be read is reported as by the open command.
    QString message, detail;
    // Open shows the error box modally and blocks, so this timer fires inside that box's event
    // loop, records it and accepts it so Open can return.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        message = box->text();
        detail = box->detailedText();
        box->accept();
    });
    const QString missing = FDir->filePath(QStringLiteral("missing.log"));
    QVERIFY(!component.Open(missing));
    QCOMPARE(message, QStringLiteral("Unable to open File."));
    // The detail starts with the path on its own line, then carries the system's reason.
    QVERIFY2(detail.startsWith(missing + u'\n') && detail.contains(QStringLiteral("No such file")), qPrintable(detail));
    // A failed open leaves the previously opened file in place.
    QCOMPARE(window->KXVFileViewer->GetFileName(), FPath);
}

void TFileViewerTest::applicationOpensFileFromCommandLine()
{
    // A relative path, as typed in a shell started in the file's folder.
    const QString previous = QDir::currentPath();
    // The current folder is put back before any check, so a failing check cannot leave later tests
    // in the wrong folder.
    QVERIFY(QDir::setCurrent(FDir->path()));
    const auto viewers = StartViewer({QStringLiteral("orbalog-viewer"), QStringLiteral("Trace.log")});
    QDir::setCurrent(previous);
    QCOMPARE(viewers.size(), size_t(1));
    TKXVViewer *window = viewers[0]->ViewerForm();
    QVERIFY(window->isVisible());
    // The title shows the relative argument resolved to an absolute path.
    QCOMPARE(window->windowTitle(), QStringLiteral("Orbalog Viewer - ") + QFileInfo(FPath).absoluteFilePath());
    QVERIFY(window->KXVFileViewer->IsOpen());
    QCOMPARE(window->KXVFileSize->text(), QStringLiteral("Size: %1 bytes").arg(TraceLines(8).size()));
    // The count is polled because it may arrive after the window is shown.
    QTRY_COMPARE(window->KXVLineCount->text(), QStringLiteral("Lines: 10"));

    // With no file argument the application still shows one empty window.
    const auto empty = StartViewer({QStringLiteral("orbalog-viewer")});
    QCOMPARE(empty.size(), size_t(1));
    QVERIFY(empty[0]->ViewerForm()->isVisible());
    QCOMPARE(empty[0]->ViewerForm()->windowTitle(), QStringLiteral("Orbalog Viewer"));
}

void TFileViewerTest::applicationOpensEachFileInItsOwnWindow()
{
    const QString second = FDir->filePath(QStringLiteral("Second.log"));
    WriteFile(second, TraceLines(3));
    const auto viewers = StartViewer({QStringLiteral("orbalog-viewer"), FPath, second});
    QCOMPARE(viewers.size(), size_t(2));
    QVERIFY(viewers[0]->ViewerForm() != viewers[1]->ViewerForm());
    for (int i = 0; i < 2; ++i) {
        TKXVViewer *window = viewers[size_t(i)]->ViewerForm();
        QVERIFY(window->isVisible());
        QCOMPARE(window->KXVFileViewer->GetFileName(), i == 0 ? FPath : second);
    }
}

void TFileViewerTest::applicationReportsUnreadableFile()
{
    QString message;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        message = box->text();
        // The box is closed by clicking its Ok button, as a user would.
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    const auto viewers = StartViewer({QStringLiteral("orbalog-viewer"), FDir->filePath(QStringLiteral("none.log"))});
    QCOMPARE(viewers.size(), size_t(1));
    QCOMPARE(message, QStringLiteral("Unable to open File."));
    // After the failed open the window still shows, with the plain title.
    QVERIFY(viewers[0]->ViewerForm()->isVisible());
    QCOMPARE(viewers[0]->ViewerForm()->windowTitle(), QStringLiteral("Orbalog Viewer"));
}

void TFileViewerTest::applicationVersionOnly()
{
    // Both a version request and an unknown option start no viewer.
    QVERIFY(StartViewer({QStringLiteral("orbalog-viewer"), QStringLiteral("--version")}).empty());
    QVERIFY(StartViewer({QStringLiteral("orbalog-viewer"), QStringLiteral("--no-such-option")}).empty());
}

QTEST_MAIN(TFileViewerTest)
#include "TFileViewerTest.moc"
