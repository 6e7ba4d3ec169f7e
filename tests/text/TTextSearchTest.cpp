// The literal search: options, Unicode case folding and word edges, block
// and window edges of a file, agreement with a plain search on random text,
// and the portable and vector builds of its byte loops.

#include <TextTestFiles.h>

#include <Orbalog/private/TFileReader.h>
#include <Orbalog/private/TTextSearch.h>
#include <Orbalog/private/TextKernels.h>
#include <Orbalog/private/Utf8.h>

#include <QChar>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Orbalog;

namespace {

// A plain reading of the rules, one character at a time.
bool Word(char32_t Code)
{
    // The underscore counts as a word character. So do letters, marks, decimal digits and
    // connector punctuation. Every other category, such as other kinds of numbers, does not.
    if (Code == '_')
        return true;
    switch (QChar::category(Code)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Punctuation_Connector:
        return true;
    default:
        return false;
    }
}

// The character that starts at At: its code (an invalid byte as Latin-1)
// and its length.
char32_t CharAt(const QByteArray &Text, qsizetype At, int &Length)
{
    // The test treats a zero length from Utf8::Sequence as an invalid sequence. The byte then
    // becomes a single character whose code equals its value, which is how the Latin-1 rows treat
    // such a byte.
    char32_t code = 0;
    Length = Utf8::Sequence(reinterpret_cast<const unsigned char *>(Text.constData()) + At,
                            std::size_t(Text.size() - At), code);
    if (Length == 0) {
        Length = 1;
        code = static_cast<unsigned char>(Text[At]);
    }
    return code;
}

// Splits text into characters from its start, the way a reader would.
std::vector<std::pair<qsizetype, char32_t>> Characters(const QByteArray &Text)
{
    // Decoding always moves forward from the start. A byte inside a valid sequence therefore never
    // begins a character.
    std::vector<std::pair<qsizetype, char32_t>> out;
    for (qsizetype at = 0; at < Text.size();) {
        int length = 0;
        out.emplace_back(at, CharAt(Text, at, length));
        at += length;
    }
    return out;
}

// Returns the first character start in [First, Limit) where the pattern matches, or the last one
// when Last is set, and -1 if there is none. Only the start is bounded: a match may run past
// Limit.
qint64 NaiveFind(const QByteArray &Text, const QByteArray &Pattern, qsizetype First, qsizetype Limit, bool MatchCase,
                 bool WholeWord, bool Last)
{
    const auto chars = Characters(Text);
    const auto pattern = Characters(Pattern);
    qint64 hit = -1;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const qsizetype at = chars[i].first;
        if (at < First || at >= Limit)
            continue;
        std::size_t k = 0;
        qsizetype end = at;
        // Compares one character at a time. Without MatchCase, both sides are simply case folded,
        // code point by code point. Byte lengths may differ, so a 3-byte text character can match
        // a 1-byte pattern character.
        for (; k < pattern.size() && i + k < chars.size(); ++k) {
            const char32_t a = chars[i + k].second, b = pattern[k].second;
            int length = 0;
            CharAt(Text, chars[i + k].first, length);
            // An invalid byte never matches a pattern character.
            char32_t decoded = 0;
            // A byte that is not valid UTF-8 ends the match even when its Latin-1 code equals the
            // pattern character.
            const bool valid
                = Utf8::Sequence(reinterpret_cast<const unsigned char *>(Text.constData()) + chars[i + k].first,
                                 std::size_t(Text.size() - chars[i + k].first), decoded)
                  != 0;
            if (!valid || (MatchCase ? a != b : QChar::toCaseFolded(a) != QChar::toCaseFolded(b)))
                break;
            end = chars[i + k].first + length;
        }
        // The pattern ran past the end of the text or a character differed.
        if (k < pattern.size())
            continue;
        // For a whole word, the characters just before and just after the match must not be word
        // characters. Invalid bytes are judged here by their Latin-1 code.
        if (WholeWord && ((i > 0 && Word(chars[i - 1].second)) || (i + k < chars.size() && Word(chars[i + k].second))))
            continue;
        Q_UNUSED(end);
        // In first mode the earliest start is returned. With Last, every later hit overwrites the
        // one before.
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
    void findsEveryHitAcrossWindows_data();
    void findsEveryHitAcrossWindows();
    void findsAcrossFileBlocks();
    void portableAndVectorLoopsAgree();
};

void TTextSearchTest::findsWithOptions_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("last");
    // The expected value is the hit's start as a byte offset, or -1. The length is HitEnd minus
    // the start, in bytes of the text.
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("length");
    const QByteArray hello = "Hello hello HELLO";
    // With case matched, only the lower-case "hello" at 6 fits.
    QTest::newRow("match case") << hello << QByteArray("hello") << true << false << false << 6 << 5;
    QTest::newRow("any case") << hello << QByteArray("hello") << false << false << false << 0 << 5;
    QTest::newRow("any case, last") << hello << QByteArray("hello") << false << false << true << 12 << 5;
    // No "HeLLo" appears with this exact case, so there is no hit.
    QTest::newRow("match case, last") << hello << QByteArray("HeLLo") << true << false << true << -1 << 0;
    const QByteArray cats = "cathedral cat concat";
    // Without whole words, the last hit is the "cat" inside "concat" at 17.
    QTest::newRow("part of words") << cats << QByteArray("cat") << true << false << true << 17 << 3;
    // Only the free-standing "cat" at 10 is a whole word. "cathedral" and "concat" are rejected.
    QTest::newRow("whole word") << cats << QByteArray("cat") << true << true << false << 10 << 3;
    QTest::newRow("whole word, last") << cats << QByteArray("CAT") << false << true << true << 10 << 3;
    // The LF is no word character, so the "cat" after it at 5 is a word, while "cats" is not.
    QTest::newRow("whole word at line start")
        << QByteArray("cats\ncat x") << QByteArray("cat") << true << true << false << 5 << 3;
    QTest::newRow("whole word at line end")
        << QByteArray("concat\r\nthe cat\r\n") << QByteArray("cat") << true << true << false << 12 << 3;
    QTest::newRow("whole word at text start and end")
        << QByteArray("cat") << QByteArray("cat") << true << true << true << 0 << 3;
    // "my_cat" and "cat2" are rejected, which leaves the last "cat" at 12.
    QTest::newRow("digits and _ are word characters")
        << QByteArray("my_cat cat2 cat") << QByteArray("cat") << true << true << false << 12 << 3;
    // "{" and "[" differ by the same bit as letter cases, yet case folding must not join them. The
    // hit is at 2.
    QTest::newRow("case folds letters only")
        << QByteArray("{x[") << QByteArray("[") << false << false << false << 2 << 1;
    // In the same way, "`" must not match "@", so "`a" is skipped and "@a" at 2 is found.
    QTest::newRow("@ is no upper-case backquote")
        << QByteArray("`a@a") << QByteArray("@A") << false << false << false << 2 << 2;
    QTest::newRow("pattern longer than text")
        << QByteArray("ab") << QByteArray("abc") << false << false << false << -1 << 0;
    // 70 padding bytes on each side keep the hit away from both ends of the text.
    QTest::newRow("hit in the vector part") << QByteArray(70, '.') + "Needle" + QByteArray(70, '.')
                                            << QByteArray("needle") << false << true << false << 70 << 6;
    // Any case by Unicode simple case folding, in the file and the pattern.
    QTest::newRow("É finds é") << QByteArray("caf\xC3\xA9 CAF\xC3\x89") << QByteArray("CAF\xC3\x89") << false << false
                               << false << 0 << 5;
    QTest::newRow("Ö finds ö") << QByteArray("Herr K\xC3\xB6the") << QByteArray("K\xC3\x96THE") << false << false
                               << false << 5 << 6;
    QTest::newRow("ö does not find Ö with match case")
        << QByteArray("K\xC3\x96the") << QByteArray("K\xC3\xB6the") << true << false << false << -1 << 0;
    QTest::newRow("final sigma finds capital sigma")
        << QByteArray("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 \xE1\xBD\x81\xCE\xB4\xCF\x8C\xCF\x82")
        << QByteArray("\xCE\xB4\xCF\x8C\xCF\x83") << false << false << false << 12 << 6;
    QTest::newRow("capital sharp s finds sharp s") << QByteArray("STRA\xE1\xBA\x9E"
                                                                 "E")
                                                   << QByteArray("stra\xC3\x9F"
                                                                 "e")
                                                   << false << false << false << 0 << 8;
    // The 1-byte pattern matches a 3-byte character at 4, so the length is 3.
    QTest::newRow("Kelvin sign finds k") << QByteArray("273 \xE2\x84\xAA") << QByteArray("k") << false << false << false
                                         << 4 << 3;
    // The pattern's first character matches the 3-byte character at 2. The 3-byte pattern then
    // spans 5 bytes.
    QTest::newRow("k before the anchor is a Kelvin sign")
        << QByteArray("x \xE2\x84\xAAzz") << QByteArray("kZZ") << false << false << false << 2 << 5;
    // The 4-byte pattern spans 5 bytes of text.
    QTest::newRow("long s finds s") << QByteArray("Me\xC5\xBF"
                                                  "s")
                                    << QByteArray("MESS") << false << false << false << 0 << 5;
    // Simple case folding does not join this letter with "i", so there is no hit.
    QTest::newRow("dotless i is no i") << QByteArray("\xC4\xB1") << QByteArray("i") << false << false << false << -1
                                       << 0;
    // Whole word by Unicode categories of the neighbours.
    QTest::newRow("curly quotes are no word characters")
        << QByteArray("\xE2\x80\x9Cthe\xE2\x80\x9D") << QByteArray("the") << true << true << false << 3 << 3;
    QTest::newRow("em dash is no word character")
        << QByteArray("word\xE2\x80\x94the\xE2\x80\x94word") << QByteArray("the") << true << true << false << 7 << 3;
    QTest::newRow("no-break space is no word character")
        << QByteArray("a\xC2\xA0the\xC2\xA0z") << QByteArray("the") << true << true << false << 3 << 3;
    // A letter right before "the" rejects the only candidate.
    QTest::newRow("CJK neighbour is a letter")
        << QByteArray("\xE6\xBC\xA2the \xE6\xBC\xA2") << QByteArray("the") << true << true << false << -1 << 0;
    QTest::newRow("CJK word between blanks")
        << QByteArray("a \xE6\xBC\xA2\xE5\xAD\x97 b") << QByteArray("\xE6\xBC\xA2\xE5\xAD\x97") << true << true << false
        << 2 << 6;
    // A combining mark after the first "cafe" counts as a word character, so the hit is the second
    // one at 7.
    QTest::newRow("combining mark after the word")
        << QByteArray("cafe\xCC\x81 cafe") << QByteArray("cafe") << true << true << false << 7 << 4;
    QTest::newRow("accented letter before the word")
        << QByteArray("\xC3\xA9the the") << QByteArray("the") << true << true << false << 6 << 3;
    // The lone byte before the first "the" reads as a Latin-1 letter, so that "the" is not a whole
    // word. The hit is at 5.
    QTest::newRow("invalid byte as Latin-1 letter")
        << QByteArray("\xE9the the") << QByteArray("the") << true << true << false << 5 << 3;
    // Here the lone byte reads as a no-break space, which is no word character, so the hit is at
    // 1.
    QTest::newRow("invalid byte as Latin-1 no-break space")
        << QByteArray("\xA0the") << QByteArray("the") << true << true << false << 1 << 3;
    // A C1 control byte is no word character, so "the" at 0 is a whole word.
    QTest::newRow("invalid C1 byte is no word character")
        << QByteArray("the\x85") << QByteArray("the") << true << true << false << 0 << 3;
    // The lone lead byte before "the" reads as a letter, so the only "the" is rejected.
    QTest::newRow("cut sequence as its Latin-1 letter")
        << QByteArray("\xC3the \xC3") << QByteArray("the") << true << true << false << -1 << 0;
    // "cafés" has a letter after the match and is rejected. The upper-case form at 7, followed by
    // "-", matches without regard to case.
    QTest::newRow("non-ASCII pattern, whole word, any case")
        << QByteArray("caf\xC3\xA9s CAF\xC3\x89-au-lait") << QByteArray("caf\xC3\xA9") << false << true << false << 7
        << 5;
    // The lone lead byte at 0 cannot start the match, so the hit is at 2.
    QTest::newRow("invalid byte never matches")
        << QByteArray("\xC3 \xC3\xA9") << QByteArray("\xC3\xA9") << false << false << false << 2 << 2;
}

