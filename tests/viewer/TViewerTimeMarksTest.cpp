// When a viewer's lines were written and going to a time, on a small log
// with a few separators and a backtrace block whose lines keep their own
// times; marks set, gone to and copied; the real control and window, under
// the offscreen platform.

#include "ViewerFixture.h"
#include <TextTestFiles.h>

#include "ScriptedDialogs.h"

#include <Orbalog/DateTime.h>
#include <Orbalog/Exception.h>
#include <Orbalog/TKXVViewer.h>
#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/private/TraceFormat.h>

#include <Orbalog/TLineFilterRule.h>
#include <QApplication>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QFile>

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

using namespace Orbalog;

namespace {

// Builds a local QDateTime on one fixed day from the clock fields, so every time in these tests
// shares that day and only the hour, minute and second order them.
QDateTime At(int Hour, int Minute, int Second)
{
    return QDateTime(QDate(2026, 3, 5), QTime(Hour, Minute, Second));
}

// The moment as the tracer writes it (the default date and time settings,
// which the viewer reads back by).
std::string Stamp(const QDateTime &Moment)
{
    // Splits the QDateTime into fields for EncodeDateTime; milliseconds are passed as 0, which
    // matches At, since At sets none, so a stamp read back compares equal to the At value it came
    // from.
    const QDate day = Moment.date();
    const QTime time = Moment.time();
    return DateTimeToStr(
        EncodeDateTime(day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second(), 0));
}

// One separator line, built by TraceFormat with the log separator prefix and the stamp of Moment,
// then given a CRLF line end.
QByteArray Separator(const QDateTime &Moment)
{
    std::string line;
    TraceFormat::Separator(line, TraceFormat::LogSeparatorPrefix, Stamp(Moment));
    return QByteArray::fromStdString(line) + "\r\n";
}

// One numbered record line, built by TraceFormat and given a CRLF line end.
QByteArray Record(int Number, const char *Message)
{
    std::string line;
    TraceFormat::RecordLine(line, Number, Message);
    return QByteArray::fromStdString(line) + "\r\n";
}

// Line 0 comes before any separator; lines 6 to 8 are a backtrace block
// whose kept line was written before the separator above it.
QByteArray Log()
{
    // begin opens a backtrace block announcing one line; kept is stamped 9:59:30, earlier than the
    // 10:05 separator above it, so lineTime can tell a backtrace line's own time from the
    // separator's.
    std::string begin, kept;
    TraceFormat::BacktraceBegin(begin, 1);
    TraceFormat::BacktraceLine(kept, Stamp(At(9, 59, 30)), "kept before the error");
    // The last record has its CRLF chopped, so the file ends in an unfinished line that still
    // counts: 11 CRLF-ended lines plus it make the 12 lines that lineTime checks.
    return "a heading line\r\n" // 0
           + Separator(At(10, 0, 0)) // 1
           + Record(1, "first") + Record(2, "second") // 2, 3
           + Separator(At(10, 5, 0)) // 4
           + Record(3, "third") // 5
           + QByteArray::fromStdString(begin) + "\r\n" // 6
           + QByteArray::fromStdString(kept) + "\r\n" // 7
           + QByteArray(TraceFormat::BacktraceEndLine.data(), qsizetype(TraceFormat::BacktraceEndLine.size()))
           + "\r\n" // 8
           + Record(4, "the error") // 9
           + Separator(At(11, 0, 0)) // 10
           + Record(5, "last").chopped(2); // 11, without a line end
}

} // namespace

// Each test slot works on the fixture's FViewer, FPath and FDir; init and cleanup bracket every
// test function and every data row with a fresh viewer.
class TViewerTimeMarksTest : public QObject, protected ViewerFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void lineTime_data();
    void lineTime();
    void goToTime_data();
    void goToTime();
    void timesFollowArrivingLines();
    void toggleMarks_data();
    void toggleMarks();
    void goToMark_data();
    void goToMark();
    void markedLinesAreCopied();
    void markedLinesArePainted();
    void marksGoWithTheFile();
    void windowMarksAndTime();
    void marksKeptAcrossRuns();
    void marksAndTimeUnderFilters();

private:
    // Opens Bytes and waits until the times are indexed.
    void Open(const QByteArray &Bytes);
};

// Qt Test calls this before each test function and each data row, so no marks, filters or caret
// position carry over.
void TViewerTimeMarksTest::init()
{
    ShowViewer();
}

