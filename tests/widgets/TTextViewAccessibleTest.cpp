// The text views as a screen reader reads them through Qt's accessibility:
// the text of a line, the caret and the selection after keys, the events that
// tell them, lines arriving in the watch tracer's memo, and a window of lines
// around the caret that a file of any size keeps small.

#include "BothViews.h"

#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/TTraceMemo.h>
#include <Orbalog/private/TTextWindow.h>

#include <QAccessible>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Orbalog;

namespace {

struct TTold
{
    QAccessible::Event Type;
    int Position = -1;
    QString Text; // inserted or removed
};

QList<TTold> Told;

void Record(QAccessibleEvent *Event)
{
    switch (Event->type()) {
    case QAccessible::TextCaretMoved:
        Told.append({Event->type(), static_cast<QAccessibleTextCursorEvent *>(Event)->cursorPosition(), {}});
        break;
    case QAccessible::TextSelectionChanged: {
        auto *selection = static_cast<QAccessibleTextSelectionEvent *>(Event);
        Told.append({Event->type(), selection->selectionStart(),
                     QString::number(selection->selectionStart()) + u'-' + QString::number(selection->selectionEnd())});
        break;
    }
    case QAccessible::TextInserted: {
        auto *inserted = static_cast<QAccessibleTextInsertEvent *>(Event);
        Told.append({Event->type(), inserted->changePosition(), inserted->textInserted()});
        break;
    }
    case QAccessible::TextRemoved: {
        auto *removed = static_cast<QAccessibleTextRemoveEvent *>(Event);
        Told.append({Event->type(), removed->changePosition(), removed->textRemoved()});
        break;
    }
    case QAccessible::TextUpdated: {
        auto *updated = static_cast<QAccessibleTextUpdateEvent *>(Event);
        Told.append({Event->type(), updated->changePosition(), updated->textInserted()});
        break;
    }
    default:
        break;
    }
}

QList<TTold> ToldOf(QAccessible::Event Type)
{
    QList<TTold> told;
    for (const TTold &t : Told)
        if (t.Type == Type)
            told.append(t);
    return told;
}

// The line a screen reader reads at Offset, without its line feed.
QString LineAt(QAccessibleTextInterface *Text, int Offset)
{
    int start = -1, end = -1;
    QString line = Text->textAtOffset(Offset, QAccessible::LineBoundary, &start, &end);
    if (line.endsWith(u'\n'))
        line.chop(1);
    return line;
}

} // namespace

class TTextViewAccessibleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void linesCaretAndSelectionAfterKeys_data();
    void linesCaretAndSelectionAfterKeys();
    void screenReaderMovesCaretAndSelects_data();
    void screenReaderMovesCaretAndSelects();
    void linesArrivingInTheMemoAreTold();
    void largeFileShowsLinesAroundTheCaret();

private:
    TTextView &Make(TKind Kind, const QList<QByteArray> &Lines, QSize Size = {420, 240});
    QAccessibleTextInterface *TextOf(TTextView &View);

    TBothViews FViews;
};

void TTextViewAccessibleTest::initTestCase()
{
    // The offscreen platform has no bridge for a screen reader, and Qt drops
    // the events nobody can hear: the test hears what a bridge would.
    TTextWindow::TestListener = &Record;
}

void TTextViewAccessibleTest::init()
{
    FViews.SetUp();
    Told.clear();
}

void TTextViewAccessibleTest::cleanup()
{
    FViews.TearDown();
}

TTextView &TTextViewAccessibleTest::Make(TKind Kind, const QList<QByteArray> &Lines, QSize Size)
{
    TTextView &view = FViews.Make(Kind, Lines, Size, nullptr, true);
    Told.clear();
    return view;
}

QAccessibleTextInterface *TTextViewAccessibleTest::TextOf(TTextView &View)
{
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(&View);
    return view ? view->textInterface() : nullptr;
}

