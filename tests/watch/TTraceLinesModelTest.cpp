// The list model over a trace display's lines: rows that follow the lines as
// they come and go, read-only, and empty once the control is gone.

#include "TracingFixture.h"

#include <Orbalog/TTraceLinesModel.h>
#include <Orbalog/TTraceMemo.h>
#include <Orbalog/TWatchTracing.h>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Orbalog;

namespace {

QStringList rows(const QAbstractItemModel &Model)
{
    QStringList out;
    for (int row = 0; row < Model.rowCount(); ++row)
        out << Model.index(row, 0).data().toString();
    return out;
}

} // namespace

class TTraceLinesModelTest : public QObject
{
    Q_OBJECT

    TracingFixture fx;

private Q_SLOTS:
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    // Rows come at the end and go at the top as lines do, one change at a
    // time or many in one update; a row asked for while rows go gives its
    // own line or, gone, nothing.
    void rowsFollowTheLines()
    {
        TTraceMemo memo;
        memo.Lines().Add("before");
        TTraceLinesModel model(memo);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(rows(model), QStringList{"before"});

        QStringList told;
        connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
            told << QStringLiteral("+%1..%2").arg(first).arg(last);
        });
        connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [&](const QModelIndex &, int first, int last) {
            told << QStringLiteral("-%1..%2 [%3|%4]")
                        .arg(first)
                        .arg(last)
                        .arg(model.index(first, 0).data().toString(), model.index(last + 1, 0).data().toString());
        });
        memo.Lines().Add("a");
        memo.Lines().Add("b\tc"); // as shown: the tab expanded
        memo.Lines().Delete(0);
        QCOMPARE(told, (QStringList{"+1..1", "+2..2", "-0..0 [|a]"}));
        QCOMPARE(rows(model), (QStringList{"a", "b       c"}));

        told.clear();
        const QPersistentModelIndex b = model.index(1, 0);
        memo.Lines().BeginUpdate();
        memo.Lines().Add("d");
        memo.Lines().Add("e");
        memo.Lines().Delete(0);
        memo.Lines().EndUpdate();
        QCOMPARE(told, (QStringList{"-0..0 [|b       c]", "+1..2"}));
        QCOMPARE(rows(model), (QStringList{"b       c", "d", "e"}));
        QCOMPARE(b.row(), 0);

        // Everything replaced in one update.
        told.clear();
        memo.Lines().BeginUpdate();
        memo.Lines().Clear();
        memo.Lines().Add("f");
        memo.Lines().EndUpdate();
        QCOMPARE(told, (QStringList{"-0..2 [|]", "+0..0"}));
        QCOMPARE(rows(model), QStringList{"f"});
        QVERIFY(!b.isValid());
    }

    // A line taken out of the middle is no change the rows can follow: the
    // model starts over.
    void lineFromTheMiddleResets()
    {
        TTraceMemo memo;
        TTraceLinesModel model(memo);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const char *line : {"a", "b", "c"})
            memo.Lines().Add(line);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        memo.Lines().Delete(1);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(rows(model), (QStringList{"a", "c"}));
    }

    // The watch tracer's model shows what the control shows: the newest
    // LinesStored lines, none of the held ones until AutoScroll is on again.
    void watchTracerLines()
    {
        TWatchTracing watch;
        watch.LinesStored = 4;
        watch.SetWatchLevel(2);
        watch.StartTrace();
        QAbstractItemModel *model = watch.LinesModel();
        QCOMPARE(static_cast<QAbstractItemModel *>(watch.LinesModel()), model);
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int i = 0; i < 6; ++i)
            watch.Trace(2, "record %d", i);
        QCOMPARE(rows(*model),
                 (QStringList{"     2  record 2", "     2  record 3", "     2  record 4", "     2  record 5"}));
        watch.SetAutoScroll(false);
        watch.Trace(2, "held");
        QCOMPARE(model->rowCount(), 4);
        watch.SetAutoScroll(true);
        QCOMPARE(rows(*model).last(), QStringLiteral("     2  held"));
        watch.StopTrace();
    }

    void readOnly()
    {
        TTraceMemo memo;
        memo.Lines().Add("a");
        TTraceLinesModel model(memo);
        const QModelIndex index = model.index(0, 0);
        QVERIFY(!(model.flags(index) & Qt::ItemIsEditable));
        QVERIFY(model.flags(index) & Qt::ItemIsSelectable);
        QVERIFY(!model.setData(index, QStringLiteral("b")));
        QCOMPARE(index.data(Qt::EditRole), QVariant());
        QCOMPARE(rows(model), QStringList{"a"});
    }

    // The control gone, the rows are too; a model the control owns goes
    // with it.
    void controlGone()
    {
        auto memo = std::make_unique<TTraceMemo>();
        memo->Lines().Add("a");
        TTraceLinesModel model(*memo);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        memo.reset();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.index(0, 0).data(), QVariant());

        auto watch = std::make_unique<TWatchTracing>();
        QPointer<TTraceLinesModel> owned = watch->LinesModel();
        watch.reset();
        QVERIFY(owned.isNull());
    }
};

QTEST_MAIN(TTraceLinesModelTest)
#include "TTraceLinesModelTest.moc"