// Qt Test calls this after each test function and row, releasing the viewer that init showed.
void TViewerTimeMarksTest::cleanup()
{
    DropViewer();
}

// Open: the spy exists before OpenFile, so a TimesSettled emitted during OpenFile itself is not
// missed; count() > 0 covers that case, and otherwise the wait allows up to 5 seconds.
void TViewerTimeMarksTest::Open(const QByteArray &Bytes)
{
    QSignalSpy settled(FViewer.get(), &TTextFileViewer::TimesSettled);
    OpenFile(Bytes);
    QVERIFY(settled.count() > 0 || settled.wait(5000));
}

// A line before any separator has no time; a separator and the lines under it take that
// separator's time; a backtrace line keeps its own stamp; the block's end line and the lines after
// it return to the separator's time; lines out of range give a null QDateTime.
void TViewerTimeMarksTest::lineTime_data()
{
    QTest::addColumn<qint64>("line");
    QTest::addColumn<QDateTime>("time");
    QTest::newRow("above the first separator") << qint64(0) << QDateTime();
    QTest::newRow("a separator") << qint64(1) << At(10, 0, 0);
    QTest::newRow("a record under it") << qint64(3) << At(10, 0, 0);
    QTest::newRow("the next separator's record") << qint64(5) << At(10, 5, 0);
    QTest::newRow("a backtrace line: its own") << qint64(7) << At(9, 59, 30);
    QTest::newRow("the block's end line") << qint64(8) << At(10, 5, 0);
    QTest::newRow("after the block") << qint64(9) << At(10, 5, 0);
    QTest::newRow("the unfinished last line") << qint64(11) << At(11, 0, 0);
    QTest::newRow("past the end") << qint64(12) << QDateTime();
    QTest::newRow("negative") << qint64(-1) << QDateTime();
}

void TViewerTimeMarksTest::lineTime()
{
    QFETCH(qint64, line);
    QFETCH(QDateTime, time);
    Open(Log());
    // 12 is 11 CRLF-ended lines plus the unfinished last one; LineCount also bounds the
    // out-of-range rows.
    QCOMPARE(FViewer->LineCount(), 12);
    QCOMPARE(FViewer->LineTime(line), time);
}

void TViewerTimeMarksTest::goToTime_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<qint64>("line");
    QTest::newRow("before every record") << At(8, 0, 0) << qint64(1);
    QTest::newRow("the first separator's") << At(10, 0, 0) << qint64(1);
    QTest::newRow("between the first two") << At(10, 0, 1) << qint64(4);
    QTest::newRow("the second separator's") << At(10, 5, 0) << qint64(4);
    QTest::newRow("between the last two") << At(10, 30, 0) << qint64(10);
    QTest::newRow("the last separator's") << At(11, 0, 0) << qint64(10);
    QTest::newRow("after every record") << At(11, 0, 1) << qint64(-1);
    QTest::newRow("no time") << QDateTime() << qint64(-1);
}

void TViewerTimeMarksTest::goToTime()
{
    QFETCH(QDateTime, time);
    QFETCH(qint64, line);
    Open(Log());
    // The caret is put mid-line, so a hit shows up as a move to column 0 of the found line and a
    // miss as the caret staying at (3, 2).
    FViewer->SetCaretActualPos(3, 2);
    QCOMPARE(FViewer->GoToTime(time), line);
    // A time with no record leaves the caret where it was.
    QCOMPARE(FViewer->CaretLine(), line < 0 ? 3 : int(line));
    QCOMPARE(FViewer->CaretColumn(), line < 0 ? 2 : 0);
}

