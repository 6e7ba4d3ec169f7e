// The lines a view shows under filters that keep or hide lines: rule sets
// over a small fixture, a file longer than the pass's read steps against a
// line-by-line reading, and a live file whose new lines are filtered as
// they arrive.

#include <TextTestFiles.h>

#include <Orbalog/private/TShownLines.h>
#include <Orbalog/private/TTextDocument.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Orbalog;

Q_DECLARE_METATYPE(std::vector<qint64>)

namespace {

TLineFilterRule Keep(const QString &Text)
{
    return {Text};
}

// The same rule with Hide set. A line it matches is left out even when a keeping rule also matches
// that line.
TLineFilterRule Hide(const QString &Text)
{
    TLineFilterRule rule{Text};
    rule.Hide = true;
    return rule;
}

// Reads the visible list back as file line numbers, in view order, so that one QCOMPARE can check
// the whole result.
std::vector<qint64> Shown(const TShownLines &Lines)
{
    std::vector<qint64> shown;
    for (qint64 i = 0; i < Lines.Count(); ++i)
        shown.push_back(Lines.FileLine(i));
    return shown;
}

// Every kind of line end, and a last line without one.
const QByteArray Fixture = "10:00 Error: disk full\r\n" // 0
                           "10:01 info: retrying\n" // 1
                           "10:02 ERROR: disk full again\r" // 2
                           "10:03 errors counted: 2\r\n" // 3
                           "10:04 warning: slow disk\n" // 4
                           "\n" // 5
                           "10:05 info: disk ok (ignored)\r\n" // 6
                           "10:06 Error code 17"; // 7

} // namespace

class TShownLinesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filtersRuleSets_data();
    void filtersRuleSets();
    void filtersPastReadSteps();
    void filtersArrivingLines();
};

