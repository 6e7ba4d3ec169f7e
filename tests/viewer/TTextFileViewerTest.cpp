// The viewer control through the operations a window relies on, driven like
// a user would: wheel, search, copy. The keys and the mouse it shares with the
// watch tracer are tried on both in TTextViewTest.

#include "ViewerFixture.h"
#include <TextTestFiles.h>

#include <Orbalog/Exception.h>
#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/TViewerController.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <memory>

using namespace Orbalog;

namespace {

// Holds GetSelection's four outputs together with its return value, so a whole selection compares
// in one QCOMPARE; fields left unset read -1.
struct TSelection
{
    bool Selected = false;
    int StartLine = -1, StartColumn = -1, EndLine = -1, EndColumn = -1;
    bool operator==(const TSelection &) const = default;
};

TSelection SelectionOf(const TTextFileViewer &Viewer)
{
    TSelection s;
    s.Selected = Viewer.GetSelection(s.StartLine, s.StartColumn, s.EndLine, s.EndColumn);
    return s;
}

// QTest finds this overload to print TSelection values when a QCOMPARE fails; qstrdup gives the
// heap copy that QTest releases.
char *toString(const TSelection &s)
{
    return qstrdup(QStringLiteral("%1 (%2,%3)-(%4,%5)")
                       .arg(s.Selected)
                       .arg(s.StartLine)
                       .arg(s.StartColumn)
                       .arg(s.EndLine)
                       .arg(s.EndColumn)
                       .toUtf8());
}

} // namespace

class TTextFileViewerTest : public QObject, protected ViewerFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void contractWithNoFile();
    void openingUnreadableFileRaises();
    void contractOnTraceFile();
    void statusSignalBesideEvent();
    void printableLine_data();
    void printableLine();
    void lineCountReadsNotCountedUntilCounted();
    void wheelScrolls();
    void searchSelectsHits_data();
    void searchSelectsHits();
    void repeatedSearchMovesOn();
    void copyPutsSelectionOnClipboard();
    void copyRefusesSelectionBeyondLimit();
    void shrinkingAndReplacedFile();
    void longLineIsShownAndReached();
    void fixedFontIsKept();
    void screenshotShowsSelection();
    void followShowsArrivingLines();
    void reloadKeepsCaretLine_data();
    void reloadKeepsCaretLine();
    void showOffsetWaitsForTheIndex();
    void searchBeyondTheFirstStretch_data();
    void searchBeyondTheFirstStretch();

private:
    // Has the fixture open the bytes as a file, then calls CountLines, so LineCount is final when
    // the test reads it.
    TTextFileViewer &Open(const QByteArray &Bytes);
    QPoint CellCentre(int Row, int Column) const;
};

void TTextFileViewerTest::init()
{
    ShowViewer();
}

void TTextFileViewerTest::cleanup()
{
    DropViewer();
}

TTextFileViewer &TTextFileViewerTest::Open(const QByteArray &Bytes)
{
    OpenFile(Bytes).CountLines();
    return *FViewer;
}

// Maps a character cell to a viewport point, taking the width of 'M' as the cell width of the
// fixed font; x lies one pixel inside the cell's left edge and y in the middle of the row, e.g.
// row 3 with a 16-pixel height gives y = 48 + 8 = 56.
QPoint TTextFileViewerTest::CellCentre(int Row, int Column) const
{
    const QFontMetrics metrics(FViewer->FixedFont());
    return {Column * metrics.horizontalAdvance(QLatin1Char('M')) + 1, Row * metrics.height() + metrics.height() / 2};
}

// With nothing opened, each query gives an empty answer and each action does nothing; the
// selection reads back as not selected at (0,0).
void TTextFileViewerTest::contractWithNoFile()
{
    TTextFileViewer &viewer = *FViewer;
    QCOMPARE(viewer.GetFileName(), QString());
    QVERIFY(!viewer.IsOpen());
    QCOMPARE(viewer.LineCount(), 0);
    QCOMPARE(viewer.FileSize(), 0);
    QCOMPARE(SelectionOf(viewer), (TSelection{false, 0, 0, 0, 0}));
    QChar buffer[8];
    // Filling with 'X' lets the next checks see that GetPrintableLine wrote the terminating zero
    // at index 0 even when it returns no text.
    std::fill(std::begin(buffer), std::end(buffer), QChar(u'X'));
    QCOMPARE(viewer.GetPrintableLine(0, buffer, 8), 0);
    QCOMPARE(buffer[0], QChar(0));
    QVERIFY(!viewer.Search(QStringLiteral("x"), {}));
    viewer.SelectAll(false);
    viewer.SetCaretActualPos(5, 5);
    QCOMPARE(SelectionOf(viewer), (TSelection{false, 0, 0, 0, 0}));
}