void TViewerTimeMarksTest::timesFollowArrivingLines()
{
    Open(Log());
    // Before the append, no line is at or after 12:00.
    QCOMPARE(FViewer->GoToTime(At(12, 0, 0)), qint64(-1));
    // The unfinished last line ends, and a later separator arrives.
    QFile file(FPath);
    QVERIFY(file.open(QIODevice::Append));
    file.write("\r\n" + Separator(At(12, 30, 0)) + Record(6, "later"));
    file.close();
    // Polled for up to 5 seconds until the viewer has taken in the appended bytes; 12:00 then
    // lands on the new separator.
    QTRY_VERIFY_WITH_TIMEOUT(FViewer->GoToTime(At(12, 0, 0)) == 12, 5000);
    QCOMPARE(FViewer->LineTime(13), At(12, 30, 0));
    // Times known before the append still answer the same way, and the line that was unfinished
    // keeps its 11:00.
    QCOMPARE(FViewer->GoToTime(At(11, 0, 0)), qint64(10));
    QCOMPARE(FViewer->LineTime(11), At(11, 0, 0));
    // A file written afresh has only its own times.
    WriteFile(FPath, Separator(At(8, 0, 0)) + Record(1, "anew"));
    QTRY_VERIFY_WITH_TIMEOUT(FViewer->GoToTime(At(7, 0, 0)) == 0, 5000);
    QCOMPARE(FViewer->GoToTime(At(10, 0, 0)), qint64(-1));
    QCOMPARE(FViewer->LineTime(1), At(8, 0, 0));
}

// Each row gives the marks set beforehand, the caret position, how many Shift+Down presses extend
// a selection from it, and the marks expected after ToggleMarks.
void TViewerTimeMarksTest::toggleMarks_data()
{
    QTest::addColumn<QList<qint64>>("before");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("down"); // Shift+Down presses from there
    QTest::addColumn<QList<qint64>>("after");
    using L = QList<qint64>;
    QTest::newRow("the caret's line") << L{} << 3 << 2 << 0 << L{3};
    QTest::newRow("the caret's line, marked") << L{3, 9} << 3 << 2 << 0 << L{9};
    QTest::newRow("a selection's lines") << L{} << 2 << 1 << 2 << L{2, 3, 4};
    QTest::newRow("ending at a line's start") << L{} << 2 << 0 << 3 << L{2, 3, 4};
    QTest::newRow("some marked already: all are") << L{3} << 2 << 1 << 2 << L{2, 3, 4};
    QTest::newRow("all marked: none is") << L{2, 3, 4, 7} << 2 << 1 << 2 << L{7};
}

void TViewerTimeMarksTest::toggleMarks()
{
    QFETCH(QList<qint64>, before);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(int, down);
    QFETCH(QList<qint64>, after);
    Open(Log());
    // Marks are set directly before the caret moves, so the selection alone decides what
    // ToggleMarks acts on.
    for (const qint64 marked : before)
        FViewer->SetMarked(marked, true);
    FViewer->SetCaretActualPos(line, column);
    // Each Shift+Down extends the selection one line from the caret.
    for (int i = 0; i < down; ++i)
        QTest::keyClick(FViewer.get(), Qt::Key_Down, Qt::ShiftModifier);
    FViewer->ToggleMarks();
    QCOMPARE(FViewer->MarkedLines(), after);
}

// With marks on 2, 5 and 9, forward finds the nearest mark strictly after the caret's line and
// backward the nearest strictly before; from 9 forward or 2 backward nothing is left, giving -1.
void TViewerTimeMarksTest::goToMark_data()
{
    QTest::addColumn<int>("caret");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<qint64>("line");
    QTest::newRow("next from the top") << 0 << true << qint64(2);
    QTest::newRow("next from a mark") << 2 << true << qint64(5);
    QTest::newRow("next between marks") << 6 << true << qint64(9);
    QTest::newRow("next from the last mark") << 9 << true << qint64(-1);
    QTest::newRow("previous from a mark") << 5 << false << qint64(2);
    QTest::newRow("previous from the first mark") << 2 << false << qint64(-1);
    QTest::newRow("previous from the end") << 11 << false << qint64(9);
}

void TViewerTimeMarksTest::goToMark()
{
    QFETCH(int, caret);
    QFETCH(bool, forward);
    QFETCH(qint64, line);
    Open(Log());
    for (const qint64 marked : {2, 5, 9})
        FViewer->SetMarked(marked, true);
    FViewer->SetCaretActualPos(caret, 1);
    QCOMPARE(FViewer->GoToMark(forward), line);
    // When no mark is found, the caret stays on its line.
    QCOMPARE(FViewer->CaretLine(), line < 0 ? caret : int(line));
}

