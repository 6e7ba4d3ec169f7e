// The literal byte search: options, word edges, block edges of a file, and
// agreement with a plain search on random text.

#include "ViewerTestFiles.h"

#include <Orbalog/private/TFileReader.h>
#include <Orbalog/private/TTextSearch.h>

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Orbalog;

namespace {

// Reference matcher: it folds only ASCII A-Z by adding 32, and a whole word needs a non-word byte
// (or the edge of the text) on both sides, judged by the same IsWordByte as the real search; the
// caller must keep At + Pattern.size() within Text.
bool NaiveMatch(const QByteArray &Text, const QByteArray &Pattern, qsizetype At, bool MatchCase, bool WholeWord)
{
    for (qsizetype k = 0; k < Pattern.size(); ++k) {
        char a = Text[At + k], b = Pattern[k];
        if (!MatchCase && a >= 'A' && a <= 'Z')
            a = char(a + 32);
        if (!MatchCase && b >= 'A' && b <= 'Z')
            b = char(b + 32);
        if (a != b)
            return false;
    }
    auto word = [](char c) { return TTextSearch::IsWordByte(static_cast<unsigned char>(c)); };
    if (WholeWord && At > 0 && word(Text[At - 1]))
        return false;
    return !WholeWord || At + Pattern.size() >= Text.size() || !word(Text[At + Pattern.size()]);
}

// Tries start positions from First up to, but not including, Limit, as long as the pattern fits;
// it returns the first hit, or with Last the final one, and -1 when there is none. Bytes past
// Limit still count for the word edges and for the match itself.
qint64 NaiveFind(const QByteArray &Text, const QByteArray &Pattern, qsizetype First, qsizetype Limit, bool MatchCase,
                 bool WholeWord, bool Last)
{
    qint64 hit = -1;
    for (qsizetype at = First; at < Limit && at + Pattern.size() <= Text.size(); ++at)
        if (NaiveMatch(Text, Pattern, at, MatchCase, WholeWord)) {
            if (!Last)
                return at;
            hit = at;
        }
    return hit;
}

} // namespace

class TTextSearchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsWithOptions_data();
    void findsWithOptions();
    void agreesWithPlainSearchOnRandomText();
    void findsAcrossFileBlocks();
};

void TTextSearchTest::findsWithOptions_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("last");
    QTest::addColumn<int>("expected");
    const QByteArray hello = "Hello hello HELLO";
    QTest::newRow("match case") << hello << QByteArray("hello") << true << false << false << 6;
    QTest::newRow("any case") << hello << QByteArray("hello") << false << false << false << 0;
    QTest::newRow("any case, last") << hello << QByteArray("hello") << false << false << true << 12;
    // With Last set and case kept, "HeLLo" appears nowhere, so the result is -1 rather than an
    // earlier hit.
    QTest::newRow("match case, last") << hello << QByteArray("HeLLo") << true << false << true << -1;
    const QByteArray cats = "cathedral cat concat";
    QTest::newRow("part of words") << cats << QByteArray("cat") << true << false << true << 17;
    QTest::newRow("whole word") << cats << QByteArray("cat") << true << true << false << 10;
    QTest::newRow("whole word, last") << cats << QByteArray("CAT") << false << true << true << 10;
    QTest::newRow("whole word at line start") << QByteArray("cats\ncat x") << QByteArray("cat") << true << true
                                              << false << 5;
    QTest::newRow("whole word at line end") << QByteArray("concat\r\nthe cat\r\n") << QByteArray("cat") << true
                                            << true << false << 12;
    QTest::newRow("whole word at text start and end") << QByteArray("cat") << QByteArray("cat") << true << true
                                                      << true << 0;
    // "my_cat" has '_' before the hit and "cat2" has '2' after it, so only the last "cat", at 12,
    // is a whole word.
    QTest::newRow("digits and _ are word bytes") << QByteArray("my_cat cat2 cat") << QByteArray("cat") << true << true
                                                 << false << 12;
    // The two UTF-8 bytes before the first "cat" count as word bytes, so that one is not whole and
    // the hit is at 6.
    QTest::newRow("UTF-8 letters are word bytes") << QByteArray("\xC3\xA9" "cat cat") << QByteArray("cat") << true
                                                  << true << false << 6;
    // '{' is '[' plus 32, but folding must touch letters only, so '{' does not match '[' and the
    // hit is the real one at 2.
    QTest::newRow("case folds letters only") << QByteArray("{x[") << QByteArray("[") << false << false << false << 2;
    // Likewise '`' is '@' plus 32, so "@A" must skip "`a" and match "@a" at 2.
    QTest::newRow("@ is no upper-case backquote") << QByteArray("`a@a") << QByteArray("@A") << false << false
                                                  << false << 2;
    QTest::newRow("pattern longer than text") << QByteArray("ab") << QByteArray("abc") << false << false << false
                                              << -1;
    // Forty filler bytes place the hit well past the start, in the part the row names.
    QTest::newRow("hit in the SIMD part") << QByteArray(40, '.') + "Needle" + QByteArray(40, '.')
                                          << QByteArray("needle") << false << true << false << 40;
}