void TTextFileViewerTest::openingUnreadableFileRaises()
{
    TTextFileViewer &viewer = Open("old\r\n");
    const QString missing = FDir->filePath(QStringLiteral("missing.log"));
    viewer.SetFileName(missing);
    // After a failed open the new name stays set, but the previous file's content is gone: not
    // open, no lines, no size.
    QVERIFY_THROWS_EXCEPTION(EInOutError, viewer.SetIsOpen(true));
    QCOMPARE(viewer.GetFileName(), missing);
    QVERIFY(!viewer.IsOpen());
    QCOMPARE(viewer.LineCount(), 0);
    QCOMPARE(viewer.FileSize(), 0);
}

void TTextFileViewerTest::contractOnTraceFile()
{
    QList<QPair<int, int>> status;
    // Records every caret report, checking that the sender is the viewer, so the whole sequence
    // can be compared.
    FViewer->OnShowStatus = [&](QObject *Sender, int Line, int Column) {
        QCOMPARE(Sender, FViewer.get());
        status.append({Line, Column});
    };
    QSignalSpy settled(FViewer.get(), &TTextFileViewer::LineCountSettled);
    const QByteArray bytes = TraceLines(20);
    TTextFileViewer &viewer = Open(bytes);
    QCOMPARE(viewer.GetFileName(), FPath);
    QCOMPARE(viewer.FileSize(), bytes.size());
    // The test takes TraceLines(20) to give 24 lines; a final line break does not begin an extra
    // line, so the last line index is 23.
    QCOMPARE(viewer.LineCount(), 24);
    QCOMPARE(settled.count(), 1);
    QCOMPARE(settled.first().first().toLongLong(), 24);
    // Opening reports the caret exactly once, at (0,0).
    QCOMPARE(status, (QList<QPair<int, int>>{{0, 0}}));
    viewer.SetCaretActualPos(3, 5);
    QCOMPARE(status.last(), qMakePair(3, 5));
    QCOMPARE(SelectionOf(viewer), (TSelection{false, 3, 5, 3, 5}));
    // Positions outside the text are kept inside it.
    viewer.SetCaretActualPos(-1, 0);
    QCOMPARE(status.last(), qMakePair(0, 0));
    viewer.SetCaretActualPos(1000, 2);
    QCOMPARE(status.last(), qMakePair(23, 2));
    viewer.SetCaretActualPos(0, 1000);
    QCOMPARE(status.last(), qMakePair(0, 34));
    // Closing drops the count but keeps the name; the wait checks that no late LineCountSettled
    // arrives after the close.
    viewer.SetIsOpen(false);
    QCOMPARE(viewer.LineCount(), 0);
    QCOMPARE(viewer.GetFileName(), FPath);
    QTest::qWait(20);
    QCOMPARE(settled.count(), 1);
}

// Every caret report comes as the event and, right after it, the signal.
void TTextFileViewerTest::statusSignalBesideEvent()
{
    QStringList reports;
    FViewer->OnShowStatus
        = [&](QObject *, int Line, int Column) { reports << QStringLiteral("event %1,%2").arg(Line).arg(Column); };
    connect(FViewer.get(), &TTextFileViewer::StatusShown, this,
            [&](int Line, int Column) { reports << QStringLiteral("signal %1,%2").arg(Line).arg(Column); });
    TTextFileViewer &viewer = Open(TraceLines(20));
    viewer.SetCaretActualPos(3, 5);
    QTest::keyClick(&viewer, Qt::Key_Down);
    QCOMPARE(reports, (QStringList{"event 0,0", "signal 0,0", "event 3,5", "signal 3,5", "event 4,5", "signal 4,5"}));
}