void TTextSearchTest::findsWithOptions()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pattern);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(bool, last);
    QFETCH(int, expected);
    QFETCH(int, length);
    TTextSearch search(pattern.toStdString(), matchCase, wholeWord);
    // The whole text is passed, together with the searched range, so neighbours outside the range
    // can still be checked for whole words.
    const std::int64_t hit
        = search.FindIn(text.constData(), std::size_t(text.size()), 0, std::size_t(text.size()), last);
    QCOMPARE(hit, expected);
    if (hit >= 0)
        QCOMPARE(search.HitEnd() - hit, length);
}

void TTextSearchTest::agreesWithPlainSearchOnRandomText()
{
    // A fixed seed, so a failing round comes back on every run.
    QRandomGenerator random(1234);
    // ASCII, letters whose folds have other lengths, a sigma set, a mark, an
    // invalid byte, blanks and line ends.
    const QList<QByteArray> units = {"a",
                                     "A",
                                     "k",
                                     "K",
                                     "s",
                                     "S",
                                     "_",
                                     " ",
                                     "\n",
                                     "[",
                                     "\xE2\x84\xAA",
                                     "\xC5\xBF",
                                     "\xC3\xA9",
                                     "\xC3\x89",
                                     "\xCF\x83",
                                     "\xCF\x82",
                                     "\xCE\xA3",
                                     "\xCC\x81",
                                     "\xFF",
                                     "\xE2\x80\x94"};
    // With Valid set, the invalid byte and LF are skipped. Patterns never contain them, while
    // texts may.
    auto randomText = [&](int Units, bool Valid) {
        QByteArray bytes;
        for (int i = 0; i < Units; ++i) {
            const QByteArray &unit = units[random.bounded(int(units.size()))];
            if (Valid && (unit == "\xFF" || unit == "\n"))
                continue;
            bytes += unit;
        }
        return bytes;
    };
    for (int round = 0; round < 600; ++round) {
        const QByteArray text = randomText(random.bounded(1, 200), false);
        QByteArray pattern;
        // Every drawn unit can be skipped, so drawing repeats until the pattern is non-empty.
        while (pattern.isEmpty())
            pattern = randomText(random.bounded(1, 4), true);
        const bool matchCase = random.bounded(2), wholeWord = random.bounded(2), last = random.bounded(2);
        // first lies in [0, size) and limit in [first, size]. The range may therefore be empty.
        const qsizetype first = random.bounded(int(text.size()));
        const qsizetype limit = first + random.bounded(int(text.size() - first) + 1);
        TTextSearch search(pattern.toStdString(), matchCase, wholeWord);
        const qint64 expected = NaiveFind(text, pattern, first, limit, matchCase, wholeWord, last);
        const qint64 found
            = search.FindIn(text.constData(), std::size_t(text.size()), std::size_t(first), std::size_t(limit), last);
        // On a mismatch, the inputs are printed in hex so the round can be rerun by hand.
        if (found != expected)
            qWarning() << "text" << text.toHex(' ') << "pattern" << pattern.toHex(' ') << matchCase << wholeWord << last
                       << first << limit;
        QCOMPARE(found, expected);
    }
}

