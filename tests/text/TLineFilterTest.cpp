// The matching-lines filter: literal and regular-expression passes (and
// lines held in memory) against a line-by-line reading of the same file, the text an expression requires,
// progress and cancel, and a filter that keeps up with a live file.

#include <TextTestFiles.h>

#include <Orbalog/private/TLineFilter.h>
#include <Orbalog/private/TTextDocument.h>
#include <Orbalog/private/TTextSearch.h>

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Orbalog;

// These declarations let the vector and the options be used as QTest data columns and in QFETCH.
Q_DECLARE_METATYPE(std::vector<qint64>)
Q_DECLARE_METATYPE(Orbalog::TFilterOptions)

namespace {

// Lines split the way the viewer splits them: LF, CR LF, lone CR.
QList<QByteArray> SplitLines(const QByteArray &Bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < Bytes.size(); ++i) {
        // LF always ends a line; CR ends one only when the next byte is not LF. A CR that comes
        // before an LF is chopped from the line.
        if (Bytes[i] == '\n' || (Bytes[i] == '\r' && (i + 1 >= Bytes.size() || Bytes[i + 1] != '\n'))) {
            QByteArray line = Bytes.mid(start, i - start);
            if (line.endsWith('\r'))
                line.chop(1);
            lines << line;
            start = i + 1;
        }
    }
    // Text after the last line end becomes a final line, so "a\r\nb\rc" splits into "a", "b" and
    // "c", and a trailing line end adds no empty line.
    if (start < Bytes.size())
        lines << Bytes.mid(start);
    return lines;
}

std::vector<qint64> Expected(const QByteArray &Bytes, const TFilterOptions &Options)
{
    std::vector<qint64> lines;
    const QList<QByteArray> split = SplitLines(Bytes);
    // In expression mode, whole word wraps the pattern in lookarounds that forbid a word character
    // on either side. Unicode properties make \w and case-insensitive matching cover non-ASCII
    // letters.
    QRegularExpression expression(
        Options.RegularExpression && Options.WholeWord
            ? QStringLiteral("(?<!\\w)(?:") + Options.Pattern + QStringLiteral(")(?!\\w)")
            : Options.Pattern,
        QRegularExpression::UseUnicodePropertiesOption
            | (Options.MatchCase ? QRegularExpression::NoPatternOption : QRegularExpression::CaseInsensitiveOption));
    // In literal mode, each line is searched as raw bytes by TTextSearch over its full length; a
    // result of 0 or more counts as a hit.
    TTextSearch literal(Options.Pattern.toUtf8().toStdString(), Options.MatchCase, Options.WholeWord);
    for (qsizetype i = 0; i < split.size(); ++i) {
        const QByteArray &line = split[i];
        const bool hit
            = Options.RegularExpression
                  ? expression.match(QString::fromUtf8(line)).hasMatch()
                  : literal.FindIn(line.constData(), std::size_t(line.size()), 0, std::size_t(line.size()), false) >= 0;
        if (hit)
            lines.push_back(i);
    }
    return lines;
}

// Reads the filter's matching line numbers in order, one index at a time up to Count.
std::vector<qint64> Found(const TLineFilter &Filter)
{
    std::vector<qint64> lines;
    for (qint64 i = 0; i < Filter.Count(); ++i)
        lines.push_back(Filter.Line(i));
    return lines;
}

// Log-like text with long lines (past the filter's 4 MiB steps), every kind
// of line end, UTF-8 and Latin-1 bytes.
QByteArray Corpus()
{
    // A fixed seed makes the corpus the same on every run, so any failure can be reproduced.
    QRandomGenerator random(31);
    // The Kelvin-sign word is written as two adjacent literals so that the hex escape ends before
    // "elvin"; otherwise the hex digits that follow would be read into the escape.
    const QList<QByteArray> words = {"error",
                                     "Error",
                                     "warning",
                                     "disk",
                                     "full",
                                     "K\xC3\xB6the",
                                     "k\xC3\xB6the",
                                     "caf\xC3\xA9",
                                     "caf\xE9",
                                     "\xE2\x80\x9Cquoted\xE2\x80\x9D",
                                     "id=42",
                                     "id=4",
                                     "timeout",
                                     "user_error",
                                     "\xE2\x84\xAA"
                                     "elvin"};
    const QByteArray ends[] = {"\r\n", "\n", "\r"};
    QByteArray bytes;
    for (int line = 0; line < 60000; ++line) {
        const int count = line % 20000 == 7 ? 400000 : random.bounded(1, 12);
        for (int w = 0; w < count; ++w) {
            bytes += words[random.bounded(int(words.size()))];
            bytes += ' ';
        }
        bytes += ends[random.bounded(3)];
    }
    // The final line has no line end and contains "error", so the "at the end" row finds exactly
    // this unterminated line.
    bytes += "error at the end, no line end";
    return bytes;
}

} // namespace

class TLineFilterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void findsMatchingLines_data();
    void findsMatchingLines();
    void requiredTextOfExpression_data();
    void requiredTextOfExpression();
    void refusesBrokenPatterns();
    void reportsProgressAndCancels();
    void keepsUpWithLiveFile();

private:
    // A single corpus, written once in initTestCase, is shared by every test in the class.
    QTemporaryDir FDir;
    QString FPath;
    QByteArray FBytes;
};

void TLineFilterTest::initTestCase()
{
    FPath = FDir.filePath(QStringLiteral("corpus.log"));
    FBytes = Corpus();
    WriteFile(FPath, FBytes);
}

void TLineFilterTest::findsMatchingLines_data()
{
    QTest::addColumn<TFilterOptions>("options");
    // The options' fields, in order, are the pattern, match case, whole word and regular
    // expression.
    QTest::newRow("literal") << TFilterOptions{QStringLiteral("error"), true, false, false};
    QTest::newRow("literal, any case") << TFilterOptions{QStringLiteral("ERROR"), false, false, false};
    QTest::newRow("literal, whole word") << TFilterOptions{QStringLiteral("error"), true, true, false};
    // KÖTHE with any case and whole word has to match both Köthe and köthe in their UTF-8 form.
    QTest::newRow("literal, non-ASCII any case") << TFilterOptions{QStringLiteral("KÖTHE"), false, true, false};
    QTest::newRow("literal, Kelvin sign") << TFilterOptions{QStringLiteral("kelvin"), false, false, false};
    QTest::newRow("literal, rare") << TFilterOptions{QStringLiteral("at the end"), true, false, false};
    // The trailing \b lets "id=4" match while "id=42" does not, even though "id=4" is the text the
    // expression requires.
    QTest::newRow("expression with required text") << TFilterOptions{QStringLiteral("id=4\\b"), true, false, true};
    QTest::newRow("expression, any case, whole word")
        << TFilterOptions{QStringLiteral("disk\\s+full"), false, true, true};
    QTest::newRow("expression without required text")
        << TFilterOptions{QStringLiteral("^(warning|timeout) "), true, false, true};
}

void TLineFilterTest::findsMatchingLines()
{
    QFETCH(TFilterOptions, options);
    TTextDocument document;
    document.Open(FPath);
    // Lines are counted before the filter starts, so the pass runs over a fully indexed document.
    document.CountLines();
    TLineFilter filter(document);
    QSignalSpy finished(&filter, &TLineFilter::Finished);
    QVERIFY(filter.Start(options));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    // Finished carries the match count and a cancelled flag. The flag is false here; after Cancel
    // in reportsProgressAndCancels it is true.
    QCOMPARE(finished.first().at(1).toBool(), false);
    const std::vector<qint64> expected = Expected(FBytes, options);
    QVERIFY(!expected.empty());
    QCOMPARE(finished.first().at(0).toLongLong(), qint64(expected.size()));
    QCOMPARE(Found(filter), expected);
    // IndexOf gives a matching line's position in the result. For a line after the last match it
    // gives Count, the position that line would take.
    QCOMPARE(filter.IndexOf(expected[expected.size() / 2]), qint64(expected.size() / 2));
    QCOMPARE(filter.IndexOf(expected.back() + 1), qint64(expected.size()));

    // Lines held in memory match by the same rules.
    const QList<QByteArray> split = SplitLines(FBytes);
    // The string views point into split, so split must outlive the call to Matching.
    std::vector<std::string_view> lines;
    for (const QByteArray &line : split)
        lines.emplace_back(line.constData(), std::size_t(line.size()));
    const std::vector<std::int64_t> inMemory = TLineFilter::Matching(options, lines);
    QCOMPARE(std::vector<qint64>(inMemory.begin(), inMemory.end()), expected);
}