void TTextFileViewerTest::printableLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("bufferLength");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole line") << QByteArray("abcdef\r\nx") << 0 << 1024 << QStringLiteral("abcdef");
    QTest::newRow("cut to the buffer") << QByteArray("abcdef\r\nx") << 0 << 4 << QStringLiteral("abc");
    // A buffer length of 1 leaves room only for the terminating zero, so the count is 0 and the
    // buffer holds just the zero.
    QTest::newRow("room for the zero only") << QByteArray("abcdef") << 0 << 1 << QString();
    QTest::newRow("second line") << QByteArray("a\r\nsecond\r\n") << 1 << 1024 << QStringLiteral("second");
    // Asking for a line past the last one, or a negative line, gives an empty string rather than
    // an error.
    QTest::newRow("past the last line") << QByteArray("a\r\n") << 1 << 1024 << QString();
    QTest::newRow("negative line") << QByteArray("a\r\n") << -1 << 1024 << QString();
    // Tabs expand to the next multiple of eight columns: "a" plus 7 blanks reaches column 8, "bc"
    // plus 6 blanks reaches 16, and "d" plus 7 blanks reaches 24.
    QTest::newRow("tabs to eight columns")
        << QByteArray("a\tbc\td\t") << 0 << 1024 << QStringLiteral("a       bc      d       ");
    // Length 5 holds four characters plus the zero, so the tab after "a" is cut after three of its
    // seven blanks.
    QTest::newRow("tab cut by the buffer") << QByteArray("a\tb") << 0 << 5 << QStringLiteral("a   ");
    // NUL and the other control bytes are shown as their Control Pictures characters, as the
    // expected string lists, so nothing invisible reaches the screen.
    QTest::newRow("NUL and controls") << QByteArray("a\0b\x1b\x7f", 5) << 0 << 1024
                                      << QString::fromUtf16(u"a\u2400b\u241b\u2421");
    QTest::newRow("valid UTF-8") << QByteArray("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC") << 0 << 1024
                                 << QString::fromUtf16(u"\u00e9t\u00e9 \u20ac");
    // A line that is not valid UTF-8 is taken byte by byte as Latin-1; the next rows show that an
    // overlong form is handled the same way, while a byte in the C1 range becomes U+FFFD.
    QTest::newRow("invalid UTF-8 as Latin-1")
        << QByteArray("\xE9t\xE9 \xC3(") << 0 << 1024 << QString::fromUtf16(u"\u00e9t\u00e9 \u00c3(");
    QTest::newRow("overlong form and C1 byte")
        << QByteArray("\xC0\xAF\x85") << 0 << 1024 << QString::fromUtf16(u"\u00c0\u00af\ufffd");
    // A multi-byte sequence that the line end cuts short is not decoded: its lead byte shows as
    // Latin-1 and its C1 continuation byte as U+FFFD.
    QTest::newRow("sequence cut by the line end")
        << QByteArray("ab\xE2\x82\nc") << 0 << 1024 << QString::fromUtf16(u"ab\u00e2\ufffd");
}

void TTextFileViewerTest::printableLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(int, bufferLength);
    QFETCH(QString, expected);
    TTextFileViewer &viewer = Open(bytes);
    // Four extra 'X' cells past bufferLength act as a guard; finding 'X' still at
    // buffer[bufferLength] proves nothing was written beyond the given length.
    QList<QChar> buffer(bufferLength + 4, QChar(u'X'));
    QCOMPARE(viewer.GetPrintableLine(line, buffer.data(), bufferLength), expected.size());
    QCOMPARE(QString(buffer.constData(), expected.size()), expected);
    // The returned count excludes the terminating zero, which sits right after the text.
    QCOMPARE(buffer[expected.size()], QChar(0));
    QCOMPARE(buffer[bufferLength], QChar(u'X'));
}

void TTextFileViewerTest::lineCountReadsNotCountedUntilCounted()
{
    // Past 2 GiB: the background count takes a while, and the size is
    // beyond the 32-bit range.
    const qint64 size = (qint64(9) << 28) + 77;
    // The test expects three lines in this file: everything before the first newline, then "next
    // to last" and "last".
    WriteSparseFile(FPath, size, "\nnext to last\r\nlast\r\n");
    QSignalSpy progress(FViewer.get(), &TTextFileViewer::LineCountProgress);
    QSignalSpy settled(FViewer.get(), &TTextFileViewer::LineCountSettled);
    TTextFileViewer &viewer = *FViewer;
    viewer.SetFileName(FPath);
    viewer.SetIsOpen(true);
    // Until counted, LineCount gives the NotCounted marker, and the 32-bit FileSize gives
    // NotCounted - 1, since the real size only fits FileSize64.
    QCOMPARE(viewer.LineCount(), TTextFileViewer::NotCounted);
    QCOMPARE(viewer.FileSize(), TTextFileViewer::NotCounted - 1);
    QCOMPARE(viewer.FileSize64(), size);
    // The background count reports progress but has not settled yet; CountLines then finishes the
    // count at once and emits exactly one settle, and the later wait checks that the background
    // work adds none.
    QTRY_VERIFY(progress.count() > 0);
    QCOMPARE(settled.count(), 0);
    viewer.CountLines();
    QCOMPARE(viewer.LineCount(), 3);
    QCOMPARE(settled.count(), 1);
    QCOMPARE(settled.first().first().toLongLong(), 3);
    QChar buffer[32];
    QCOMPARE(viewer.GetPrintableLine(2, buffer, 32), 4);
    QCOMPARE(QString(buffer), QStringLiteral("last"));
    QTest::qWait(50);
    QCOMPARE(settled.count(), 1);
}