void TViewerTimeMarksTest::markedLinesAreCopied()
{
    Open(Log());
    // Lines that do not exist are not marked.
    FViewer->SetMarked(-1, true);
    FViewer->SetMarked(12, true);
    QVERIFY(FViewer->MarkedLines().isEmpty());
    for (const qint64 marked : {11, 1, 5})
        FViewer->SetMarked(marked, true);
    FViewer->SetMarked(5, false);
    FViewer->SetMarked(2, true);
    // Clearing first proves that the compare below sees this copy.
    QGuiApplication::clipboard()->clear();
    FViewer->CopyMarkedLines();
    const QString expected = QString::fromUtf8(Separator(At(10, 0, 0)) + Record(1, "first") + Record(5, "last"));
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    // More than the copy limit is refused, and the clipboard left as it was.
    FViewer->SetMaxCopySize(expected.size() - 1);
    QVERIFY_THROWS_EXCEPTION(Exception, FViewer->CopyMarkedLines());
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
}

void TViewerTimeMarksTest::markedLinesArePainted()
{
    Open(Log());
    FViewer->SetCaretActualPos(8, 0);
    FViewer->SetMarked(2, true);
    const QFontMetrics metrics(FViewer->FixedFont());
    const QImage image = FViewer->viewport()->grab().toImage();
    // Samples the leftmost pixel at the vertical middle of a row, taking rows as metrics.height()
    // tall from the top of the viewport.
    const auto at = [&](int Row) { return image.pixelColor(0, Row * metrics.height() + metrics.height() / 2); };
    // A bar at the marked line's start, in the selection's colour; none beside it.
    QCOMPARE(at(2), FViewer->palette().color(QPalette::Highlight));
    QCOMPARE_NE(at(1), at(2));
    QCOMPARE_NE(at(3), at(2));
    QCOMPARE(at(1), at(3));
}

void TViewerTimeMarksTest::marksGoWithTheFile()
{
    Open(Log());
    FViewer->SetMarked(4, true);
    QSignalSpy changed(FViewer.get(), &TTextFileViewer::MarksChanged);
    // Lines that arrive keep the marks.
    QFile file(FPath);
    QVERIFY(file.open(QIODevice::Append));
    file.write("\r\n" + Record(6, "more"));
    file.close();
    QTRY_COMPARE_WITH_TIMEOUT(FViewer->LineCount(), 13, 5000);
    QCOMPARE(FViewer->MarkedLines(), QList<qint64>{4});
    // A file cut short is another text: its lines are not the ones marked.
    WriteFile(FPath, Record(1, "anew"));
    QTRY_VERIFY_WITH_TIMEOUT(FViewer->MarkedLines().isEmpty(), 5000);
    // Only the rewrite cleared marks, so the append emitted no MarksChanged.
    QCOMPARE(changed.count(), 1);
    FViewer->SetMarked(0, true);
    // A different file name drops the marks of the old file.
    FViewer->SetFileName(FDir->filePath(QStringLiteral("other.log")));
    QVERIFY(FViewer->MarkedLines().isEmpty());
}

void TViewerTimeMarksTest::windowMarksAndTime()
{
    // QSettings is pointed into the test's temporary folder, so what the window stores stays
    // there.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir->filePath(QStringLiteral("settings")));
    // The fixture's viewer is released, and the window's own viewer is used instead.
    FViewer.reset();
    TKXVViewer window;
    // The window takes ownership of the runner; the reference keeps access to its Answers and
    // Unexpected.
    auto runner = std::make_unique<TScriptedRunner>();
    TScriptedRunner &script = *runner;
    window.SetDialogRunner(std::move(runner));
    WriteFile(FPath, Log());
    QVERIFY(window.OpenFile(FPath));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TTextFileViewer &viewer = *window.KXVFileViewer;
    viewer.setFocus();

    // The status bar shows the caret record's time, once it is known.
    viewer.SetCaretActualPos(5, 0);
    QTRY_COMPARE_WITH_TIMEOUT(window.KXVTimeStatus->text(), QStringLiteral("2026-03-05 10:05:00"), 5000);

    // Go to Time, through its dialog.
    script.Answers.push_back([](QDialog &Dialog) {
        auto *edit = Dialog.findChild<QDateTimeEdit *>();
        if (!edit)
            return false;
        edit->setDateTime(At(10, 30, 0));
        return true;
    });
    window.KXVGoToTime->trigger();
    QCOMPARE(viewer.CaretLine(), 10);
    QCOMPARE(window.KXVTimeStatus->text(), QStringLiteral("2026-03-05 11:00:00"));

    // Keys mark the caret's line and go from mark to mark.
    QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier);
    viewer.SetCaretActualPos(3, 0);
    QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(viewer.MarkedLines(), (QList<qint64>{3, 10}));
    viewer.SetCaretActualPos(0, 0);
    // F8 goes to the next mark and Shift+F8 to the previous one.
    QTest::keyClick(&window, Qt::Key_F8);
    QCOMPARE(viewer.CaretLine(), 3);
    QTest::keyClick(&window, Qt::Key_F8);
    QCOMPARE(viewer.CaretLine(), 10);
    QTest::keyClick(&window, Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(viewer.CaretLine(), 3);
    QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(viewer.MarkedLines(), QList<qint64>{10});
    // No dialog appeared that the script did not expect.
    QCOMPARE(script.Unexpected, 0);
}

