// Filters that keep or hide lines in the viewer control and its window:
// the view holds only the shown lines, each known by its file line, with
// the caret, keys, search and copy on them; lines that arrive while
// following are filtered; the window's pane edits the filters, its status
// bar counts what is shown, and the set is kept for the next window.

#include "PdfText.h"
#include "ScriptedDialogs.h"
#include "ViewerFixture.h"
#include <TextTestFiles.h>

#include <Orbalog/TKXVViewer.h>
#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/private/TLineFiltersPane.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Orbalog;

namespace {

TLineFilterRule Keep(const QString &Text)
{
    return {Text};
}

TLineFilterRule Hide(const QString &Text)
{
    TLineFilterRule rule{Text};
    rule.Hide = true;
    return rule;
}

QList<qint64> ShownLines(const TTextFileViewer &Viewer)
{
    QList<qint64> lines;
    for (qint64 i = 0; i < Viewer.ShownLineCount(); ++i)
        lines << Viewer.FileLineOfShown(i);
    return lines;
}

const QByteArray Fixture = "start\r\n" // 0
                           "error: disk full\r\n" // 1
                           "info: retry\r\n" // 2
                           "error: disk gone (ignored)\r\n" // 3
                           "info: disk back\r\n" // 4
                           "error: net down\r\n" // 5
                           "end\r\n"; // 6

} // namespace

class TLineFiltersViewTest : public QObject, protected ViewerFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void viewHoldsShownLines();
    void searchAndCopyOnShownLines();
    void caretKeepsItsFileLine();
    void followingFiltersArrivingLines();
    void windowPaneAndStatusBar();
    void printsShownLines();

private:
    TTextFileViewer &Open(const QByteArray &Bytes);
};

void TLineFiltersViewTest::init()
{
    ShowViewer();
}

void TLineFiltersViewTest::cleanup()
{
    DropViewer();
}

TTextFileViewer &TLineFiltersViewTest::Open(const QByteArray &Bytes)
{
    OpenFile(Bytes).CountLines();
    return *FViewer;
}

void TLineFiltersViewTest::viewHoldsShownLines()
{
    TTextFileViewer &viewer = Open(Fixture);
    QSignalSpy settled(&viewer, &TTextFileViewer::ShownLinesSettled);
    viewer.SetLineFilters({Keep(QStringLiteral("error")), Hide(QStringLiteral("ignored"))});
    QTRY_VERIFY(settled.count() > 0);
    QVERIFY(viewer.IsFiltered());
    QCOMPARE(ShownLines(viewer), (QList<qint64>{1, 5}));
    QCOMPARE(viewer.FileLineOfShown(2), -1);
    QCOMPARE(viewer.LineCount(), 7); // the file's own count stays

    // The keys walk the shown lines; the caret says its file line.
    viewer.setFocus();
    QTest::keyClick(&viewer, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(viewer.CaretLine(), 1);
    QTest::keyClick(&viewer, Qt::Key_Down);
    QCOMPARE(viewer.CaretLine(), 5);
    QTest::keyClick(&viewer, Qt::Key_Down);
    QCOMPARE(viewer.CaretLine(), 5);
    QCOMPARE(viewer.PrintableLine(viewer.CaretLine(), 80), QStringLiteral("error: net down"));
    // A file line given goes to that line, or to the next one shown.
    viewer.SetCaretActualPos(2, 0);
    QCOMPARE(viewer.CaretLine(), 5);

    // Another file opened: the same filters go through it.
    const QString other = FDir->filePath(QStringLiteral("other.log"));
    WriteFile(other, "error: first\nfine\n");
    viewer.SetFileName(other);
    viewer.SetIsOpen(true);
    QTRY_COMPARE(ShownLines(viewer), (QList<qint64>{0}));

    // Filters switched off, or none left: every line again.
    QList<TLineFilterRule> rules = viewer.LineFilters();
    for (TLineFilterRule &rule : rules)
        rule.Enabled = false;
    viewer.SetLineFilters(rules);
    QVERIFY(!viewer.IsFiltered());
    QCOMPARE(ShownLines(viewer), (QList<qint64>{0, 1}));
}

void TLineFiltersViewTest::searchAndCopyOnShownLines()
{
    TTextFileViewer &viewer = Open(Fixture);
    QSignalSpy settled(&viewer, &TTextFileViewer::ShownLinesSettled);
    viewer.SetLineFilters({Hide(QStringLiteral("error"))});
    QTRY_VERIFY(settled.count() > 0);
    QCOMPARE(ShownLines(viewer), (QList<qint64>{0, 2, 4, 6}));

    // "disk" is on lines 1, 3 and 4: only 4 is shown.
    viewer.SetCaretActualPos(0, 0);
    QVERIFY(viewer.Search(QStringLiteral("disk"), {}));
    int l1 = 0, c1 = 0, l2 = 0, c2 = 0;
    QVERIFY(viewer.GetSelection(l1, c1, l2, c2));
    QCOMPARE(QList<int>({l1, c1, l2, c2}), QList<int>({4, 6, 4, 10}));
    QVERIFY(!viewer.Search(QStringLiteral("disk"), {}));
    viewer.SetCaretActualPos(6, 0);
    QVERIFY(viewer.Search(QStringLiteral("disk"), {true, false, false}));
    QVERIFY(viewer.GetSelection(l1, c1, l2, c2));
    QCOMPARE(l1, 4);
    QVERIFY(!viewer.Search(QStringLiteral("net"), {}));

    // Copy takes the shown lines only, and only those count against its limit.
    viewer.SetMaxCopySize(60);
    viewer.SelectAll(true);
    viewer.CopyToClipboard();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("start\r\ninfo: retry\r\ninfo: disk back\r\nend"));
}

