// The text view under both read-only views, the watch tracer's memo and the
// file viewer: the same bytes read and copy the same in both, every glyph and
// the selection are painted in the cells hit-testing uses, whatever font the
// family falls back to, and the keys and the mouse work alike in both.

#include "BothViews.h"

#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/TTraceMemo.h>
#include <Orbalog/private/TTextDocument.h>
#include <Orbalog/private/TTextSearch.h>
#include <Orbalog/private/TTextViewState.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Orbalog;

namespace {

// One key press to replay in a data row; the modifiers default to none, so {Qt::Key_Right} is a
// bare arrow key.
struct TKey
{
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers = {};
};
using TKeys = QList<TKey>;

// Anchor and caret, as (line, column) pairs.
struct TSelection
{
    // A collapsed selection has its anchor equal to its caret, so three plain Right presses from
    // the start read as {0, 3, 0, 3}; the -1 defaults only mark fields not yet filled in.
    qint64 AnchorLine = -1, AnchorColumn = -1, CaretLine = -1, CaretColumn = -1;
    // The defaulted comparison checks all four fields, so QCOMPARE fails if any anchor or caret
    // coordinate differs.
    bool operator==(const TSelection &) const = default;
};

// QCOMPARE prints a failing TSelection through this overload as
// (anchorLine,anchorColumn)-(caretLine,caretColumn); Qt Test deletes the returned string with
// delete[], which is why it comes from qstrdup.
char *toString(const TSelection &s)
{
    return qstrdup(QStringLiteral("(%1,%2)-(%3,%4)")
                       .arg(s.AnchorLine)
                       .arg(s.AnchorColumn)
                       .arg(s.CaretLine)
                       .arg(s.CaretColumn)
                       .toUtf8());
}

// Reaches the state every text view keeps for the views deriving from it.
struct TStateOf : TTextView
{
    // The pointer-to-member is formed inside a class deriving from TTextView, where a member open
    // to deriving classes may be named; applied with .* to any TTextView, memo or viewer alike, it
    // yields that view's own state.
    static TTextViewState &Of(TTextView &View) { return *(View.*(&TStateOf::FState)); }
};

// Reads anchor and caret from the shared state rather than from either widget's own API, so both
// kinds are checked against the same fields.
TSelection SelectionOf(TTextView &View)
{
    const TTextViewState &state = TStateOf::Of(View);
    return {state.Anchor().Line, state.Anchor().Column, state.Caret().Line, state.Caret().Column};
}

// Sum of the absolute red, green and blue differences, alpha ignored: 0 for equal colours, 765
// between black and white.
int Distance(QRgb A, QRgb B)
{
    return qAbs(qRed(A) - qRed(B)) + qAbs(qGreen(A) - qGreen(B)) + qAbs(qBlue(A) - qBlue(B));
}

} // namespace

// Lets QTest::addColumn<TKeys> and QFETCH carry whole key sequences in data rows.
Q_DECLARE_METATYPE(TKeys)

class TTextViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // init and cleanup run around every test function and every data row, so each row starts from
    // freshly made views.
    void init();
    void cleanup();
    void sameBytesReadTheSame_data();
    void sameBytesReadTheSame();
    void glyphsAndSelectionKeepToTheCells_data();
    void glyphsAndSelectionKeepToTheCells();
    void keysMoveCaret_data();
    void keysMoveCaret();
    void mouseClickDragAndDoubleClickSelect_data();
    void mouseClickDragAndDoubleClickSelect();
    void doubleClickWordIsTheSearchWord_data();
    void doubleClickWordIsTheSearchWord();
    void screenshotsOfMixedBytes();

private:
    // A shown view of that kind over Lines, in Font when one is given.
    TTextView &Make(TKind Kind, const QList<QByteArray> &Lines, QSize Size, const QFont *Font = nullptr);
    // The font a view really paints with: the memo's widget font, the viewer's FixedFont.
    QFont ViewFont(TKind Kind) const;
    // Used where a test needs a point a given fraction into a grid cell, so a click lands before
    // or after a known column.
    QPoint CellPoint(TTextView &View, int Row, int Column, int Quarter = 1);
    void CopyAll(TKind Kind);

    // Owns the memo and the viewer; Make builds them, cleanup tears them down.
    TBothViews FViews;
};