// Each row gives a rule set, the fixture lines that must stay visible, and whether ErrorText must
// report a rule it could not use.
void TShownLinesTest::filtersRuleSets_data()
{
    QTest::addColumn<QList<TLineFilterRule>>("rules");
    QTest::addColumn<std::vector<qint64>>("expected");
    QTest::addColumn<bool>("refused");

    auto wholeWord = Keep(QStringLiteral("error"));
    wholeWord.WholeWord = true;
    auto matchCase = Keep(QStringLiteral("Error"));
    matchCase.MatchCase = true;
    auto expression = Keep(QStringLiteral("^10:0[0-3] .*disk"));
    expression.RegularExpression = true;
    auto off = Keep(QStringLiteral("info"));
    off.Enabled = false;
    // The unbalanced parenthesis makes an expression that cannot be compiled. The last row uses
    // it.
    auto broken = Keep(QStringLiteral("(disk"));
    broken.RegularExpression = true;
    auto hideExpression = Hide(QStringLiteral("\\d+$"));
    hideExpression.RegularExpression = true;

    const std::vector<qint64> all{0, 1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("none") << QList<TLineFilterRule>{} << all << false;
    QTest::newRow("keep") << QList{Keep(QStringLiteral("error"))} << std::vector<qint64>{0, 2, 3, 7} << false;
    QTest::newRow("two keeping: either") << QList{Keep(QStringLiteral("info")), Keep(QStringLiteral("warning"))}
                                         << std::vector<qint64>{1, 4, 6} << false;
    QTest::newRow("hide only") << QList{Hide(QStringLiteral("disk"))} << std::vector<qint64>{1, 3, 5, 7} << false;
    QTest::newRow("hiding wins over keeping")
        << QList{Keep(QStringLiteral("disk")), Keep(QStringLiteral("info")), Hide(QStringLiteral("ignored"))}
        << std::vector<qint64>{0, 1, 2, 4} << false;
    QTest::newRow("whole word") << QList{wholeWord} << std::vector<qint64>{0, 2, 7} << false;
    QTest::newRow("match case") << QList{matchCase} << std::vector<qint64>{0, 7} << false;
    QTest::newRow("expression") << QList{expression} << std::vector<qint64>{0, 2} << false;
    QTest::newRow("hiding expression on the unended last line")
        << QList{Keep(QStringLiteral("error")), hideExpression} << std::vector<qint64>{0, 2} << false;
    QTest::newRow("a rule switched off takes no part")
        << QList{off, Keep(QStringLiteral("warning"))} << std::vector<qint64>{4} << false;
    QTest::newRow("only rules switched off: all") << QList{off} << all << false;
    QTest::newRow("broken and empty rules left out, the others hold")
        << QList{broken, Keep(QString()), Keep(QStringLiteral("warning"))} << std::vector<qint64>{4} << true;
}

void TShownLinesTest::filtersRuleSets()
{
    QFETCH(QList<TLineFilterRule>, rules);
    QFETCH(std::vector<qint64>, expected);
    QFETCH(bool, refused);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fixture.log"));
    WriteFile(path, Fixture);
    TTextDocument document;
    document.Open(path);
    document.CountLines();
    TShownLines shown(document);
    // The spy is attached before SetRules so that it catches the pass's Settled signal. Exactly
    // one Settled signal is expected per rule change.
    QSignalSpy settled(&shown, &TShownLines::Settled);
    shown.SetRules(rules);
    QTRY_VERIFY(shown.IsSettled());
    QCOMPARE(settled.count(), 1);
    QCOMPARE(Shown(shown), expected);
    // The refused column is compared with whether any error text was set.
    QCOMPARE(!shown.ErrorText().isEmpty(), refused);
    // Each file line maps back to its place; a hidden one to the next shown.
    for (qint64 line = 0; line <= 8; ++line) {
        const auto at = std::lower_bound(expected.begin(), expected.end(), line);
        QCOMPARE(shown.IndexOf(line), qint64(at - expected.begin()));
    }
}

void TShownLinesTest::filtersPastReadSteps()
{
    // Longer than the pass reads at once, with lines cut at every place
    // (a CR LF split among them) and long lines beside short ones.
    QByteArray text;
    std::vector<qint64> expected;
    qint64 line = 0;
    // Builds about 10 MB of text. The expected list is filled in the same loop.
    while (text.size() < 10'000'000) {
        // Lines with kind 3 carry "alarm raised", which the rules keep. Lines with kind 5 carry
        // "alarm cleared", which the hiding rule removes. All other lines are quiet.
        const int kind = int(line % 7);
        QByteArray body = QByteArray::number(line) + (kind == 3 ? " alarm raised" : " quiet");
        if (kind == 5)
            body += " alarm cleared";
        // Every 101st line is padded with 70,000 bytes, so very long lines sit among short ones.
        if (line % 101 == 0)
            body += QByteArray(70'000, 'x');
        // The line end cycles with line % 3 through CR LF, LF and CR. Both CR LF and a bare CR are
        // therefore followed by another line.
        text += body + (line % 3 == 0 ? "\r\n" : line % 3 == 1 ? "\n" : "\r");
        // The same test the two rules apply, so in the end only kind-3 lines are expected.
        if (body.contains("alarm") && !body.contains("cleared"))
            expected.push_back(line);
        ++line;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.log"));
    WriteFile(path, text);
    TTextDocument document;
    document.Open(path);
    // Unlike the other tests, CountLines is not called first. Once filtering settles, the document
    // must still report every line.
    TShownLines shown(document);
    shown.SetRules({Keep(QStringLiteral("alarm")), Hide(QStringLiteral("cleared"))});
    // A 60-second limit for filtering the 10 MB file.
    QTRY_VERIFY_WITH_TIMEOUT(shown.IsSettled(), 60000);
    QCOMPARE(document.Lines(), line);
    QCOMPARE(Shown(shown), expected);
    // Memory for the visible list may not exceed four bytes per shown line.
    QVERIFY(shown.MemoryBytes() <= expected.size() * 4);
}

void TShownLinesTest::filtersArrivingLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("live.log"));
    // The file ends in an unfinished "err", which does not match "error" yet.
    WriteFile(path, "error one\r\nfine\r\nerr");
    TTextDocument document;
    document.Open(path);
    document.CountLines();
    TShownLines shown(document);
    QSignalSpy settled(&shown, &TShownLines::Settled);
    shown.SetRules({Keep(QStringLiteral("error")), Hide(QStringLiteral("ignore"))});
    QTRY_VERIFY(shown.IsSettled());
    QCOMPARE(Shown(shown), (std::vector<qint64>{0}));
    // Appends through a QFile that closes when the lambda returns. The bytes are therefore in the
    // file before CheckFile looks at it.
    auto append = [&](const QByteArray &Bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(Bytes), Bytes.size());
    };
    // The unfinished last line is shown once it matches, and stays one line
    // when its end arrives.
    append("or two");
    document.CheckFile();
    QTRY_COMPARE(Shown(shown), (std::vector<qint64>{0, 2}));
    append(" (ignore)\r\nfine\r\nerror three\r\n");
    document.CheckFile();
    QTRY_COMPARE(Shown(shown), (std::vector<qint64>{0, 4}));
    QTRY_VERIFY(shown.IsSettled());
    // The file is started afresh: the filters start again on the new text.
    QSignalSpy changed(&shown, &TShownLines::Changed);
    // The file is rewritten shorter, with different text.
    WriteFile(path, "fine\r\nerror again\r\n");
    document.CheckFile();
    QTRY_COMPARE(Shown(shown), (std::vector<qint64>{1}));
    // The first Changed signal after the rewrite must carry true in its first argument.
    QVERIFY(!changed.isEmpty() && changed.first().at(0).toBool());
}

QTEST_GUILESS_MAIN(TShownLinesTest)
#include "TShownLinesTest.moc"