void TTextViewAccessibleTest::linesCaretAndSelectionAfterKeys_data()
{
    QTest::addColumn<TKind>("kind");
    QTest::newRow("memo") << TKind::Memo;
    QTest::newRow("viewer") << TKind::Viewer;
}

void TTextViewAccessibleTest::linesCaretAndSelectionAfterKeys()
{
    QFETCH(TKind, kind);
    TTextView &view = Make(kind, {"alpha beta\tgamma", "second line caf\xC3\xA9", "", "last"});
    QAccessibleInterface *object = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(object);
    QCOMPARE(object->role(), QAccessible::EditableText);
    QVERIFY(object->state().readOnly);
    QVERIFY(object->state().multiLine);
    QAccessibleTextInterface *text = object->textInterface();
    QVERIFY(text);

    // The lines as shown: the tab as the blanks up to column 16.
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("alpha beta      gamma\nsecond line café\n\nlast"));
    QCOMPARE(LineAt(text, 0), QStringLiteral("alpha beta      gamma"));
    QCOMPARE(LineAt(text, 25), QStringLiteral("second line café"));
    QCOMPARE(LineAt(text, 39), QStringLiteral(""));
    QCOMPARE(LineAt(text, 40), QStringLiteral("last"));
    QCOMPARE(text->cursorPosition(), 0);

    // Down and End: the caret at the end of the second line, told as such.
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_End);
    const int secondEnd = 22 + 16;
    QCOMPARE(text->cursorPosition(), secondEnd);
    QCOMPARE(LineAt(text, text->cursorPosition() - 1), QStringLiteral("second line café"));
    QVERIFY(!ToldOf(QAccessible::TextCaretMoved).isEmpty());
    QCOMPARE(ToldOf(QAccessible::TextCaretMoved).last().Position, secondEnd);
    QVERIFY(ToldOf(QAccessible::TextSelectionChanged).isEmpty());
    QCOMPARE(text->selectionCount(), 0);

    // Shift+Ctrl+Left selects the word before the caret.
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
    int start = -1, end = -1;
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(text->text(start, end), QStringLiteral("café"));
    QCOMPARE(text->cursorPosition(), start);
    QCOMPARE(ToldOf(QAccessible::TextSelectionChanged).last().Text,
             QString::number(start) + u'-' + QString::number(end));
    QCOMPARE(ToldOf(QAccessible::TextCaretMoved).last().Position, start);

    // A plain move clears it, and says so.
    QTest::keyClick(&view, Qt::Key_Home);
    QCOMPARE(text->selectionCount(), 0);
    QCOMPARE(ToldOf(QAccessible::TextSelectionChanged).last().Text, QStringLiteral("22-22"));
    QCOMPARE(text->cursorPosition(), 22);
    // The rectangle of the caret's character lies on the view's second row.
    const QRect cell = text->characterRect(22);
    QVERIFY(!cell.isEmpty());
    QCOMPARE(text->offsetAtPoint(cell.center()), 22);
}

void TTextViewAccessibleTest::screenReaderMovesCaretAndSelects_data()
{
    linesCaretAndSelectionAfterKeys_data();
}

void TTextViewAccessibleTest::screenReaderMovesCaretAndSelects()
{
    QFETCH(TKind, kind);
    TTextView &view = Make(kind, {"one", "two words", "three"});
    QAccessibleTextInterface *text = TextOf(view);
    QVERIFY(text);
    text->setCursorPosition(8);
    QCOMPARE(text->cursorPosition(), 8);
    text->setSelection(0, 4, 7);
    QCOMPARE(text->selectionCount(), 1);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(text->text(start, end), QStringLiteral("two"));
    // The view's own copy takes what the screen reader selected.
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    text->selection(0, &start, &end);
    QCOMPARE(text->text(start, end), QStringLiteral("two "));
    text->removeSelection(0);
    QCOMPARE(text->selectionCount(), 0);
}

