// The viewer opening a log whose journal holds records the file has not got
// yet: a real tracer in a child process buffered them and was killed with
// SIGKILL (or still runs). The records show after the file's last line,
// under a marker, in the note colours; the viewer writes nothing.

#include "CrashChildProcess.h"

#include <Orbalog/TKXVViewer.h>
#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/TTracing.h>
#include <Orbalog/private/JournalText.h>
#include <Orbalog/private/TJournalTail.h>
#include <Orbalog/private/TMatchingLinesList.h>
#include <Orbalog/private/TMatchingLinesModel.h>
#include <Orbalog/private/TMatchingLinesPane.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <thread>

using namespace Orbalog;

namespace {

// The numbers of the lines "record N" among Lines, in order.
QList<int> recordsIn(const QStringList &Lines)
{
    static const QRegularExpression line(QStringLiteral("^ *\\d+  record (\\d+)$"));
    QList<int> numbers;
    for (const QString &text : Lines)
        if (const QRegularExpressionMatch match = line.match(text); match.hasMatch())
            numbers << match.captured(1).toInt();
    return numbers;
}

QList<int> range(int From, int To)
{
    QList<int> numbers;
    for (int i = From; i < To; ++i)
        numbers << i;
    return numbers;
}

// Every file of a folder with its bytes and modification time.
struct TFolderState
{
    QStringList Names;
    QList<QByteArray> Bytes;
    QList<QDateTime> Modified;
    bool operator==(const TFolderState &) const = default;
};

TFolderState stateOf(const QString &Folder)
{
    TFolderState state;
    const QFileInfoList files = QDir(Folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &info : files) {
        QFile file(info.filePath());
        state.Names << info.fileName();
        state.Bytes << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
        state.Modified << info.lastModified();
    }
    return state;
}

} // namespace

class TPendingRecordsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TKXVViewer> FWindow;

    QString path(const QString &Name) const { return FDir->filePath(Name); }

    TTextFileViewer &open(const QString &Name)
    {
        [&] { QVERIFY(FWindow->OpenFile(path(Name))); }();
        FWindow->KXVFileViewer->CountLines();
        return *FWindow->KXVFileViewer;
    }

    // Every line shown, the file's and those after it.
    static QStringList shown(TTextFileViewer &Viewer)
    {
        QStringList lines;
        const std::int64_t count = Viewer.LineCount64() + Viewer.PendingLines();
        for (std::int64_t line = 0; line < count; ++line)
            lines << Viewer.PrintableLine(line, 1 << 16);
        return lines;
    }

    // The colour at the right edge of the text area, Y pixels down, where
    // no line's text reaches.
    static QColor colourAt(TTextFileViewer &Viewer, int Y)
    {
        const QImage image = Viewer.viewport()->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(QPointF((Viewer.viewport()->width() - 4) * ratio, Y * ratio).toPoint());
    }