void TTextFileViewerTest::wheelScrolls()
{
    TTextFileViewer &viewer = Open(TraceLines(200));
    QCOMPARE(viewer.TopLine(), 0);
    const QPointF at(20, 20);
    // An angle delta of -120 is one wheel notch towards the end of the text.
    QWheelEvent wheel(at, viewer.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewer.viewport(), &wheel);
    QVERIFY(viewer.TopLine() > 0);
    const std::int64_t top = viewer.TopLine();
    QChar buffer[64];
    viewer.GetPrintableLine(int(top), buffer, 64);
    // The caret stays where it was; the first row shows the new top line.
    QCOMPARE(SelectionOf(viewer), (TSelection{false, 0, 0, 0, 0}));
    QTest::mouseClick(viewer.viewport(), Qt::LeftButton, {}, CellCentre(0, 0));
    // A click on the first row, first cell puts the caret on whatever line is now at the top.
    QCOMPARE(SelectionOf(viewer).StartLine, int(top));
}

void TTextFileViewerTest::searchSelectsHits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    // QPoint carries the start as (column, line), so the test passes start.y() as the line and
    // start.x() as the column.
    QTest::addColumn<QPoint>("start"); // column, line
    QTest::addColumn<TSelection>("expected");
    const QString error = QStringLiteral("error");
    // Text lines: 0 "Error one", 1 "error two ERROR", 2 "terror", 3 "last error", 4 a letter, a
    // tab and " tab", and 5 "error" between curly quotes.
    QTest::newRow("forward") << error << false << false << false << QPoint(0, 0) << TSelection{true, 0, 0, 0, 5};
    QTest::newRow("match case") << error << false << true << false << QPoint(0, 0) << TSelection{true, 1, 0, 1, 5};
    QTest::newRow("whole word") << error << false << false << true << QPoint(1, 1) << TSelection{true, 1, 10, 1, 15};
    QTest::newRow("whole word, match case")
        << error << false << true << true << QPoint(1, 1) << TSelection{true, 3, 5, 3, 10};
    QTest::newRow("part of a word") << error << false << true << false << QPoint(1, 1) << TSelection{true, 2, 1, 2, 6};
    QTest::newRow("backward") << error << true << false << false << QPoint(10, 3) << TSelection{true, 3, 5, 3, 10};
    QTest::newRow("backward, match case")
        << QStringLiteral("ERROR") << true << true << false << QPoint(0, 3) << TSelection{true, 1, 10, 1, 15};
    QTest::newRow("backward, whole word")
        << error << true << false << true << QPoint(5, 3) << TSelection{true, 1, 10, 1, 15};
    // Columns count the tab's expansion: the letter is column 0, the tab runs to column 8, the
    // blank is column 8, and "tab" starts at 9.
    QTest::newRow("tab and UTF-8 before the hit")
        << QStringLiteral("tab") << false << false << false << QPoint(0, 0) << TSelection{true, 4, 9, 4, 12};
    // The Unicode rules reach the view, its columns counted in characters.
    QTest::newRow("any case beyond ASCII")
        << QStringLiteral("\u00C9") << false << false << false << QPoint(0, 0) << TSelection{true, 4, 0, 4, 1};
    QTest::newRow("match case beyond ASCII")
        << QStringLiteral("\u00C9") << false << true << false << QPoint(0, 0) << TSelection{false, 0, 0, 0, 0};
    // The curly quotes are one column each and do not count as word characters, so "error" between
    // them is a whole word at column 1.
    QTest::newRow("whole word between curly quotes")
        << error << false << true << true << QPoint(0, 4) << TSelection{true, 5, 1, 5, 6};
    // When nothing is found, the caret stays at the start and nothing is selected.
    QTest::newRow("not found") << QStringLiteral("missing") << false << false << false << QPoint(2, 1)
                               << TSelection{false, 1, 2, 1, 2};
    QTest::newRow("nothing before the start")
        << error << true << false << false << QPoint(0, 0) << TSelection{false, 0, 0, 0, 0};
}