void TTextSearchTest::findsEveryHitAcrossWindows_data()
{
    QTest::addColumn<bool>("mapped");
    QTest::newRow("read blocks") << false;
    QTest::newRow("mapped windows") << true;
}

void TTextSearchTest::findsEveryHitAcrossWindows()
{
    // A hit every 4093 bytes over more than three read blocks: some are cut by
    // every kind of window edge, one byte into the pattern or its last.
    QFETCH(bool, mapped);
    const QByteArray needle = "K\xC3\xB6the\xE2\x84\xAA";
    const qint64 spacing = 4093;
    QByteArray bytes(int(3 * TTextSearch::BlockSize + 12345), '.');
    std::vector<qint64> hits;
    // Places the needle every 4093 bytes from 17 onward, as long as the needle and one more byte
    // still fit.
    for (qint64 at = 17; at + needle.size() < bytes.size(); at += spacing) {
        bytes.replace(at, needle.size(), needle);
        hits.push_back(at);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("windows.txt"));
    WriteFile(path, bytes);
    TFileReader reader;
    reader.Open(path);
    // The pattern differs in case from the needle and is searched as a whole word. The dots around
    // each copy are no word characters.
    TTextSearch search("k\xC3\x96THEK", false, true);
    search.SetMapped(mapped);
    std::vector<qint64> found;
    for (qint64 from = 0;;) {
        const qint64 hit = search.FindForward(reader, from, reader.Size());
        if (hit < 0)
            break;
        QCOMPARE(search.HitEnd() - hit, needle.size());
        found.push_back(hit);
        // The next search starts one byte after the hit. The start is inclusive, so the same hit
        // is not found again.
        from = hit + 1;
    }
    QCOMPARE(found, hits);
    std::vector<qint64> backward;
    for (qint64 before = reader.Size();;) {
        // Only hits starting before `before` are searched. Each hit becomes the next bound, and
        // hits are inserted at the front so the list ends up ascending.
        const qint64 hit = search.FindBackward(reader, 0, before);
        if (hit < 0)
            break;
        backward.insert(backward.begin(), hit);
        before = hit;
    }
    QCOMPARE(backward, hits);
}