void TTextViewTest::init()
{
    FViews.SetUp();
}

void TTextViewTest::cleanup()
{
    FViews.TearDown();
}

TTextView &TTextViewTest::Make(TKind Kind, const QList<QByteArray> &Lines, QSize Size, const QFont *Font)
{
    // The view comes back as a TTextView so a test body runs unchanged over either kind.
    return FViews.Make(Kind, Lines, Size, Font);
}

QFont TTextViewTest::ViewFont(TKind Kind) const
{
    return Kind == TKind::Memo ? FViews.Memo->font() : FViews.Viewer->FixedFont();
}

// A point in the cell of Row and Column: Quarter 1 in its left part, 3 in
// its right part.
QPoint TTextViewTest::CellPoint(TTextView &View, int Row, int Column, int Quarter)
{
    const TCellGrid &grid = TStateOf::Of(View).Grid;
    // With CellWidth 8, Row 1, Column 2 and Quarter 3 the point is Margin + 16 + 6 across and 1.5
    // lines down: past the cell's middle, so hit-testing puts the caret after column 2; Quarter 1
    // gives Margin + 18, before it.
    return {TTextViewState::Margin + Column * grid.CellWidth() + Quarter * grid.CellWidth() / 4,
            Row * grid.LineHeight() + grid.LineHeight() / 2};
}

void TTextViewTest::CopyAll(TKind Kind)
{
    // Clearing first means a copy that puts nothing on the clipboard reads back empty instead of
    // passing on the previous row's text.
    QGuiApplication::clipboard()->clear();
    if (Kind == TKind::Memo) {
        FViews.Memo->SelectAll();
        FViews.Memo->CopyToClipboard();
    } else {
        FViews.Viewer->SelectAll(true);
        FViews.Viewer->CopyToClipboard();
    }
}

void TTextViewTest::sameBytesReadTheSame_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("copied");
    // Two-byte UTF-8 gives é, the lone byte 0xFF reads as the Latin-1 ÿ and the C1 byte 0x85 shows
    // as U+FFFD; shown and copied text agree.
    const QString mixed = QString::fromUtf16(u"caf\u00e9 \u00ff \ufffd");
    QTest::newRow("UTF-8, Latin-1 and C1") << QByteArray("caf\xC3\xA9 \xFF \x85") << mixed << mixed;
    // Tab stops every 8 columns: "a" then blanks to column 8, "bc" at 8 and 9, blanks to 16, "d";
    // the copy keeps the real tabs.
    QTest::newRow("tab") << QByteArray("a\tbc\td") << QStringLiteral("a       bc      d") << QStringLiteral("a\tbc\td");
    // The explicit length 7 keeps the embedded NUL and the z after it in the array. Control bytes
    // show as their Control Pictures symbols and copy as themselves, except NUL, which copies as
    // its picture U+2400.
    QTest::newRow("control bytes") << QByteArray("x\x01y\x1b\x7f\0z", 7)
                                   << QString::fromUtf16(u"x\u2401y\u241b\u2421\u2400z")
                                   << QString::fromUtf16(u"x\u0001y\u001b\u007f\u2400z");
    const QString smile = QString::fromUtf16(u"\U0001F600!");
    // One four-byte sequence decodes to one code point, two UTF-16 units, the same in view and
    // copy.
    QTest::newRow("4-byte UTF-8") << QByteArray("\xF0\x9F\x98\x80!") << smile << smile;
    // Each byte of a sequence that is cut, overlong or a surrogate is a
    // Latin-1 character of its own (C1 ones as U+FFFD).
    const QString invalid = QString::fromUtf16(u"\u00e2\ufffd(\u00c0\u00af\u00ed\u00a0\ufffd");
    // E2 82 cut short by "(" gives â and, for the C1 byte 82, U+FFFD; the overlong C0 AF gives À
    // and ¯; the surrogate ED A0 80 gives í, U+00A0 and U+FFFD.
    QTest::newRow("cut, overlong and surrogate sequences")
        << QByteArray("\xE2\x82(\xC0\xAF\xED\xA0\x80") << invalid << invalid;
}