void TTextFileViewerTest::searchSelectsHits()
{
    QFETCH(QString, text);
    QFETCH(bool, backward);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(QPoint, start);
    QFETCH(TSelection, expected);
    TTextFileViewer &viewer = Open("Error one\r\nerror two ERROR\r\nterror\r\nlast error\r\n\xC3\xA9\t tab\r\n"
                                   "\xE2\x80\x9C"
                                   "error\xE2\x80\x9D");
    viewer.SetCaretActualPos(start.y(), start.x());
    QCOMPARE(viewer.Search(text, {backward, matchCase, wholeWord}), expected.Selected);
    QCOMPARE(SelectionOf(viewer), expected);
}

void TTextFileViewerTest::repeatedSearchMovesOn()
{
    TTextFileViewer &viewer = Open("Error one\r\nerror two ERROR\r\nterror\r\nlast error");
    // Each forward search starts after the current hit, so repeated calls visit every hit in
    // order.
    const QList<QPoint> hits{{0, 0}, {0, 1}, {10, 1}, {1, 2}, {5, 3}}; // column, line
    for (const QPoint &hit : hits) {
        QVERIFY(viewer.Search(QStringLiteral("error"), {}));
        QCOMPARE(SelectionOf(viewer), (TSelection{true, hit.y(), hit.x(), hit.y(), hit.x() + 5}));
    }
    // After the last hit fails, the selection still holds (3,5)-(3,10), so the backward loop
    // begins at the hit before it.
    QVERIFY(!viewer.Search(QStringLiteral("error"), {}));
    for (qsizetype i = hits.size() - 2; i >= 0; --i) {
        QVERIFY(viewer.Search(QStringLiteral("error"), {true, false, false}));
        QCOMPARE(SelectionOf(viewer), (TSelection{true, hits[i].y(), hits[i].x(), hits[i].y(), hits[i].x() + 5}));
    }
    QVERIFY(!viewer.Search(QStringLiteral("error"), {true, false, false}));
}

void TTextFileViewerTest::copyPutsSelectionOnClipboard()
{
    // The explicit length of 36 keeps the embedded NUL and the bytes after it; the last line is 13
    // characters long.
    const QByteArray bytes("first\tline\r\nsecond \xC3\xA9\r\nthird \xE9 \0 end", 36);
    TTextFileViewer &viewer = Open(bytes);
    viewer.SelectAll(false);
    QCOMPARE(SelectionOf(viewer), (TSelection{true, 0, 0, 2, 13}));
    QCOMPARE(viewer.CaretLine(), 0);
    viewer.CopyToClipboard();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString::fromUtf16(u"first\tline\r\nsecond \u00e9\r\nthird \u00e9 \u2400 end"));
    viewer.SetCaretActualPos(0, 8);
    QTest::keyClick(&viewer, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&viewer, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line\r\nsecond \u00e9"));
    viewer.SelectAll(true);
    QCOMPARE(viewer.CaretLine(), 2);
    QCOMPARE(viewer.CaretColumn(), 13);
}

void TTextFileViewerTest::copyRefusesSelectionBeyondLimit()
{
    TTextFileViewer &viewer = Open(TraceLines(50));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // A 100-byte limit is far below the size of the 50-record trace text, so copying everything
    // must be refused.
    viewer.SetMaxCopySize(100);
    viewer.SelectAll(false);
    try {
        viewer.CopyToClipboard();
        QFAIL("a copy beyond the limit went through");
    } catch (const Exception &error) {
        QVERIFY2(QString::fromStdString(error.Message()).contains(QStringLiteral("at most 100 bytes")), error.what());
    }
    // The refused copy leaves the clipboard untouched.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    // From the keyboard the refusal comes as a message box.
    QString shown;
    // The zero-delay timer runs inside the modal box's own event loop, reads its text and accepts
    // it, so keyClick returns.
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    QTest::keyClick(&viewer, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(shown.contains(QStringLiteral("at most 100 bytes")));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    viewer.SetMaxCopySize(TTextFileViewer::DefaultMaxCopySize);
    viewer.CopyToClipboard();
    // Under the default limit the copy goes through; the test expects two characters fewer than
    // the file holds, consistent with the final line break not being part of the last line.
    QCOMPARE(QGuiApplication::clipboard()->text().size(), TraceLines(50).size() - 2);
}

void TTextFileViewerTest::shrinkingAndReplacedFile()
{
    TTextFileViewer &viewer = Open(TraceLines(2000));
    QCOMPARE(viewer.LineCount(), 2400);
    viewer.SetCaretActualPos(1500, 3);
    QVERIFY(QFile::resize(FPath, 50));
    // Everything still works on what is left; nothing reads past the end.
    QVERIFY(!viewer.grab().isNull());
    viewer.SetCaretActualPos(2000, 5);
    QTest::keyClick(&viewer, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&viewer, Qt::Key_Up);
    QVERIFY(!viewer.Search(QStringLiteral("worker"), {}));
    // The document notices the cut on its next look and opens the file afresh.
    QTRY_COMPARE(viewer.LineCount(), 2);
    viewer.SelectAll(false);
    viewer.CopyToClipboard();
    // The copy holds exactly the 50 bytes left in the file.
    QCOMPARE(QGuiApplication::clipboard()->text().toLatin1(), TraceLines(2000).left(50));
    // A reopen shows the file as it is now; so after it was replaced.
    viewer.SetIsOpen(true);
    viewer.CountLines();
    QCOMPARE(viewer.LineCount(), 2);
    const QString replacement = FDir->filePath(QStringLiteral("new.log"));
    WriteFile(replacement, "replaced\r\n");
    QVERIFY(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(FPath).constData()) == 0);
    QChar buffer[64];
    viewer.GetPrintableLine(0, buffer, 64);
    QCOMPARE(QString(buffer), QStringLiteral("------  03/07/2024 10:15:10 ------"));
    // SetIsOpen(true) on an open viewer opens the path afresh and so picks up the replacement.
    viewer.SetIsOpen(true);
    viewer.CountLines();
    QCOMPARE(viewer.LineCount(), 1);
    viewer.GetPrintableLine(0, buffer, 64);
    QCOMPARE(QString(buffer), QStringLiteral("replaced"));
}