void TTextSearchTest::findsAcrossFileBlocks()
{
    constexpr qint64 Block = qint64(TTextSearch::BlockSize);
    QByteArray bytes(int(3 * Block), '.');
    bytes.replace(Block - 3, 6, "needle"); // straddles the first block end
    bytes.replace(2 * Block - 1, 7, "xneedle"); // its word byte lies in the block before
    bytes.replace(3 * Block - 6, 6, "needle"); // ends the file
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blocks.txt"));
    WriteFile(path, bytes);
    TFileReader reader;
    reader.Open(path);
    TTextSearch word("needle", true, true);
    // A search starting exactly at a hit finds it, so the start offset is inclusive.
    QCOMPARE(word.FindForward(reader, 0, reader.Size()), Block - 3);
    QCOMPARE(word.FindForward(reader, Block - 3, reader.Size()), Block - 3);
    // From Block - 2, the first needle is out of range. The one at 2 * Block follows a word
    // character in the block before and is no whole word, which leaves the needle at 3 * Block -
    // 6.
    QCOMPARE(word.FindForward(reader, Block - 2, reader.Size()), 3 * Block - 6);
    // A hit that starts at the limit is excluded, so the limit is exclusive for the hit's start.
    QCOMPARE(word.FindForward(reader, Block - 2, 3 * Block - 6), -1);
    QCOMPARE(word.FindBackward(reader, 0, reader.Size()), 3 * Block - 6);
    QCOMPARE(word.FindBackward(reader, 0, 3 * Block - 6), Block - 3);
    TTextSearch part("NEEDLE", false, false);
    // Without whole words and with any case, the needle after the "x" at 2 * Block is found.
    QCOMPARE(part.FindBackward(reader, 0, 3 * Block - 6), 2 * Block);
    QCOMPARE(part.FindForward(reader, Block, reader.Size()), 2 * Block);
    // The first needle starts before Block - 2 and the second at the limit, so the range holds no
    // hit.
    QCOMPARE(part.FindBackward(reader, Block - 2, 2 * Block), -1);
}