void TLineFilterTest::requiredTextOfExpression_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("required");
    QTest::newRow("plain") << QStringLiteral("disk full") << QStringLiteral("disk full");
    // Of the literal runs "ab" and "error: ", the longer one is returned.
    QTest::newRow("longest of two") << QStringLiteral("ab.*error: ") << QStringLiteral("error: ");
    QTest::newRow("escaped dot") << QStringLiteral("\\.conf$") << QStringLiteral(".conf");
    // The u is optional, so only "colo" is certain; the lone "r" after it is a shorter run.
    QTest::newRow("optional letter") << QStringLiteral("colou?r") << QStringLiteral("colo");
    QTest::newRow("repeated letter") << QStringLiteral("x+yz") << QStringLiteral("yz");
    // Because c{0,3} allows no c at all, the candidates are "ab" and "de". They are the same
    // length, and the first one is expected.
    QTest::newRow("counted from zero") << QStringLiteral("abc{0,3}de") << QStringLiteral("ab");
    QTest::newRow("class") << QStringLiteral("[a-z]+ failed") << QStringLiteral(" failed");
    QTest::newRow("group") << QStringLiteral("(foo|bar) baz") << QStringLiteral(" baz");
    QTest::newRow("optional group") << QStringLiteral("wait(ing)? long") << QStringLiteral(" long");
    QTest::newRow("class escape") << QStringLiteral("\\d+ ms") << QStringLiteral(" ms");
    // No single text is present in every match of these expressions, so the expected answer is
    // empty.
    QTest::newRow("alternation") << QStringLiteral("error|warning") << QString();
    QTest::newRow("inline option") << QStringLiteral("(?i)error") << QString();
    QTest::newRow("nothing literal") << QStringLiteral("\\w+") << QString();
}

void TLineFilterTest::requiredTextOfExpression()
{
    QFETCH(QString, expression);
    QFETCH(QString, required);
    QCOMPARE(TLineFilter::RequiredText(expression), required);
}

void TLineFilterTest::refusesBrokenPatterns()
{
    TTextDocument document;
    document.Open(FPath);
    TLineFilter filter(document);
    // An unclosed group is refused with error text. Empty patterns and patterns holding a line
    // break are refused as well.
    QVERIFY(!filter.Start({QStringLiteral("(unclosed"), true, false, true}));
    QVERIFY(!filter.ErrorText().isEmpty());
    QVERIFY(!filter.Start({QString(), true, false, false}));
    QVERIFY(!filter.Start({QStringLiteral("a\nb"), true, false, false}));
    QVERIFY(!filter.IsRunning());
    // Lines in memory: a refused pattern matches none.
    const std::vector<std::string_view> lines = {"(unclosed", ""};
    QVERIFY(TLineFilter::Matching({QStringLiteral("(unclosed"), true, false, true}, lines).empty());
    QVERIFY(TLineFilter::Matching({QString(), true, false, false}, lines).empty());
}

void TLineFilterTest::reportsProgressAndCancels()
{
    // An expression with no required text goes to every line: slow enough
    // to be seen running, counted and cancelled.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.log"));
    WriteFile(path, TraceLines(400000));
    TTextDocument document;
    document.Open(path);
    document.CountLines();
    TLineFilter filter(document);
    QSignalSpy progress(&filter, &TLineFilter::Progress);
    QSignalSpy finished(&filter, &TLineFilter::Finished);
    // Four equal digits via a backreference give an expression with no required text, so every
    // line goes to the expression.
    QVERIFY(filter.Start({QStringLiteral("(\\d)\\1{3}"), true, false, true}));
    QVERIFY(filter.IsRunning());
    // The wait ends once Progress reports a nonzero second argument, which shows the pass has
    // moved.
    QTRY_VERIFY(!progress.isEmpty() && progress.last().at(1).toLongLong() > 0);
    filter.Cancel();
    // Cancel takes effect before it returns: the filter is no longer running and Finished has
    // already been sent once, marked cancelled.
    QVERIFY(!filter.IsRunning());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(1).toBool(), true);
    const qint64 kept = filter.Count();
    // After 100 ms the count and the Finished total are unchanged, so nothing from the cancelled
    // pass arrives late.
    QTest::qWait(100);
    QCOMPARE(filter.Count(), kept);
    QCOMPARE(finished.count(), 1);
}

void TLineFilterTest::keepsUpWithLiveFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("live.log"));
    // The last line, "err", has no line end yet. The text appended later completes it to "error
    // two".
    WriteFile(path, "error one\r\nfine\r\nerr");
    TTextDocument document;
    document.Open(path);
    document.CountLines();
    TLineFilter filter(document);
    QSignalSpy finished(&filter, &TLineFilter::Finished);
    QSignalSpy restarted(&filter, &TLineFilter::Restarted);
    QVERIFY(filter.Start({QStringLiteral("error"), true, false, false}));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(Found(filter), (std::vector<qint64>{0}));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("or two\r\nfine\r\nerror three\r\n");
    }
    // After the append, the lines read "error one", "fine", "error two", "fine" and "error three",
    // so the matches are 0, 2 and 4.
    QTRY_COMPARE(Found(filter), (std::vector<qint64>{0, 2, 4}));
    // The file is started afresh: the filter starts again on the new text.
    WriteFile(path, "fine\r\nerror again\r\n");
    QTRY_COMPARE(restarted.count(), 1);
    QTRY_COMPARE(Found(filter), (std::vector<qint64>{1}));
}

QTEST_GUILESS_MAIN(TLineFilterTest)
#include "TLineFilterTest.moc"