void TViewerTimeMarksTest::marksKeptAcrossRuns()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir->filePath(QStringLiteral("settings")));
    FViewer.reset();
    const QString other = FDir->filePath(QStringLiteral("other.log"));
    WriteFile(FPath, Log());
    WriteFile(other, Log());
    const auto open = [](TKXVViewer &Window, const QString &Path) {
        QVERIFY(Window.OpenFile(Path));
        Window.KXVFileViewer->CountLines();
        QVERIFY(Window.KXVFileViewer->LineCount() == 12);
        QCoreApplication::processEvents();
    };
    {
        TKXVViewer window;
        open(window, FPath);
        window.KXVFileViewer->SetMarked(3, true);
        window.KXVFileViewer->SetMarked(9, true);
        open(window, other);
        QVERIFY(window.KXVFileViewer->MarkedLines().isEmpty());
        window.KXVFileViewer->SetMarked(5, true);
    }
    // A new window restores the marks stored for each path; unmarking 3 and then switching files
    // leaves {9} for FPath.
    TKXVViewer window;
    open(window, FPath);
    QTRY_COMPARE_WITH_TIMEOUT(window.KXVFileViewer->MarkedLines(), (QList<qint64>{3, 9}), 5000);
    window.KXVFileViewer->SetMarked(3, false);
    open(window, other);
    QTRY_COMPARE_WITH_TIMEOUT(window.KXVFileViewer->MarkedLines(), QList<qint64>{5}, 5000);
    open(window, FPath);
    QTRY_COMPARE_WITH_TIMEOUT(window.KXVFileViewer->MarkedLines(), QList<qint64>{9}, 5000);
}

// With a filter the view shows fewer lines than the file has: marks, the
// jump to a mark or a time and the copy of marked lines still speak of file
// lines, and a marked line the filter hides is passed over.
void TViewerTimeMarksTest::marksAndTimeUnderFilters()
{
    Open(Log());
    TLineFilterRule hideSecond;
    hideSecond.Text = QStringLiteral("second");
    hideSecond.Hide = true;
    // The spy is created before SetLineFilters, so a synchronous ShownLinesSettled is still
    // counted.
    QSignalSpy settled(FViewer.get(), &TTextFileViewer::ShownLinesSettled);
    FViewer->SetLineFilters({hideSecond});
    QVERIFY(settled.count() > 0 || settled.wait(5000));
    QCOMPARE(FViewer->ShownLineCount(), 11);

    // Caret positions and marks are given as file lines, not view rows.
    FViewer->SetCaretActualPos(5, 0); // "third", the view's fifth line
    FViewer->ToggleMarks();
    QCOMPARE(FViewer->MarkedLines(), QList<qint64>({5}));
    FViewer->SetMarked(3, true); // hidden
    FViewer->SetMarked(9, true);
    FViewer->SetCaretActualPos(2, 0);
    QCOMPARE(FViewer->GoToMark(true), 5);
    QCOMPARE(FViewer->CaretLine(), 5);
    QCOMPARE(FViewer->GoToMark(true), 9);
    QCOMPARE(FViewer->GoToMark(false), 5);
    QCOMPARE(FViewer->GoToMark(false), -1); // the hidden mark on line 3 is passed over
    QCOMPARE(FViewer->MarkedText(), QString::fromLatin1(Record(3, "third") + Record(4, "the error")));

    QCOMPARE(FViewer->GoToTime(At(10, 3, 0)), 4);
    QCOMPARE(FViewer->CaretLine(), 4);
}

// Creates the QApplication and runs every private slot, each _data row as its own case.
QTEST_MAIN(TViewerTimeMarksTest)
#include "TViewerTimeMarksTest.moc"
