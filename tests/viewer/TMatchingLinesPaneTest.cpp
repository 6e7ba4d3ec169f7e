// The matching-lines pane: its model read from the line filter as the pass
// runs and as the file grows or is replaced, the painted list and its keys,
// and Esc on a long pass.

#include <TextTestFiles.h>

#include <Orbalog/private/TMatchingLinesList.h>
#include <Orbalog/private/TMatchingLinesModel.h>
#include <Orbalog/private/TMatchingLinesPane.h>
#include <Orbalog/private/TTextDocument.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Orbalog;

class TMatchingLinesPaneTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void rowsFollowTheFileAsItChanges();
    void listMovesByKeysAndShowsItsRows();
    void escCancelsLongPass();

private:
    TMatchingLinesPane &Make(const QByteArray &Bytes);
    // The pane over the file as it is.
    TMatchingLinesPane &Show();

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TTextDocument> FDocument;
    std::unique_ptr<TMatchingLinesPane> FPane;
    QString FPath;
};

void TMatchingLinesPaneTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    FPath = FDir->filePath(QStringLiteral("trace.log"));
    FDocument = std::make_unique<TTextDocument>();
}

void TMatchingLinesPaneTest::cleanup()
{
    FPane.reset();
    FDocument.reset();
    FDir.reset();
}

TMatchingLinesPane &TMatchingLinesPaneTest::Make(const QByteArray &Bytes)
{
    WriteFile(FPath, Bytes);
    return Show();
}

TMatchingLinesPane &TMatchingLinesPaneTest::Show()
{
    FDocument->Open(FPath);
    FPane = std::make_unique<TMatchingLinesPane>(*FDocument);
    FPane->resize(500, 200);
    FPane->show();
    if (!QTest::qWaitForWindowExposed(FPane.get()))
        qWarning("the pane was not exposed");
    return *FPane;
}

void TMatchingLinesPaneTest::rowsFollowTheFileAsItChanges()
{
    TMatchingLinesPane &pane = Make(TraceLines(30));
    TMatchingLinesModel &model = pane.Model();
    pane.PatternEdit->setText(QStringLiteral("worker 0"));
    QVERIFY(pane.Start());
    QTRY_COMPARE(pane.StatusLabel->text(), QStringLiteral("10 matching lines"));
    QCOMPARE(model.rowCount(), 10);
    // Rows are the lines in file order, with their text and number.
    for (int row = 0; row < 10; ++row) {
        const qint64 line = model.data(model.index(row), TMatchingLinesModel::LineRole).toLongLong();
        QCOMPARE(line, model.LineOf(row));
        QCOMPARE(model.data(model.index(row)).toString(), FDocument->Text(line, 0, 200));
        QVERIFY(model.data(model.index(row)).toString().endsWith(QStringLiteral("worker 0")));
        QCOMPARE(model.RowOf(line), row);
    }
    QCOMPARE(model.LineOf(10), -1);

    // Lines that arrive are filtered as they come, told as inserted rows.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QFile file(FPath);
    QVERIFY(file.open(QIODevice::Append));
    file.write("    30  Request 210 handled by worker 0\r\n    31  Request 217 handled by worker 1\r\n");
    file.flush();
    QTRY_COMPARE(model.rowCount(), 11);
    QVERIFY(!inserted.isEmpty());
    QVERIFY(model.data(model.index(10)).toString().startsWith(QStringLiteral("    30  Request 210")));

    // Replaced under its name: the rows start afresh.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    file.close();
    WriteFile(FPath, "worker 0 alone\r\nnothing\r\n");
    QTRY_VERIFY(!reset.isEmpty());
    QTRY_COMPARE(model.rowCount(), 1);
    QCOMPARE(model.LineOf(0), 0);
    QTRY_COMPARE(pane.StatusLabel->text(), QStringLiteral("1 matching line"));
}

void TMatchingLinesPaneTest::listMovesByKeysAndShowsItsRows()
{
    TMatchingLinesPane &pane = Make(TraceLines(3000));
    pane.PatternEdit->setText(QStringLiteral("handled"));
    QVERIFY(pane.Start());
    QTRY_COMPARE(pane.Model().rowCount(), 3000);
    TMatchingLinesList &list = *pane.List;
    QSignalSpy chosen(&pane, &TMatchingLinesPane::LineChosen);
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_End);
    QCOMPARE(list.CurrentRow(), 2999);
    QCOMPARE(chosen.last().value(0).toLongLong(), pane.Model().LineOf(2999));
    const int page = list.viewport()->height() / list.RowHeight();
    QCOMPARE(list.TopRow(), 3000 - page);
    QTest::keyClick(&list, Qt::Key_PageUp);
    QCOMPARE(list.CurrentRow(), 2999 - page);
    QTest::keyClick(&list, Qt::Key_Home);
    QCOMPARE(list.CurrentRow(), 0);
    QCOMPARE(list.TopRow(), 0);
    QCOMPARE(chosen.last().value(0).toLongLong(), 1); // record 0, after the first separator
    QCOMPARE(list.RowAt(QPoint(5, list.RowHeight() * 3 + 1)), 3);
    // The first row is painted: its current-row highlight and some text.
    const QImage image = list.viewport()->grab().toImage();
    const QRgb highlight = list.palette().color(QPalette::Highlight).rgb();
    QCOMPARE(image.pixel(image.width() - 3, list.RowHeight() / 2), highlight);
    QVERIFY(image.pixel(image.width() - 3, list.RowHeight() + list.RowHeight() / 2) != highlight);
}

void TMatchingLinesPaneTest::escCancelsLongPass()
{
    // Long enough that the pass is still running when Esc comes.
    WriteSparseFile(FPath, qint64(512) << 20, "\nthe end\n");
    TMatchingLinesPane &pane = Show();
    FDocument->CountLines();
    pane.PatternEdit->setText(QStringLiteral("the end"));
    QVERIFY(pane.Start());
    QVERIFY(pane.IsRunning());
    QVERIFY(pane.CancelButton->isEnabled());
    QTest::keyClick(pane.PatternEdit, Qt::Key_Escape);
    QVERIFY(!pane.IsRunning());
    QVERIFY(pane.StatusLabel->text().endsWith(QStringLiteral("(cancelled)")));
    QVERIFY(!pane.CancelButton->isEnabled());
}

QTEST_MAIN(TMatchingLinesPaneTest)
#include "TMatchingLinesPaneTest.moc"