void TTextSearchTest::findsWithOptions()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pattern);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(bool, last);
    QFETCH(int, expected);
    const TTextSearch search(pattern.toStdString(), matchCase, wholeWord);
    QCOMPARE(search.FindIn(text.constData(), std::size_t(text.size()), 0, std::size_t(text.size()), last), expected);
}

void TTextSearchTest::agreesWithPlainSearchOnRandomText()
{
    QRandomGenerator random(1234);
    // The alphabet mixes both cases, word bytes, a blank, a newline and the '[' and '{' pair, so
    // folding and word edges are all exercised; sizeof minus 1 leaves out the terminating zero.
    const char alphabet[] = "aAbB _\n[{";
    auto randomBytes = [&](int length) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (char &c : bytes)
            c = alphabet[random.bounded(int(sizeof alphabet - 1))];
        return bytes;
    };
    for (int round = 0; round < 400; ++round) {
        const QByteArray text = randomBytes(random.bounded(1, 300));
        const QByteArray pattern = randomBytes(random.bounded(1, 5));
        const bool matchCase = random.bounded(2), wholeWord = random.bounded(2), last = random.bounded(2);
        const qsizetype first = random.bounded(int(text.size()));
        // The limit ranges from first to the text size inclusive, so an empty range, where limit
        // equals first, also occurs.
        const qsizetype limit = first + random.bounded(int(text.size() - first) + 1);
        const TTextSearch search(pattern.toStdString(), matchCase, wholeWord);
        QCOMPARE(search.FindIn(text.constData(), std::size_t(text.size()), std::size_t(first), std::size_t(limit), last),
                 NaiveFind(text, pattern, first, limit, matchCase, wholeWord, last));
    }
}

void TTextSearchTest::findsAcrossFileBlocks()
{
    constexpr qint64 Block = qint64(TTextSearch::BlockSize);
    // Three placements: a needle straddling the end of the first block, one at 2 * Block preceded
    // by a word byte that ends the previous block, and one that ends the file.
    QByteArray bytes(int(3 * Block), '.');
    bytes.replace(Block - 3, 6, "needle");      // straddles the first block end
    bytes.replace(2 * Block - 1, 7, "xneedle"); // its word byte lies in the block before
    bytes.replace(3 * Block - 6, 6, "needle");  // ends the file
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blocks.txt"));
    WriteFile(path, bytes);
    TFileReader reader;
    reader.Open(path);
    TTextSearch word("needle", true, true);
    QCOMPARE(word.FindForward(reader, 0, reader.Size()), Block - 3);
    // A start equal to the hit position still finds it; starting at Block - 2 skips it, and the
    // needle at 2 * Block is not whole, so the next hit is the one at the end.
    QCOMPARE(word.FindForward(reader, Block - 3, reader.Size()), Block - 3);
    QCOMPARE(word.FindForward(reader, Block - 2, reader.Size()), 3 * Block - 6);
    // The limit bounds where a hit may start, so a limit of 3 * Block - 6 leaves out the needle at
    // the end and nothing else qualifies.
    QCOMPARE(word.FindForward(reader, Block - 2, 3 * Block - 6), -1);
    QCOMPARE(word.FindBackward(reader, 0, reader.Size()), 3 * Block - 6);
    // Backward searches return the last hit before the limit; with the end needle left out and the
    // one at 2 * Block not whole, that is Block - 3.
    QCOMPARE(word.FindBackward(reader, 0, 3 * Block - 6), Block - 3);
    TTextSearch part("NEEDLE", false, false);
    // Without word edges and ignoring case, the needle at 2 * Block counts and is the last start
    // before 3 * Block - 6.
    QCOMPARE(part.FindBackward(reader, 0, 3 * Block - 6), 2 * Block);
    QCOMPARE(part.FindForward(reader, Block, reader.Size()), 2 * Block);
    // The range [Block - 2, 2 * Block) starts after the first needle and stops just before the
    // second, so there is no hit.
    QCOMPARE(part.FindBackward(reader, Block - 2, 2 * Block), -1);
}

QTEST_GUILESS_MAIN(TTextSearchTest)
#include "TTextSearchTest.moc"