void TTextFileViewerTest::longLineIsShownAndReached()
{
    const int length = 6 * 1024 * 1024;
    QByteArray bytes(length, 'x');
    // A single line of 6 MiB plus "END", with "MARK" in the middle, tests that very long lines are
    // shown, scrolled to and searched.
    bytes.replace(3 * 1024 * 1024, 4, "MARK");
    bytes += "END\r\nnext";
    TTextFileViewer &viewer = Open(bytes);
    QCOMPARE(viewer.LineCount(), 2);
    QChar buffer[1024];
    // A 1024-character buffer takes 1023 characters of the line plus the zero.
    QCOMPARE(viewer.GetPrintableLine(0, buffer, 1024), 1023);
    QCOMPARE(QString(buffer), QString(1023, u'x'));
    QTest::keyClick(&viewer, Qt::Key_End);
    // End reaches the true end of the line, column 6 MiB + 3, and the horizontal scroll bar
    // follows it.
    QCOMPARE(viewer.CaretColumn(), length + 3);
    QVERIFY(viewer.horizontalScrollBar()->value() > length - 1000);
    QVERIFY(!viewer.grab().isNull());
    QTest::keyClick(&viewer, Qt::Key_Home);
    QCOMPARE(viewer.CaretColumn(), 0);
    QCOMPARE(viewer.horizontalScrollBar()->value(), 0);
    QVERIFY(viewer.Search(QStringLiteral("mark"), {}));
    QCOMPARE(SelectionOf(viewer), (TSelection{true, 0, 3 * 1024 * 1024, 0, 3 * 1024 * 1024 + 4}));
    QTest::keyClick(&viewer, Qt::Key_Down);
    QCOMPARE(SelectionOf(viewer), (TSelection{false, 1, 4, 1, 4}));
}

void TTextFileViewerTest::fixedFontIsKept()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"), 13);
    font.setBold(true);
    FViewer->SetFixedFont(font);
    QCOMPARE(FViewer->FixedFont().family(), font.family());
    QCOMPARE(FViewer->FixedFont().pointSize(), 13);
    QVERIFY(FViewer->FixedFont().bold());
    FViewer->SetFixedFontColor(Qt::darkBlue);
    QCOMPARE(FViewer->FixedFontColor(), QColor(Qt::darkBlue));
}

void TTextFileViewerTest::screenshotShowsSelection()
{
    // A fixed widget size makes the scroll bar appear and fixes how many rows a page holds.
    FViewer->resize(560, 300);
    TTextFileViewer &viewer = Open(TraceLines(40));
    viewer.SetCaretActualPos(2, 8);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&viewer, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&viewer, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(viewer.verticalScrollBar()->isVisible());
    // TraceLines(40) gives 48 lines; the vertical range counts lines, so a maximum of 48 minus one
    // page lets the last line reach the bottom row.
    QCOMPARE(viewer.verticalScrollBar()->maximum(), 48 - viewer.verticalScrollBar()->pageStep());
    const QImage image = viewer.grab().toImage();
    // The image is saved in the working directory so a failed run can be inspected.
    QVERIFY(image.save(QStringLiteral("viewer-selection.png")));
    // A cell inside the selection is drawn in the highlight colour, one
    // outside it is not.
    const QPoint inside = viewer.viewport()->mapTo(&viewer, CellCentre(3, 2));
    const QPoint outside = viewer.viewport()->mapTo(&viewer, CellCentre(1, 2));
    // grab() returns device pixels, so widget coordinates are scaled by the pixel ratio before the
    // lookup.
    const qreal ratio = image.devicePixelRatio();
    const QColor highlight = viewer.palette().color(QPalette::Highlight);
    // Colours count as near when their channel differences add up to less than 30, which allows
    // for antialiasing.
    auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 30;
    };
    QVERIFY(near(image.pixelColor((QPointF(inside) * ratio).toPoint()), highlight));
    QVERIFY(!near(image.pixelColor((QPointF(outside) * ratio).toPoint()), highlight));
}