private Q_SLOTS:
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        FWindow = std::make_unique<TKXVViewer>();
        FWindow->resize(900, 420);
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    }
    void cleanup()
    {
        FWindow.reset();
        FDir.reset();
    }

    // 500 records lie in the buffer alone; 5000 overflow it, so that pieces
    // went out on the way and the file may end in a cut line, which the
    // first line after the marker completes.
    void pendingRecordsFollowTheFile_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("killed");
        QTest::newRow("killed, records in the buffer") << 500 << true;
        QTest::newRow("killed, past the buffer") << 5000 << true;
        QTest::newRow("still running") << 500 << false;
    }
    void pendingRecordsFollowTheFile()
    {
        QFETCH(int, records);
        QFETCH(bool, killed);
        CrashChildProcess child(FDir->path(), records);
        QVERIFY(child.Ready());
        const qint64 pid = child.Pid();
        if (killed)
            QVERIFY(child.Kill());
        const TFolderState before = stateOf(FDir->path());
        QVERIFY(before.Names.contains(QStringLiteral("Trace.log.journal")));

        TTextFileViewer &viewer = open(QStringLiteral("Trace.log"));
        const QStringList lines = shown(viewer);
        const qsizetype fileLines = qsizetype(viewer.LineCount64());
        QVERIFY(viewer.PendingLines() > 1);
        const QString marker = lines[fileLines];
        const bool cut = !before.Bytes[before.Names.indexOf(QStringLiteral("Trace.log"))].endsWith('\n');
        const int inFile = int(recordsIn(lines.first(fileLines - (cut ? 1 : 0))).size());
        QVERIFY(inFile < records);
        QVERIFY2(marker.startsWith(QStringLiteral("------ Not yet in the file: %1 records kept in Trace.log.journal (")
                                       .arg(records - inFile)),
                 qPrintable(marker));
        QVERIFY2(marker.contains(killed ? QStringLiteral("the program ended without stopping its tracer")
                                        : QStringLiteral("the program is running, pid %1").arg(pid)),
                 qPrintable(marker));
        QCOMPARE(marker.contains(QStringLiteral("ends the file's last line")), cut);

        // A copy of it all reads as the file will, with the marker, and the
        // cut line's rest on a line of its own, as shown.
        const QByteArray file = before.Bytes[before.Names.indexOf(QStringLiteral("Trace.log"))];
        const TJournalPreview pending = PreviewJournal(path(QStringLiteral("Trace.log")));
        QCOMPARE(pending.Result, TJournalPreview::Pending);
        QCOMPARE(pending.CutLine, cut);
        QVERIFY(pending.Text.endsWith("\r\n"));
        viewer.SelectAll(true);
        viewer.CopyToClipboard();
        QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8(file) + (cut ? QStringLiteral("\r\n") : QString())
                                                        + marker + QStringLiteral("\r\n")
                                                        + QString::fromUtf8(pending.Text.chopped(2)));

        // Every record once, in order, the cut line made whole again.
        QStringList joined = lines;
        joined.removeAt(fileLines);
        if (cut)
            joined[fileLines - 1] += joined.takeAt(fileLines);
        QCOMPARE(recordsIn(joined), range(0, records));

        // The lines after the file are painted apart from the file's own:
        // at the top the file's first line, at the end (the caret goes
        // there, as go-to-line takes it) a screenful of records after it.
        viewer.SetCaretActualPos(0, 0);
        QCOMPARE(colourAt(viewer, 2), viewer.palette().color(QPalette::Base));
        viewer.SetCaretActualPos(int(lines.size() - 1), 0);
        QCOMPARE(viewer.CaretLine(), int(lines.size() - 1));
        QCOMPARE(colourAt(viewer, viewer.viewport()->height() / 2), viewer.palette().color(QPalette::ToolTipBase));
        QVERIFY(FWindow->KXVJournalNote->isVisible());
        QVERIFY(FWindow->KXVJournalNote->text().contains(QString::number(records - inFile)));

        // Reloading reads the journal again, and writes nothing either.
        viewer.SetIsOpen(true);
        viewer.CountLines();
        QCOMPARE(shown(viewer), lines);
        QCOMPARE(stateOf(FDir->path()), before);
    }

    // Search goes on past the file's end.
    void searchReachesPendingLines()
    {
        CrashChildProcess child(FDir->path(), 500);
        QVERIFY(child.Ready() && child.Kill());
        TTextFileViewer &viewer = open(QStringLiteral("Trace.log"));
        const int fileLines = viewer.LineCount();

        // Forward from the file into the records after it, on the view's thread and off it.
        viewer.SetCaretActualPos(0, 0);
        QVERIFY(viewer.Search(QStringLiteral("record 499"), TSearchOptions{}));
        int startLine = 0, startColumn = 0, endLine = 0, endColumn = 0;
        QVERIFY(viewer.GetSelection(startLine, startColumn, endLine, endColumn));
        QCOMPARE(startLine, fileLines + 500);
        QCOMPARE(viewer.PrintableLine(startLine, 1 << 16).mid(startColumn, endColumn - startColumn),
                 QStringLiteral("record 499"));
        viewer.SetCaretActualPos(0, 0);
        QCOMPARE(viewer.BeginSearch(QStringLiteral("record 7"), TSearchOptions{}),
                 TTextFileViewer::TSearchState::Found);
        QVERIFY(viewer.GetSelection(startLine, startColumn, endLine, endColumn));
        QCOMPARE(startLine, fileLines + 8);
        // Backward from the last line, out of them into the file.
        TSearchOptions backward;
        backward.Backward = true;
        viewer.SetCaretActualPos(fileLines + 500, 0);
        QVERIFY(viewer.Search(QStringLiteral("Start Tracing"), backward));
        QVERIFY(viewer.GetSelection(startLine, startColumn, endLine, endColumn));
        QVERIFY(startLine < fileLines);
        QVERIFY(!viewer.Search(QStringLiteral("no such text"), backward));
    }

    // The matching-lines pane lists the lines after the file after the
    // file's own, and takes the text to them.
    void matchingLinesListPendingLines()
    {
        CrashChildProcess child(FDir->path(), 500);
        QVERIFY(child.Ready() && child.Kill());
        TTextFileViewer &viewer = open(QStringLiteral("Trace.log"));
        TMatchingLinesPane &pane = *FWindow->KXVMatchingLinesPane;
        FWindow->KXVMatchingLines->trigger();
        pane.RegularExpressionCheck->setChecked(true);
        pane.PatternEdit->setText(QStringLiteral("Start Tracing|record 49$"));
        QVERIFY(pane.Start());
        const TMatchingLinesModel &model = pane.Model();
        QTRY_COMPARE(model.rowCount(), 2);
        QVERIFY(model.LineOf(0) < viewer.LineCount());
        QCOMPARE(model.LineOf(1), viewer.LineCount64() + 50);
        QCOMPARE(model.data(model.index(1)).toString(), viewer.PrintableLine(model.LineOf(1), 1 << 16));
        QCOMPARE(pane.StatusLabel->text(), QStringLiteral("2 matching lines"));
        pane.List->setFocus();
        QTest::keyClick(pane.List, Qt::Key_End);
        QCOMPARE(qint64(viewer.CaretLine()), model.LineOf(1));

        // Once the records are in the file, the same lines are the file's.
        {
            TTracing tracer;
            tracer.FileName = path(QStringLiteral("Trace.log"));
            tracer.StartTrace();
            tracer.StopTrace();
        }
        QTRY_VERIFY_WITH_TIMEOUT(viewer.PendingText().Lines() == 0 && viewer.IsOpen() && viewer.LineCount() > 500
                                     && !pane.IsRunning() && model.TailRows() == 0 && model.rowCount() >= 2,
                                 10000);
        QCOMPARE(model.data(model.index(1)).toString().mid(8), QStringLiteral("record 49"));
        QVERIFY(model.LineOf(1) < viewer.LineCount());
    }

    // A search that goes on off the view's thread over a large file goes on
    // into the lines after it once the file holds no hit.
    void backgroundSearchGoesOnPastTheFile()
    {
        const int records = 300000; // some 6 MiB: more than a search takes at once
        CrashChildProcess child(FDir->path(), records);
        QVERIFY(child.Ready() && child.Kill());
        // The control alone: a window would answer a miss with a message box.
        TTextFileViewer viewer;
        viewer.resize(600, 300);
        viewer.show();
        viewer.SetFileName(path(QStringLiteral("Trace.log")));
        viewer.SetIsOpen(true);
        viewer.CountLines();
        QVERIFY(viewer.FileSize64() > TTextFileViewer::SearchSlice);
        QVERIFY(viewer.PendingLines() > 1);
        QSignalSpy finished(&viewer, &TTextFileViewer::SearchFinished);
        viewer.SetCaretActualPos(0, 0);
        const QString last = QStringLiteral("record %1").arg(records - 1);
        QCOMPARE(viewer.BeginSearch(last, TSearchOptions{}), TTextFileViewer::TSearchState::Running);
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first(), QVariantList({true, false}));
        int startLine = 0, startColumn = 0, endLine = 0, endColumn = 0;
        QVERIFY(viewer.GetSelection(startLine, startColumn, endLine, endColumn));
        QCOMPARE(qint64(startLine), viewer.LineCount64() + viewer.PendingLines() - 1);
        QCOMPARE(viewer.PrintableLine(startLine, 1 << 16).mid(startColumn, endColumn - startColumn), last);
    }

    // Once a tracer's start has put the records into the file, the file grows
    // and the view shows them once, as the file's own.
    void recoveredRecordsLeaveTheTail()
    {
        CrashChildProcess child(FDir->path(), 500);
        QVERIFY(child.Ready() && child.Kill());
        TTextFileViewer &viewer = open(QStringLiteral("Trace.log"));
        viewer.SetFollowing(true);
        QVERIFY(viewer.PendingLines() > 0);
        QSignalSpy changed(&viewer, &TTextFileViewer::PendingChanged);

        {
            TTracing tracer;
            tracer.FileName = path(QStringLiteral("Trace.log"));
            tracer.StartTrace();
            tracer.StopTrace();
        }
        QVERIFY(!QFile::exists(path(QStringLiteral("Trace.log.journal"))));
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty() && viewer.PendingLines() == 0, 10000);
        viewer.CountLines();
        const QStringList lines = shown(viewer);
        QCOMPARE(recordsIn(lines), range(0, 500));
        QCOMPARE(viewer.CaretLine(), int(lines.size() - 1));
        QVERIFY(FWindow->KXVJournalNote->isHidden());
    }

    // The journal names its log by the path its tracer had; the view finds
    // it by any name the log is opened by.
    void logOpenedByAnotherName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder"); // the current folder meanwhile
        QTest::newRow("through a link to its folder") << QStringLiteral("link/Trace.log") << QString();
        QTest::newRow("relative") << QStringLiteral("Trace.log") << QStringLiteral("real");
        QTest::newRow("with dot segments") << QStringLiteral("real/../real/./Trace.log") << QString();
    }
    void logOpenedByAnotherName()
    {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("real")));
        QVERIFY(QFile::link(path(QStringLiteral("real")), path(QStringLiteral("link"))));
        CrashChildProcess child(path(QStringLiteral("real")), 20);
        QVERIFY(child.Ready() && child.Kill());
        const QString current = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.isEmpty() ? FDir->path() : path(folder)));
        TTextFileViewer viewer;
        viewer.SetFileName(name);
        viewer.SetIsOpen(true);
        viewer.CountLines();
        QDir::setCurrent(current);
        QCOMPARE(viewer.PendingNote(), QStringLiteral("20 records not yet in the file"));
        QCOMPARE(recordsIn(shown(viewer)), range(0, 20));
    }

    // A running program whose tracer's thread never returns to an event loop
    // keeps its records in the journal while the file stays as it is: a
    // view that follows it reads the journal again now and then.
    void followingShowsRecordsHeldBack()
    {
        QSemaphore traced, more, done;
        const QString log = path(QStringLiteral("Trace.log"));
        std::thread program([&] {
            TTracing tracer;
            tracer.FileName = log;
            tracer.StartTrace();
            for (int i = 0; i < 10; ++i)
                tracer.Trace(1, "record %d", i);
            traced.release();
            more.acquire();
            for (int i = 10; i < 20; ++i)
                tracer.Trace(1, "record %d", i);
            traced.release();
            done.acquire();
            tracer.StopTrace();
        });
        const auto end = qScopeGuard([&] {
            more.release();
            done.release();
            program.join();
        });
        traced.acquire();
        TTextFileViewer &viewer = open(QStringLiteral("Trace.log"));
        viewer.SetFollowing(true);
        QCOMPARE(viewer.PendingNote(), QStringLiteral("10 records not yet in the file"));
        QVERIFY(
            viewer.PrintableLine(viewer.LineCount(), 1 << 16)
                .contains(QStringLiteral("the program is running, pid %1").arg(QCoreApplication::applicationPid())));
        // The journal changes (the program writes it), the file does not.
        const TFolderState before = stateOf(FDir->path());
        const qsizetype file = before.Names.indexOf(QStringLiteral("Trace.log"));

        more.release();
        traced.acquire();
        QTRY_COMPARE_WITH_TIMEOUT(viewer.PendingNote(), QStringLiteral("20 records not yet in the file"),
                                  5 * TTextFileViewer::JournalPollInterval);
        QCOMPARE(recordsIn(shown(viewer)), range(0, 20));
        QCOMPARE(qint64(viewer.CaretLine()), viewer.LineCount64() + viewer.PendingLines() - 1);
        const TFolderState after = stateOf(FDir->path());
        QCOMPARE(after.Bytes[file], before.Bytes[file]);
        QCOMPARE(after.Modified[file], before.Modified[file]);
    }

    // A journal whose records have all reached the file adds nothing.
    void flushedJournalAddsNothing()
    {
        CrashChildProcess child(FDir->path(), 50, QStringLiteral("kill"));
        QVERIFY(child.Ready() && child.Kill());
        QVERIFY(QFile::exists(path(QStringLiteral("Trace.log.journal"))));
        TTextFileViewer &viewer = open(QStringLiteral("Trace.log"));
        QCOMPARE(viewer.PendingLines(), 0);
        QCOMPARE(recordsIn(shown(viewer)), range(0, 50));
        QVERIFY(FWindow->KXVJournalNote->isHidden());
    }

    // Without a journal, or with one that cannot be read, the view shows the
    // file alone; a damaged journal is named in the status bar only, and
    // left where it is.
    void fileAloneWithoutReadableJournal_data()
    {
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<bool>("noted");
        QTest::newRow("no journal") << QByteArray() << false;
        QTest::newRow("damaged journal") << QByteArray(8192, 'x') << true;
        QTest::newRow("truncated header") << QByteArray("OrbJrnl1") << true;
    }
    void fileAloneWithoutReadableJournal()
    {
        QFETCH(QByteArray, journal);
        QFETCH(bool, noted);
        const QByteArray log = "     0  one\r\n     1  two\r\n     2  three\r\n";
        {
            QFile file(path(QStringLiteral("Trace.log")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(log);
        }
        if (!journal.isEmpty()) {
            QFile file(path(QStringLiteral("Trace.log.journal")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(journal);
        }
        const TFolderState before = stateOf(FDir->path());

        TTextFileViewer &viewer = open(QStringLiteral("Trace.log"));
        QCOMPARE(viewer.PendingLines(), 0);
        QCOMPARE(shown(viewer), QStringList({QStringLiteral("     0  one"), QStringLiteral("     1  two"),
                                             QStringLiteral("     2  three")}));
        QCOMPARE(colourAt(viewer, 2), viewer.palette().color(QPalette::Base));
        QCOMPARE(FWindow->KXVJournalNote->isVisible(), noted);
        if (noted)
            QVERIFY2(FWindow->KXVJournalNote->text().startsWith(QStringLiteral("Trace.log.journal not read: ")),
                     qPrintable(FWindow->KXVJournalNote->text()));
        QCOMPARE(stateOf(FDir->path()), before);
    }
};

QTEST_MAIN(TPendingRecordsTest)
#include "TPendingRecordsTest.moc"