void TLineFiltersViewTest::caretKeepsItsFileLine()
{
    TTextFileViewer &viewer = Open(TraceLines(200));
    viewer.SetCaretActualPos(100, 0);
    const int before = viewer.CaretLine();
    QSignalSpy settled(&viewer, &TTextFileViewer::ShownLinesSettled);
    // Hides the separators: the caret's record line stays shown.
    viewer.SetLineFilters({Hide(QStringLiteral("------"))});
    QTRY_VERIFY(settled.count() > 0);
    QCOMPARE(viewer.ShownLineCount(), 200);
    QCOMPARE(viewer.CaretLine(), before);
    // Keeping what the caret's line (record 83) does not hold: it moves on
    // to the next line shown (record 85, after a separator).
    viewer.SetLineFilters({Keep(QStringLiteral("worker 1"))});
    QTRY_VERIFY(settled.count() > 1);
    QCOMPARE(viewer.CaretLine(), 103);
    QVERIFY(viewer.PrintableLine(103, 100).startsWith(QStringLiteral("    85  ")));
    // The file rewritten: the filters start over, the caret back on its line.
    QSignalSpy changed(&viewer, &TTextFileViewer::FileChanged);
    WriteFile(FPath, TraceLines(300).replace("Request", "Answer!"));
    QTRY_VERIFY(!changed.isEmpty() && changed.last().value(0).toBool());
    QTRY_COMPARE(viewer.CaretLine(), 103);
    QVERIFY(viewer.PrintableLine(103, 100).startsWith(QStringLiteral("    85  Answer!")));
    QTRY_COMPARE(viewer.ShownLineCount(), 100);
    viewer.SetLineFilters({});
    QVERIFY(!viewer.IsFiltered());
    QCOMPARE(viewer.ShownLineCount(), 360);
    QCOMPARE(viewer.CaretLine(), 103);
}

void TLineFiltersViewTest::followingFiltersArrivingLines()
{
    TTextFileViewer &viewer = Open(Fixture);
    QSignalSpy settled(&viewer, &TTextFileViewer::ShownLinesSettled);
    viewer.SetLineFilters({Keep(QStringLiteral("error")), Hide(QStringLiteral("ignored"))});
    QTRY_VERIFY(settled.count() > 0);
    viewer.SetFollowing(true);
    QCOMPARE(viewer.CaretLine(), 5);
    QFile file(FPath);
    QVERIFY(file.open(QIODevice::Append));
    file.write("info: fine\r\nerror: again\r\ninfo: fine\r\nerr");
    file.flush();
    QTRY_COMPARE(ShownLines(viewer), (QList<qint64>{1, 5, 8}));
    QCOMPARE(viewer.CaretLine(), 8);
    // A last line that comes to match as it is written is shown and followed.
    file.write("or: last");
    file.flush();
    QTRY_COMPARE(ShownLines(viewer), (QList<qint64>{1, 5, 8, 10}));
    QTRY_COMPARE(viewer.CaretLine(), 10);
    file.write(" (ignored)\r\n");
    file.flush();
    QTRY_COMPARE(ShownLines(viewer), (QList<qint64>{1, 5, 8}));
    QTRY_COMPARE(viewer.CaretLine(), 8);
}