void TTextViewAccessibleTest::linesArrivingInTheMemoAreTold()
{
    TTraceMemo &memo = static_cast<TTraceMemo &>(Make(TKind::Memo, {"one", "two"}));
    QAccessibleTextInterface *text = TextOf(memo);
    QVERIFY(text);
    QCOMPARE(text->text(0, -1), QStringLiteral("one\ntwo"));

    memo.Lines().Add("three");
    memo.Lines().Add("four");
    QTRY_VERIFY(!ToldOf(QAccessible::TextInserted).isEmpty());
    const QList<TTold> inserted = ToldOf(QAccessible::TextInserted);
    QCOMPARE(inserted.size(), 1); // a burst of lines is told once
    QCOMPARE(inserted.first().Position, 7);
    QCOMPARE(inserted.first().Text, QStringLiteral("\nthree\nfour"));
    QCOMPARE(text->text(0, -1), QStringLiteral("one\ntwo\nthree\nfour"));

    // The oldest line goes while a new one comes: a removal at the start and
    // an insertion at the end, nothing told twice.
    Told.clear();
    memo.Lines().BeginUpdate();
    memo.Lines().Delete(0);
    memo.Lines().Add("five");
    memo.Lines().EndUpdate();
    QTRY_VERIFY(!ToldOf(QAccessible::TextInserted).isEmpty());
    QCOMPARE(ToldOf(QAccessible::TextRemoved).size(), 1);
    QCOMPARE(ToldOf(QAccessible::TextRemoved).first().Position, 0);
    QCOMPARE(ToldOf(QAccessible::TextRemoved).first().Text, QStringLiteral("one\n"));
    QCOMPARE(ToldOf(QAccessible::TextInserted).first().Position, 14);
    QCOMPARE(ToldOf(QAccessible::TextInserted).first().Text, QStringLiteral("\nfive"));
    QVERIFY(ToldOf(QAccessible::TextUpdated).isEmpty());
    QCOMPARE(text->text(0, -1), QStringLiteral("two\nthree\nfour\nfive"));
}

void TTextViewAccessibleTest::largeFileShowsLinesAroundTheCaret()
{
    constexpr int Lines = 200000;
    QByteArray bytes;
    bytes.reserve(Lines * 20);
    for (int i = 0; i < Lines; ++i)
        bytes += "line " + QByteArray::number(i) + " of the file\n";
    TTextFileViewer &viewer = static_cast<TTextFileViewer &>(Make(TKind::Viewer, {bytes}));
    QAccessibleTextInterface *text = TextOf(viewer);
    QVERIFY(text);

    viewer.SetCaretActualPos(123456, 5);
    const int caret = text->cursorPosition();
    QCOMPARE(LineAt(text, caret), QStringLiteral("line 123456 of the file"));
    QCOMPARE(text->text(caret, caret + 6), QStringLiteral("123456"));
    // Lines before and after the caret are there for reading on...
    int start = -1, end = -1;
    QCOMPARE(text->textAfterOffset(caret, QAccessible::LineBoundary, &start, &end).trimmed(),
             QStringLiteral("line 123457 of the file"));
    QCOMPARE(text->textBeforeOffset(caret, QAccessible::LineBoundary, &start, &end).trimmed(),
             QStringLiteral("line 123455 of the file"));
    // ... but a few hundred at most, not the file.
    QVERIFY2(text->characterCount() < 1000 * 30, qPrintable(QString::number(text->characterCount())));

    // Moving on past the window's end brings the next lines, told as a change.
    Told.clear();
    for (int i = 0; i < 200; ++i)
        QTest::keyClick(&viewer, Qt::Key_Down);
    QCOMPARE(LineAt(text, text->cursorPosition()), QStringLiteral("line 123656 of the file"));
    QVERIFY(!ToldOf(QAccessible::TextUpdated).isEmpty() || !ToldOf(QAccessible::TextInserted).isEmpty());
    QCOMPARE(ToldOf(QAccessible::TextCaretMoved).last().Position, text->cursorPosition());
}

QTEST_MAIN(TTextViewAccessibleTest)
#include "TTextViewAccessibleTest.moc"