void TTextViewTest::sameBytesReadTheSame()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(QString, copied);
    TTextView &memo = Make(TKind::Memo, {bytes}, {420, 120});
    TTextView &viewer = Make(TKind::Viewer, {bytes}, {420, 120});
    QCOMPARE(FViews.Memo->Lines().Line(0), shown);
    // The memo keeps the decoded line in its lines list; the viewer decodes the bytes on request,
    // and both must agree.
    QCOMPARE(FViews.Viewer->PrintableLine(0, 1024), shown);
    CopyAll(TKind::Memo);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    CopyAll(TKind::Viewer);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);

    // Painted in the same font, the line looks the same to the pixel.
    const QFont font = ViewFont(TKind::Viewer);
    // With the memo switched to the viewer's font, any pixel difference left comes from painting
    // rather than from the font.
    FViews.Memo->setFont(font);
    for (TTextView *view : {&memo, &viewer}) {
        TStateOf::Of(*view).MoveCaret({0, 0}, false);
        // Only one widget can hold focus; clearing it on both keeps focus from being a difference
        // between the two grabs.
        view->clearFocus();
    }
    // The first text row only, one line high by the viewer's grid, 400 pixels of the 420-wide
    // views.
    const QRect row(0, 0, 400, TStateOf::Of(viewer).Grid.LineHeight());
    const QImage memoRow = memo.viewport()->grab(row).toImage();
    const QImage viewerRow = viewer.viewport()->grab(row).toImage();
    QCOMPARE(memoRow, viewerRow);
}

void TTextViewTest::glyphsAndSelectionKeepToTheCells_data()
{
    QTest::addColumn<TKind>("kind");
    QTest::addColumn<QString>("family"); // empty: the view's own font
    // The font database has to substitute another family for this name, whose glyph widths need
    // not match the grid.
    const QString missing = QStringLiteral("Orbalog No Such Family");
    QTest::newRow("memo, its own font") << TKind::Memo << QString();
    QTest::newRow("memo, a family that falls back") << TKind::Memo << missing;
    QTest::newRow("viewer, its own font") << TKind::Viewer << QString();
    QTest::newRow("viewer, a family that falls back") << TKind::Viewer << missing;
}