void TLineFiltersViewTest::windowPaneAndStatusBar()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir->filePath(QStringLiteral("settings")));
    WriteFile(FPath, Fixture);
    auto window = std::make_unique<TKXVViewer>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(window->OpenFile(FPath));
    window->KXVFileViewer->CountLines();
    QCOMPARE(window->KXVLineCount->text(), QStringLiteral("Lines: 7"));

    // Search > Line Filters shows the pane; a text entered becomes a filter.
    TLineFiltersPane &pane = *window->KXVLineFiltersPane;
    QVERIFY(!pane.isVisible());
    window->KXVLineFilters->trigger();
    QVERIFY(pane.isVisible());
    QTRY_VERIFY(pane.KeepButton->height() > 0);
    QTest::keyClicks(pane.TextEdit, QStringLiteral("error"));
    QTest::mouseClick(pane.KeepButton, Qt::LeftButton);
    QTest::keyClicks(pane.TextEdit, QStringLiteral("ignored"));
    QTest::mouseClick(pane.HideButton, Qt::LeftButton);
    QCOMPARE(pane.List->count(), 2);
    QTRY_COMPARE(window->KXVLineCount->text(), QStringLiteral("Lines: 2 of 7"));
    QCOMPARE(ShownLines(*window->KXVFileViewer), (QList<qint64>{1, 5}));

    // One click on a filter's check box switches it off.
    QListWidget &list = *pane.List;
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.rect = list.visualItemRect(list.item(0));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    const QRect box = list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box.center());
    QCOMPARE(list.item(0)->checkState(), Qt::Unchecked);
    QTRY_COMPARE(window->KXVLineCount->text(), QStringLiteral("Lines: 6 of 7"));

    // The set is kept: the next window starts with it, at work.
    window.reset();
    TKXVViewer next;
    QCOMPARE(next.KXVLineFiltersPane->Rules().size(), 2);
    QVERIFY(!next.KXVLineFiltersPane->Rules().at(0).Enabled);
    QVERIFY(next.KXVLineFilters->isChecked());
    QVERIFY(next.OpenFile(FPath));
    next.KXVFileViewer->CountLines();
    QTRY_COMPARE(next.KXVLineCount->text(), QStringLiteral("Lines: 6 of 7"));
    next.KXVLineFiltersPane->List->setCurrentRow(1);
    QTest::mouseClick(next.KXVLineFiltersPane->RemoveButton, Qt::LeftButton);
    QCOMPARE(next.KXVLineCount->text(), QStringLiteral("Lines: 7"));
}

void TLineFiltersViewTest::printsShownLines()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir->filePath(QStringLiteral("settings")));
    WriteFile(FPath, Fixture);
    TKXVViewer window;
    auto runner = std::make_unique<TScriptedRunner>();
    TScriptedRunner &answers = *runner;
    window.SetDialogRunner(std::move(runner));
    QVERIFY(window.OpenFile(FPath));
    TTextFileViewer &viewer = *window.KXVFileViewer;
    viewer.CountLines();
    QSignalSpy settled(&viewer, &TTextFileViewer::ShownLinesSettled);
    viewer.SetLineFilters({Keep(QStringLiteral("disk"))});
    QTRY_VERIFY(settled.count() > 0);
    const QString pdf = FDir->filePath(QStringLiteral("shown.pdf"));
    const auto printTo = [&](QAbstractPrintDialog::PrintRange Range) {
        answers.Answers.push_back([&, Range](QDialog &Dialog) {
            auto *print = qobject_cast<QPrintDialog *>(&Dialog);
            if (!print)
                return false;
            print->printer()->setOutputFileName(pdf);
            print->printer()->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
            print->setPrintRange(Range);
            return true;
        });
        window.KXVPrintClick();
        QCOMPARE(answers.Messages, QStringList());
    };
    const double advance = AdvanceInPoints(viewer.FixedFont(), window.Printer());
    printTo(QAbstractPrintDialog::AllPages);
    const QStringList shown{"error: disk full", "error: disk gone (ignored)", "info: disk back"};
    QCOMPARE(PdfLines(pdf, advance), shown);
    // A selection over the shown lines leaves out the hidden ones between.
    viewer.SetCaretActualPos(1, 7);
    QTest::keyClick(&viewer, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&viewer, Qt::Key_Down, Qt::ShiftModifier);
    printTo(QAbstractPrintDialog::Selection);
    QCOMPARE(PdfLines(pdf, advance), (QStringList{"       disk full", "error: disk gone (ignored)", "info: d"}));
    QCOMPARE(answers.Unexpected, 0);
}

QTEST_MAIN(TLineFiltersViewTest)
#include "TLineFiltersViewTest.moc"
