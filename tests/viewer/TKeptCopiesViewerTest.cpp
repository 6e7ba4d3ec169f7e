// A log opened together with the copies an auto reset kept of it: one text
// in the order the files were written, each under its marker line, and the
// log followed on as it grows and as it is started afresh.

#include <TextTestFiles.h>

#include <Orbalog/TKXVViewer.h>
#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/private/TJoinedLog.h>
#include <Orbalog/private/TraceFormat.h>

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Orbalog;

namespace {

// Reads every line the viewer holds, each cut at 1000 characters, so a test can compare the whole
// joined text at once, marker lines included.
QStringList ShownLines(TTextFileViewer &Viewer)
{
    QStringList lines;
    for (std::int64_t line = 0; line < Viewer.LineCount64(); ++line)
        lines << Viewer.PrintableLine(line, 1000);
    return lines;
}

// The marker comes back as bytes that may carry a line end or blanks, while a shown line carries
// neither, so it is trimmed before the tests compare it with one.
QString Marker(const QString &Path, TJoinedLog::TPart Part)
{
    return QString::fromUtf8(TJoinedLog::MarkerLine(Path, Part)).trimmed();
}

// The file is opened read-write because the time is set through an open file. The tests set these
// times so that the order of the join follows them and not the copy numbers.
void SetWritten(const QString &Path, const QDateTime &Time)
{
    QFile file(Path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(Time, QFileDevice::FileModificationTime));
}

} // namespace

class TKeptCopiesViewerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsCopiesThenLogAndFollows()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("Trace.log"));
        // Copy 1 was kept before copy 0 (0 was removed and made again), so
        // the number alone would give the wrong order.
        const QString copy0 = dir.filePath(TraceFormat::CopyName(QStringLiteral("Trace.log"), 0));
        const QString copy1 = dir.filePath(TraceFormat::CopyName(QStringLiteral("Trace.log"), 1));
        // This copy ends without a line break, yet the next marker still shows on a line of its
        // own after "ends inside a line".
        WriteFile(copy1, "first kept\r\nends inside a line");
        WriteFile(copy0, "second kept\r\n");
        WriteFile(log, "live 1\r\n");
        // Times 300, 200 and 100 seconds back give copy 1, then copy 0, then the log.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        SetWritten(copy1, now.addSecs(-300));
        SetWritten(copy0, now.addSecs(-200));
        SetWritten(log, now.addSecs(-100));

        TTextFileViewer viewer;
        viewer.SetWithKeptCopies(true);
        // The spy is made before the file is opened, so a settle that comes early is not missed.
        QSignalSpy settled(&viewer, &TTextFileViewer::LineCountSettled);
        viewer.SetFileName(log);
        viewer.SetIsOpen(true);
        QTRY_VERIFY_WITH_TIMEOUT(!settled.isEmpty(), 10000);
        QStringList expected{Marker(copy1, TJoinedLog::TPart::Copy),
                             QStringLiteral("first kept"),
                             QStringLiteral("ends inside a line"),
                             Marker(copy0, TJoinedLog::TPart::Copy),
                             QStringLiteral("second kept"),
                             Marker(log, TJoinedLog::TPart::Log),
                             QStringLiteral("live 1")};
        QCOMPARE(ShownLines(viewer), expected);
        // The marker names the copy by its file name, not by its full path.
        QVERIFY(Marker(copy1, TJoinedLog::TPart::Copy).contains(QFileInfo(copy1).fileName()));

        // Search reaches across the files.
        QVERIFY(viewer.Search(QStringLiteral("second kept"), {}));
        QCOMPARE(viewer.CaretLine(), 4);

        // Following goes on on the live log, also once it is started afresh.
        viewer.SetCaretActualPos(0, 0); // no selection: the caret follows too
        // Following starts before the write, so the added line must show up without reopening.
        viewer.SetFollowing(true);
        {
            QFile file(log);
            QVERIFY(file.open(QIODevice::Append));
            file.write("live 2\r\n");
        }
        expected << QStringLiteral("live 2");
        QTRY_COMPARE_WITH_TIMEOUT(ShownLines(viewer), expected, 10000);
        // Moving the log aside and writing a new one starts it afresh. The moved file does not
        // join the text as copy 2; a Restarted marker comes after the old lines instead.
        QVERIFY(QFile::rename(log, dir.filePath(TraceFormat::CopyName(QStringLiteral("Trace.log"), 2))));
        WriteFile(log, "fresh 1\r\n");
        expected << Marker(log, TJoinedLog::TPart::Restarted) << QStringLiteral("fresh 1");
        QTRY_COMPARE_WITH_TIMEOUT(ShownLines(viewer), expected, 10000);
        // With no selection the caret moves on to the last new line.
        QTRY_COMPARE_WITH_TIMEOUT(viewer.CaretLine(), int(expected.size()) - 1, 10000);

        // Only read.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 4);
    }

    void logWithoutCopiesIsTheLogUnderItsMarker()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("Alone.log"));
        WriteFile(log, "only\r\n");
        TTextFileViewer viewer;
        viewer.SetWithKeptCopies(true);
        viewer.SetFileName(log);
        viewer.SetIsOpen(true);
        QTRY_COMPARE_WITH_TIMEOUT(ShownLines(viewer),
                                  QStringList({Marker(log, TJoinedLog::TPart::Log), QStringLiteral("only")}), 10000);
        // The change takes effect only when the file is opened again on the next line; the log
        // then shows without any marker.
        viewer.SetWithKeptCopies(false);
        viewer.SetIsOpen(true);
        QTRY_COMPARE_WITH_TIMEOUT(ShownLines(viewer), QStringList({QStringLiteral("only")}), 10000);
    }

    // The window's Options > With Kept Copies opens the shown log again,
    // joined with its copies, and back.
    void windowCommand()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("Job.log"));
        const QString copy = dir.filePath(TraceFormat::CopyName(QStringLiteral("Job.log"), 0));
        WriteFile(copy, "kept\r\n");
        WriteFile(log, "live\r\n");
        TKXVViewer window;
        QVERIFY(window.OpenFile(log));
        window.show();
        // The command is found by its object name; the test fails here if the window has none by
        // that name.
        auto *command = window.findChild<QAction *>(QStringLiteral("KXVWithKeptCopies"));
        QVERIFY(command);
        TTextFileViewer &viewer = *window.KXVFileViewer;
        QTRY_COMPARE_WITH_TIMEOUT(ShownLines(viewer), QStringList({QStringLiteral("live")}), 10000);
        // Each trigger flips the setting, so the second one brings back the plain log.
        command->trigger();
        const QStringList joined{Marker(copy, TJoinedLog::TPart::Copy), QStringLiteral("kept"),
                                 Marker(log, TJoinedLog::TPart::Log), QStringLiteral("live")};
        QTRY_COMPARE_WITH_TIMEOUT(ShownLines(viewer), joined, 10000);
        command->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(ShownLines(viewer), QStringList({QStringLiteral("live")}), 10000);
    }
};

QTEST_MAIN(TKeptCopiesViewerTest)
#include "TKeptCopiesViewerTest.moc"