void TTextViewTest::glyphsAndSelectionKeepToTheCells()
{
    QFETCH(TKind, kind);
    QFETCH(QString, family);
    // A long plain ASCII run, then accented letters: blanks between the
    // glyphs show where each one went; "café" shows whether it has a gap.
    QByteArray line;
    // 24 × "| " fills columns 0–47 with ASCII, 8 × "é ÿ " fills 48–79, and "café" takes 80–83, so
    // text.size() is 84.
    for (int i = 0; i < 24; ++i)
        line += "| ";
    for (int i = 0; i < 8; ++i)
        line += "\xC3\xA9 \xC3\xBF ";
    line += "caf\xC3\xA9";
    const QString text = QString::fromUtf8(line);
    const QFont requested(family, 9);
    TTextView &view = Make(kind, {line}, {1100, 120}, family.isEmpty() ? nullptr : &requested);
    const QFont font = ViewFont(kind);
    // The cell width is taken as the advance of M; the checks below hold only if every glyph is
    // placed on that grid, whatever the fallback font.
    const int width = QFontMetrics(font).horizontalAdvance(QLatin1Char('M'));
    // The smaller of height and line spacing keeps the scanned rows inside the first text line.
    const int height = std::min(QFontMetrics(font).height(), QFontMetrics(font).lineSpacing());
    // At least 4 pixels, so the quarter points width/4 and 3·width/4 differ and a blank cell keeps
    // an interior to scan.
    QVERIFY(width >= 4);

    // Select columns [5, 61) with the keys, as a user would.
    const int from = 5, to = 61;
    QTest::keyClick(&view, Qt::Key_Home);
    for (int i = 0; i < from; ++i)
        QTest::keyClick(&view, Qt::Key_Right);
    for (int i = from; i < to; ++i)
        QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    view.clearFocus();
    // RGB32 makes every pixel opaque, so it can equal the palette's highlight rgb() exactly.
    const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb base = view.palette().color(QPalette::Base).rgb();
    const QRgb highlight = view.palette().color(QPalette::Highlight).rgb();
    // Ink: a pixel a good part of the way from its background to its text
    // colour (an antialiased stem may be spread over two pixels).
    const int plainInk = Distance(view.palette().color(QPalette::Text).rgb(), base) / 3;
    const int selectedInk = Distance(view.palette().color(QPalette::HighlightedText).rgb(), highlight) / 3;

    // The highlight covers exactly the cells of the selected columns.
    int firstLit = -1, lastLit = -1;
    QList<bool> lit(image.width());
    for (int x = 0; x < image.width(); ++x) {
        // A column counts as lit as soon as one pixel in the first line's height is exactly the
        // highlight colour.
        for (int y = 0; y < height && !lit[x]; ++y)
            lit[x] = image.pixel(x, y) == highlight;
        if (lit[x]) {
            firstLit = firstLit < 0 ? x : firstLit;
            lastLit = x;
        }
    }
    QVERIFY(firstLit >= 0);
    // The highlight starts at column 5, so its first pixel sits at margin + 5·width; the margin
    // derived from it must fall within one cell.
    const int margin = firstLit - from * width;
    QVERIFY2(margin >= 0 && margin < width, qPrintable(QString::number(margin)));
    // For width 7 and margin 4 the highlight must end at pixel 4 + 61·7 = 431, the right edge of
    // column 60, neither short nor over.
    QCOMPARE(lastLit + 1, margin + to * width);

    // Each glyph is drawn in its cell and the blanks between stay blank.
    auto strongInk = [&](int Left, int Right) {
        int ink = 0;
        for (int x = std::max(Left, 0); x < std::min(Right, image.width()); ++x)
            for (int y = 0; y < height; ++y)
                ink += Distance(image.pixel(x, y), lit[x] ? highlight : base) > (lit[x] ? selectedInk : plainInk);
        return ink;
    };
    for (int column = 0; column < text.size(); ++column) {
        const int left = margin + column * width;
        // A blank cell is scanned one pixel in from each side, so antialiasing that spills from a
        // neighbouring glyph is not counted.
        if (text[column] == QLatin1Char(' '))
            QVERIFY2(strongInk(left + 1, left + width - 1) == 0,
                     qPrintable(QStringLiteral("ink in blank column %1").arg(column)));
        else
            QVERIFY2(strongInk(left, left + width) > 0, qPrintable(QStringLiteral("no ink in column %1").arg(column)));
    }

    // Hit-testing uses the same cells: a click in the left part of a cell
    // puts the caret before it, in its right part after it.
    for (const int column : {0, 7, 30, 47, 48, 66, int(text.size()) - 1}) {
        const int y = height / 2;
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(margin + column * width + width / 4, y));
        QCOMPARE(SelectionOf(view).CaretColumn, column);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(margin + column * width + 3 * width / 4, y));
        QCOMPARE(SelectionOf(view).CaretColumn, column + 1);
    }
}