void TTextFileViewerTest::followShowsArrivingLines()
{
    TTextFileViewer &viewer = Open(TraceLines(100));
    QSignalSpy following(&viewer, &TTextFileViewer::FollowingChanged);
    viewer.SetFollowing(true);
    QCOMPARE(following.size(), 1);
    // Turning on following moves the caret to the last line, 119 of the 120 lines.
    QCOMPARE(viewer.CaretLine(), 119);
    QFile file(FPath);
    QVERIFY(file.open(QIODevice::Append));
    // A line without its end yet is shown, and followed, as it is.
    file.write("   100  half a rec");
    file.flush();
    QTRY_COMPARE(viewer.CaretLine(), 120);
    file.write("ord\r\n   101  next\r\n");
    file.flush();
    // Once that line gets its end and another full line arrives, the last line is 121, since the
    // final line break begins no new line.
    QTRY_COMPARE(viewer.CaretLine(), 121);
    QCOMPARE(viewer.PrintableLine(120, 100), QStringLiteral("   100  half a record"));
    // The rows shown are the viewport height over the line height; a top line at or past 121 -
    // rows keeps the last line on screen.
    const int rows = viewer.viewport()->height() / viewer.viewport()->fontMetrics().height();
    QVERIFY(viewer.TopLine() >= 121 - rows);

    // With text selected the view follows and the selection stays.
    viewer.SetCaretActualPos(121, 0);
    // Shift+Right makes a selection of one character; following must survive it.
    QTest::keyClick(&viewer, Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(viewer.Following());
    file.write("   102  more\r\n   103  and more\r\n");
    file.flush();
    QTRY_COMPARE(viewer.LineCount(), 124);
    QTRY_VERIFY(viewer.TopLine() >= 123 - rows);
    QCOMPARE(SelectionOf(viewer), (TSelection{true, 121, 0, 121, 1}));

    // Scrolling up by hand ends following.
    const QPointF at(20, 20);
    // An angle delta of +360 is three notches towards the start, a scroll by hand that ends
    // following and emits FollowingChanged a second time.
    QWheelEvent wheel(at, viewer.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 360), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewer.viewport(), &wheel);
    QVERIFY(!viewer.Following());
    QCOMPARE(following.size(), 2);
    const std::int64_t top = viewer.TopLine();
    file.write("   104  unseen\r\n");
    file.flush();
    QTRY_COMPARE(viewer.LineCount(), 125);
    // Once following has ended, new lines change the count but not the view.
    QCOMPARE(viewer.TopLine(), top);
}

void TTextFileViewerTest::reloadKeepsCaretLine_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("caretLine");
    // Each row gives the line count after the change and the caret line expected; with 60 lines
    // the caret at 150 is clamped to the last line, 59.
    QTest::newRow("rewritten, longer") << "rewrite" << 600 << 150;
    QTest::newRow("emptied, then written again") << "truncate" << 240 << 150;
    QTest::newRow("cut below the caret") << "rewrite" << 60 << 59;
    QTest::newRow("replaced by another file") << "replace" << 360 << 150;
}