void TTextSearchTest::portableAndVectorLoopsAgree()
{
    // The machine's build of the loops (AVX2 where there is one) and the
    // portable one give the same line counts, line ends and candidates.
    const TextKernels::TKernels &fast = TextKernels::Kernels();
    const TextKernels::TKernels &plain = TextKernels::PortableKernels();
    QRandomGenerator random(99);
    const char alphabet[] = {'a', 'b', '\r', '\n', 'x', 'X', ' '};
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes(int(random.bounded(1, 700)), Qt::Uninitialized);
        for (char &c : bytes)
            c = alphabet[random.bounded(int(sizeof alphabet))];
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
        const std::size_t length = std::size_t(bytes.size());
        const std::size_t from = std::size_t(random.bounded(int(length)));
        QCOMPARE(fast.Count(data, from, length, length), plain.Count(data, from, length, length));
        QCOMPARE(fast.NextEnd(data, from, length), plain.NextEnd(data, from, length));
        TextKernels::TIndexState a, b;
        std::vector<TextKernels::TCheckpoint> pa, pb;
        // Index fills a state and checkpoints for each build. The returned values and the states'
        // Lines, LastEnd and Longest must agree.
        QCOMPARE(fast.Index(data, 0, length, length, 0, a, pa), plain.Index(data, 0, length, length, 0, b, pb));
        QCOMPARE(a.Lines, b.Lines);
        QCOMPARE(a.LastEnd, b.LastEnd);
        QCOMPARE(a.Longest, b.Longest);
        // One pair of probes marks a candidate where the byte at the position, OR 0x20, is "x" and
        // the next byte is a space, as the loop below checks directly.
        TextKernels::TProbe first, second;
        first.Pairs = second.Pairs = 1;
        first.Or[0] = 0x20;
        first.Value[0] = 'x';
        second.Offset = 1;
        second.Value[0] = ' ';
        std::vector<std::size_t> ca, cb;
        // Records every position that a build reports through the callback.
        auto collect = [](void *Context, std::size_t At) {
            static_cast<std::vector<std::size_t> *>(Context)->push_back(At);
            return true;
        };
        // The end is length - 1, so the second probe's offset of 1 stays inside the buffer.
        fast.Probe(data, 0, length - 1, first, second, collect, &ca);
        plain.Probe(data, 0, length - 1, first, second, collect, &cb);
        QCOMPARE(ca, cb);
        // Both share their skipping of blocks: each is checked byte by byte.
        std::vector<std::size_t> expected;
        for (std::size_t at = 0; at + 1 < length; ++at)
            if ((data[at] | 0x20) == 'x' && data[at + 1] == ' ')
                expected.push_back(at);
        QCOMPARE(ca, expected);
    }
}

QTEST_GUILESS_MAIN(TTextSearchTest)
#include "TTextSearchTest.moc"