void TTextViewTest::keysMoveCaret_data()
{
    QTest::addColumn<TKind>("kind");
    // x holds the column and y the line; keysMoveCaret swaps them into (line, column).
    QTest::addColumn<QPoint>("start"); // column, line
    QTest::addColumn<TKeys>("keys");
    QTest::addColumn<TSelection>("expected");
    const auto ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    const auto none = Qt::KeyboardModifiers();
    for (const TKind kind : {TKind::Memo, TKind::Viewer}) {
        const char *name = kind == TKind::Memo ? "memo: " : "viewer: ";
        auto row = [&](const char *Case) -> QTestData & {
            return QTest::newRow((name + QByteArray(Case)).constData()) << kind;
        };
        row("right") << QPoint(0, 0) << TKeys{{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Right}}
                     << TSelection{0, 3, 0, 3};
        row("right over a tab") << QPoint(10, 0) << TKeys{{Qt::Key_Right}} << TSelection{0, 16, 0, 16};
        row("left over a tab") << QPoint(16, 0) << TKeys{{Qt::Key_Left}} << TSelection{0, 10, 0, 10};
        row("right over a 4-byte character") << QPoint(11, 1) << TKeys{{Qt::Key_Right}} << TSelection{1, 13, 1, 13};
        row("left over a 4-byte character") << QPoint(13, 1) << TKeys{{Qt::Key_Left}} << TSelection{1, 11, 1, 11};
        row("end") << QPoint(0, 0) << TKeys{{Qt::Key_End}} << TSelection{0, 21, 0, 21};
        row("right at line end") << QPoint(21, 0) << TKeys{{Qt::Key_Right}} << TSelection{1, 0, 1, 0};
        row("left at line start") << QPoint(0, 1) << TKeys{{Qt::Key_Left}} << TSelection{0, 21, 0, 21};
        row("home") << QPoint(7, 1) << TKeys{{Qt::Key_Home}} << TSelection{1, 0, 1, 0};
        row("up into a tab snaps to it") << QPoint(13, 1) << TKeys{{Qt::Key_Up}} << TSelection{0, 10, 0, 10};
        row("down keeps the column") << QPoint(4, 0) << TKeys{{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down}}
                                     << TSelection{3, 4, 3, 4};
        row("down through an empty line")
            << QPoint(9, 1) << TKeys{{Qt::Key_Down}, {Qt::Key_Down}} << TSelection{3, 4, 3, 4};
        row("ctrl end") << QPoint(3, 1) << TKeys{{Qt::Key_End, ctrl}} << TSelection{3, 4, 3, 4};
        row("ctrl home") << QPoint(3, 1) << TKeys{{Qt::Key_Home, ctrl}} << TSelection{0, 0, 0, 0};
        row("word right") << QPoint(0, 0) << TKeys{{Qt::Key_Right, ctrl}, {Qt::Key_Right, ctrl}}
                          << TSelection{0, 16, 0, 16};
        // A start inside the tab is snapped to one of its edges first; either way one word left
        // reaches "beta" at 6.
        row("word left") << QPoint(14, 0) << TKeys{{Qt::Key_Left, ctrl}} << TSelection{0, 6, 0, 6};
        // All four lines fit in the view, so one page down reaches the last line, keeping column
        // 2.
        row("page down to the end") << QPoint(2, 0) << TKeys{{Qt::Key_PageDown}} << TSelection{3, 2, 3, 2};
        row("shift right selects") << QPoint(0, 0)
                                   << TKeys{{Qt::Key_Right, shift}, {Qt::Key_Right, shift}, {Qt::Key_Right, shift}}
                                   << TSelection{0, 0, 0, 3};
        // The anchor stays at (0, 2) while Down and then End move the caret to (1, 13).
        row("shift down selects lines") << QPoint(2, 0) << TKeys{{Qt::Key_Down, shift}, {Qt::Key_End, shift}}
                                        << TSelection{0, 2, 1, 13};
        row("shift left selects backward")
            << QPoint(3, 1) << TKeys{{Qt::Key_Left, shift}, {Qt::Key_Up, shift}} << TSelection{1, 3, 0, 2};
        // Left from a selection 0–21 moves the caret from 21 to 20 and collapses the selection
        // there, not at its start.
        row("a plain move ends the selection")
            << QPoint(0, 0) << TKeys{{Qt::Key_End, shift}, {Qt::Key_Left, none}} << TSelection{0, 20, 0, 20};
        // The anchor stays where the caret began, (1, 0); the caret goes to the end of the text,
        // (3, 4).
        row("ctrl shift end") << QPoint(0, 1) << TKeys{{Qt::Key_End, ctrl | shift}} << TSelection{1, 0, 3, 4};
        row("ctrl A selects all") << QPoint(0, 1) << TKeys{{Qt::Key_A, ctrl}} << TSelection{0, 0, 3, 4};
    }
}