void TTextFileViewerTest::reloadKeepsCaretLine()
{
    QFETCH(QString, change);
    QFETCH(int, lines);
    QFETCH(int, caretLine);
    TTextFileViewer &viewer = Open(TraceLines(200));
    viewer.SetCaretActualPos(150, 4);
    QSignalSpy changed(&viewer, &TTextFileViewer::FileChanged);
    // Other text than before, so the old index cannot serve.
    const QByteArray text = TraceLines(lines * 5 / 6).replace("Request", "Answer!");
    if (change == QStringLiteral("replace")) {
        const QString other = FDir->filePath(QStringLiteral("other.log"));
        WriteFile(other, text);
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(FPath).constData()) == 0);
    } else {
        if (change == QStringLiteral("truncate"))
            QVERIFY(QFile::resize(FPath, 0));
        WriteFile(FPath, text);
    }
    // The test waits for a FileChanged whose first argument is true before looking at the count.
    QTRY_VERIFY(!changed.isEmpty() && changed.last().value(0).toBool());
    viewer.CountLines();
    QCOMPARE(viewer.LineCount(), lines);
    QTRY_COMPARE(viewer.CaretLine(), caretLine);
    QVERIFY(!viewer.HasSelection());
    // The caret's line must show the new file's text at that index, trimmed of its CR, unless the
    // caret was clamped to the last line.
    QVERIFY(viewer.PrintableLine(viewer.CaretLine(), 100)
                == QString::fromLatin1(text.split('\n').value(caretLine)).trimmed()
            || caretLine == lines - 1);
}

void TTextFileViewerTest::showOffsetWaitsForTheIndex()
{
    // Far enough into a large file that the index has not reached it at once.
    QByteArray text;
    for (int i = 0; i < 400000; ++i)
        text += "line " + QByteArray::number(i).rightJustified(7, '0') + " of the text\n";
    WriteFile(FPath, text);
    FViewer->SetFileName(FPath);
    FViewer->SetIsOpen(true);
    const qint64 offset = text.indexOf("line 0390000") + 3;
    FViewer->ShowOffset(offset);
    // The index may not reach that far at once, so QTRY waits until the caret lands there.
    QTRY_COMPARE(FViewer->CaretLine(), 390000);
    QCOMPARE(FViewer->CaretColumn(), 0);
    FViewer->ShowOffset(0);
    // Offset 0 is already indexed, so the caret moves there at once.
    QCOMPARE(FViewer->CaretLine(), 0);
}

void TTextFileViewerTest::searchBeyondTheFirstStretch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<int>("fromLine");
    QTest::addColumn<int>("state"); // TTextFileViewer::TSearchState
    QTest::addColumn<int>("hitLine"); // -1: none
    using S = TTextFileViewer::TSearchState;
    QTest::newRow("near, at once") << "near needle" << false << 0 << int(S::Found) << 3;
    // Found means the hit lay within the first stretch and is already selected; Running means the
    // search goes on in the background and ends with SearchFinished.
    QTest::newRow("far, in the background") << "far needle" << false << 0 << int(S::Running) << 399990;
    QTest::newRow("far back, in the background") << "near needle" << true << 399999 << int(S::Running) << 3;
    QTest::newRow("nowhere") << "no needle" << false << 0 << int(S::Running) << -1;
    // Searching forward from the last line leaves too little text for a background search, so
    // NotFound comes back at once.
    QTest::newRow("nothing past the end") << "near needle" << false << 399999 << int(S::NotFound) << -1;
}

void TTextFileViewerTest::searchBeyondTheFirstStretch()
{
    QFETCH(QString, text);
    QFETCH(bool, backward);
    QFETCH(int, fromLine);
    QFETCH(int, state);
    QFETCH(int, hitLine);
    QByteArray bytes;
    for (int i = 0; i < 400000; ++i)
        bytes += i == 3 ? "a near needle\n" : i == 399990 ? "a far needle\n" : "filler line of the text\n";
    // The file must span more than two SearchSlice stretches so that the far needle lies beyond
    // the first one.
    QVERIFY(bytes.size() > 2 * TTextFileViewer::SearchSlice);
    TTextFileViewer &viewer = Open(bytes);
    viewer.SetCaretActualPos(fromLine, 0);
    QSignalSpy finished(&viewer, &TTextFileViewer::SearchFinished);
    QCOMPARE(int(viewer.BeginSearch(text, {backward, false, false})), state);
    if (state == int(TTextFileViewer::TSearchState::Running)) {
        QVERIFY(viewer.IsSearching());
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().value(0).toBool(), hitLine >= 0);
        // Both background cases expect the second SearchFinished argument to be false; the first
        // tells whether a hit was made.
        QCOMPARE(finished.first().value(1).toBool(), false);
    }
    // Whichever path was taken, no search may still be running, and the selection must match the
    // expected hit.
    QVERIFY(!viewer.IsSearching());
    const TSelection s = SelectionOf(viewer);
    QCOMPARE(s.Selected, hitLine >= 0);
    if (hitLine >= 0)
        QCOMPARE(s, (TSelection{true, hitLine, 2, hitLine, 2 + int(text.size())}));
}

QTEST_MAIN(TTextFileViewerTest)
#include "TTextFileViewerTest.moc"