void TTextViewTest::keysMoveCaret()
{
    QFETCH(TKind, kind);
    QFETCH(QPoint, start);
    QFETCH(TKeys, keys);
    QFETCH(TSelection, expected);
    TTextView &view = Make(kind, {"alpha beta\tgamma", "second line\xF0\x9F\x98\x80", "", "last"}, {420, 240});
    TTextViewState &state = TStateOf::Of(view);
    // Snap turns the row's start into a valid position first, e.g. inside a tab or the emoji;
    // false moves the caret without extending a selection.
    state.MoveCaret(state.Snap({start.y(), start.x()}), false);
    for (const TKey &key : keys)
        QTest::keyClick(&view, key.Key, key.Modifiers);
    QCOMPARE(SelectionOf(view), expected);
}

void TTextViewTest::mouseClickDragAndDoubleClickSelect_data()
{
    QTest::addColumn<TKind>("kind");
    QTest::newRow("memo") << TKind::Memo;
    QTest::newRow("viewer") << TKind::Viewer;
}

void TTextViewTest::mouseClickDragAndDoubleClickSelect()
{
    QFETCH(TKind, kind);
    TTextView &view = Make(kind, {"alpha beta gamma", "second line"}, {420, 240});
    QWidget *area = view.viewport();
    QTest::mouseClick(area, Qt::LeftButton, {}, CellPoint(view, 1, 2));
    QCOMPARE(SelectionOf(view), (TSelection{1, 2, 1, 2}));
    // Shift keeps the anchor at (1, 2); a click in the right part of column 6 puts the caret at 7.
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, CellPoint(view, 0, 6, 3));
    QCOMPARE(SelectionOf(view), (TSelection{1, 2, 0, 7}));
    QTest::mousePress(area, Qt::LeftButton, {}, CellPoint(view, 0, 1));
    // The move carries Qt::LeftButton among its held buttons, so the view treats it as a drag from
    // the press at (0, 1).
    QMouseEvent move(QEvent::MouseMove, CellPoint(view, 1, 4), area->mapToGlobal(CellPoint(view, 1, 4)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, {}, CellPoint(view, 1, 4));
    QCOMPARE(SelectionOf(view), (TSelection{0, 1, 1, 4}));
    // A double click selects the word under the pointer (or the one
    // character there when it is no word character).
    QTest::mouseDClick(area, Qt::LeftButton, {}, CellPoint(view, 0, 8, 3));
    QCOMPARE(SelectionOf(view), (TSelection{0, 6, 0, 10}));
    // Column 6 of "second line" is the blank between the words, so only that one character, 6–7,
    // is selected.
    QTest::mouseDClick(area, Qt::LeftButton, {}, CellPoint(view, 1, 6, 3));
    QCOMPARE(SelectionOf(view), (TSelection{1, 6, 1, 7}));
    // A click far below the text lands on its last line.
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(3, area->height() - 2));
    QCOMPARE(SelectionOf(view), (TSelection{1, 0, 1, 0}));
}

void TTextViewTest::doubleClickWordIsTheSearchWord_data()
{
    QTest::addColumn<TKind>("kind");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("word");
    const struct
    {
        const char *Name;
        QByteArray Line;
        int Column;
        QString Word;
    } cases[] = {
        {"letters, digits, underscore", "see abc_12x3 here", 6, QStringLiteral("abc_12x3")},
        {"accented letters", "un caf\xC3\xA9 cr\xC3\xA8me", 4, QStringLiteral("café")},
        {"combining mark after the word", "cafe\xCC\x81 ok", 1, QStringLiteral("cafe\u0301")},
        {"curly quotes", "say \xE2\x80\x9Cthe\xE2\x80\x9D end", 6, QStringLiteral("the")},
        {"em dash", "left\xE2\x80\x94right", 7, QStringLiteral("right")},
        {"no-break space", "a\xC2\xA0word", 3, QStringLiteral("word")},
        {"CJK", "x \xE6\x9D\xB1\xE4\xBA\xAC y", 2, QStringLiteral("東京")},
        {"connector punctuation",
         "a\xE2\x80\xBF"
         "b c",
         0, QStringLiteral("a‿b")},
        {"superscript digit is no digit", "x\xC2\xB2y", 0, QStringLiteral("x")},
        {"Roman numeral is no digit", "Henry\xE2\x85\xA7 rules", 1, QStringLiteral("Henry")},
        {"Latin-1 byte as its letter", "un caf\xE9 noir", 5, QStringLiteral("café")},
    };
    // Each case becomes two rows, one per view kind, named after the case and the kind.
    for (const auto &c : cases)
        for (TKind kind : {TKind::Memo, TKind::Viewer})
            QTest::addRow("%s, %s", c.Name, kind == TKind::Memo ? "memo" : "viewer")
                << kind << c.Line << c.Column << c.Word;
}

void TTextViewTest::doubleClickWordIsTheSearchWord()
{
    // What a double-click takes for a word is what a whole-word search
    // takes for one: the same characters, the same neighbours.
    QFETCH(TKind, kind);
    QFETCH(QByteArray, line);
    QFETCH(int, column);
    QFETCH(QString, word);
    TTextView &view = Make(kind, {line, "next"}, {420, 240});
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, CellPoint(view, 0, column, 1));
    TTextViewState &state = TStateOf::Of(view);
    QCOMPARE(state.SelectedText(), word);
    // Only the viewer exposes a document and the search core, so the memo is checked just on the
    // selected text.
    if (kind != TKind::Viewer)
        return;
    // The search core agrees that the selection is a whole word where it lies.
    TTextDocument &document = FViews.Viewer->Document();
    std::int64_t start = 0, end = 0;
    QVERIFY(document.ContentRange(0, start, end));
    const auto data = reinterpret_cast<const unsigned char *>(line.constData());
    const std::size_t from = std::size_t(document.OffsetOfColumn(0, state.SelectionStart().Column) - start);
    const std::size_t to = std::size_t(document.OffsetOfColumn(0, state.SelectionEnd().Column) - start);
    // The byte before the selection is no word character, and neither is the byte at its end, so
    // the selection has word boundaries on both sides.
    QVERIFY(!TTextSearch::WordBefore(data, from));
    QVERIFY(!TTextSearch::WordAt(data, std::size_t(line.size()), to));
    // The pattern is the word re-encoded as UTF-8; a line holding a Latin-1 byte such as E9 never
    // contains those bytes, so only valid UTF-8 lines are searched.
    if (line.isValidUtf8()) {
        TTextSearch search(word.toUtf8().toStdString(), true, true);
        // The first whole-word match must start at the byte where the double-click selection
        // starts.
        QCOMPARE(search.FindIn(line.constData(), std::size_t(line.size()), 0, std::size_t(line.size()), false),
                 std::int64_t(from));
    }
}

// Both views over the same mixed bytes with the same selection, saved for a
// person to look at.
void TTextViewTest::screenshotsOfMixedBytes()
{
    const QList<QByteArray> lines{"     1  caf\xC3\xA9 \xFF \x85 plain ASCII after them",
                                  "     2  tab\there, control \x01\x1b, DEL \x7f, NUL",
                                  "     3  \xF0\x9F\x98\x80 smile, cut \xE2\x82 sequence",
                                  "     4  Gr\xC3\xBC\xC3\x9F"
                                  "e aus K\xC3\xB6ln, \xE2\x82\xAC 12,50"};
    for (const TKind kind : {TKind::Memo, TKind::Viewer}) {
        TTextView &view = Make(kind, lines, {460, 110});
        TTextViewState &state = TStateOf::Of(view);
        // From column 10 on the first line to column 20 on the last, so the highlight crosses
        // every kind of byte in the lines.
        state.Select({0, 10}, {3, 20});
        const QImage shot = view.grab().toImage();
        // ORBALOG_SCREENSHOT_DIR is a compile-time string naming the folder the images are written
        // to; a failed save fails the test.
        QVERIFY(shot.save(
            QStringLiteral(ORBALOG_SCREENSHOT_DIR)
            + (kind == TKind::Memo ? QStringLiteral("/text-view-memo.png") : QStringLiteral("/text-view-viewer.png"))));
    }
}

QTEST_MAIN(TTextViewTest)
#include "TTextViewTest.moc"
