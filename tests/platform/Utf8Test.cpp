// The one UTF-8 rule: encoding (a lone surrogate as '?', as QString::toUtf8
// and the trace files have it), decoding (an invalid byte as its Latin-1
// character, C1 controls as U+FFFD), and the edges of valid sequences.

#include <Orbalog/private/Utf8.h>

#include <QTest>

#include <string>
#include <vector>

using namespace Orbalog;

// Tests the UTF-8 helpers three ways: single code points are encoded with Append and read back
// with Sequence, byte runs are decoded one character at a time with Decode, and UTF-16 text is
// encoded with AppendUtf16 and compared with QString::toUtf8. Each test takes its rows from the
// data function of the same name through QTest columns. The metatype declaration lets
// std::u32string serve as a column type in the decoding rows.
Q_DECLARE_METATYPE(std::u32string)

namespace {

// Every character of Bytes as the decoder reads it.
std::u32string DecodeAll(const QByteArray &Bytes)
{
    std::u32string out;
    // Decode takes unsigned bytes, so the signed chars of the QByteArray are reinterpreted rather
    // than converted.
    const auto *data = reinterpret_cast<const unsigned char *>(Bytes.constData());
    for (qsizetype at = 0; at < Bytes.size();) {
        int length = 0;
        // Decode stores in length how many bytes it consumed, and the loop advances by that count,
        // so it relies on length being at least 1 for any input that is not empty. For example,
        // "overlong three" consumes one byte at a time, giving U+00E0, U+FFFD and U+00AF.
        out += Utf8::Decode(data + at, std::size_t(Bytes.size() - at), length);
        at += length;
    }
    return out;
}

} // namespace

class Utf8Test : public QObject
{
    Q_OBJECT

private slots:
    void encodes_data();
    void encodes();
    void decodes_data();
    void decodes();
    void encodesUtf16LikeQt_data();
    void encodesUtf16LikeQt();
};

void Utf8Test::encodes_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("NUL") << 0u << QByteArray("\0", 1);
    QTest::newRow("last ASCII") << 0x7Fu << QByteArray("\x7F");
    QTest::newRow("first of two") << 0x80u << QByteArray("\xC2\x80");
    QTest::newRow("last of two") << 0x7FFu << QByteArray("\xDF\xBF");
    QTest::newRow("first of three") << 0x800u << QByteArray("\xE0\xA0\x80");
    QTest::newRow("before the surrogates") << 0xD7FFu << QByteArray("\xED\x9F\xBF");
    QTest::newRow("lone high surrogate") << 0xD800u << QByteArray("?");
    QTest::newRow("lone low surrogate") << 0xDFFFu << QByteArray("?");
    QTest::newRow("after the surrogates") << 0xE000u << QByteArray("\xEE\x80\x80");
    QTest::newRow("replacement character") << 0xFFFDu << QByteArray("\xEF\xBF\xBD");
    QTest::newRow("first of four") << 0x10000u << QByteArray("\xF0\x90\x80\x80");
    QTest::newRow("last code point") << 0x10FFFFu << QByteArray("\xF4\x8F\xBF\xBF");
    QTest::newRow("beyond Unicode") << 0x110000u << QByteArray("?");
}

void Utf8Test::encodes()
{
    QFETCH(uint, code);
    QFETCH(QByteArray, bytes);
    // Starting from "x" shows that Append adds to the string instead of replacing it.
    std::string out = "x";
    Utf8::Append(out, char32_t(code));
    QCOMPARE(QByteArray::fromStdString(out), "x" + bytes);
    // What is written reads back as the character, where it has a form.
    if (bytes != "?") {
        char32_t back = 0;
        // Sequence returns the number of bytes it took and writes the code point to back, so
        // comparing with bytes.size() requires the whole sequence to have been consumed.
        QCOMPARE(
            Utf8::Sequence(reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size()), back),
            int(bytes.size()));
        QCOMPARE(uint(back), code);
    }
}

void Utf8Test::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::u32string>("characters");
    QTest::newRow("ASCII") << QByteArray("ab") << std::u32string(U"ab");
    QTest::newRow("two, three and four bytes")
        << QByteArray("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80") << std::u32string(U"\u00E9\u20AC\U0001F600");
    QTest::newRow("Latin-1 text") << QByteArray("caf\xE9 \xFC") << std::u32string(U"caf\u00E9 \u00FC");
    QTest::newRow("C1 byte") << QByteArray("a\x85z") << std::u32string(U"a\uFFFDz");
    QTest::newRow("lone continuation") << QByteArray("\xBF") << std::u32string(U"\u00BF");
    QTest::newRow("overlong two") << QByteArray("\xC0\xAF") << std::u32string(U"\u00C0\u00AF");
    QTest::newRow("overlong three") << QByteArray("\xE0\x80\xAF") << std::u32string(U"\u00E0\uFFFD\u00AF");
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << std::u32string(U"\u00ED\u00A0\uFFFD");
    // F4 90 would start a value above U+10FFFF, so F4 falls back to Latin-1, and each of 90 80 80
    // is a C1 byte that becomes U+FFFD.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << std::u32string(U"\u00F4\uFFFD\uFFFD\uFFFD");
    QTest::newRow("cut by the end") << QByteArray("a\xE2\x82") << std::u32string(U"a\u00E2\uFFFD");
    // The ASCII 'z' ends the sequence early, so C3 stands alone as its Latin-1 character and 'z'
    // is still read.
    QTest::newRow("cut by ASCII") << QByteArray("\xC3z") << std::u32string(U"\u00C3z");
    QTest::newRow("bytes never valid") << QByteArray("\xF5\xFF") << std::u32string(U"\u00F5\u00FF");
}

void Utf8Test::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::u32string, characters);
    QCOMPARE(DecodeAll(bytes), characters);
}

void Utf8Test::encodesUtf16LikeQt_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("pair") << QStringLiteral("a\U0001F600b");
    QTest::newRow("lone high, then a letter") << QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y");
    QTest::newRow("lone low") << QString(QChar(0xDC00));
    QTest::newRow("high at the end") << QStringLiteral("z") + QChar(0xDBFF);
    // The first high surrogate is followed by another high, so it is lone, while the second one
    // pairs with the low.
    QTest::newRow("two highs, then a low") << QString(QChar(0xD800)) + QChar(0xD801) + QChar(0xDC00);
    QTest::newRow("mixed") << QStringLiteral("Grüße, 世界");
}

// The trace files have always held what QString::toUtf8 makes of a QString
// argument: the encoder keeps to it.
void Utf8Test::encodesUtf16LikeQt()
{
    QFETCH(QString, text);
    std::string out;
    // utf16() gives the code units as ushort, and text.size() counts code units, so begin + size
    // is the end even when the text holds pairs.
    const auto *begin = reinterpret_cast<const char16_t *>(text.utf16());
    Utf8::AppendUtf16(out, begin, begin + text.size());
    QCOMPARE(QByteArray::fromStdString(out), text.toUtf8());
}

QTEST_GUILESS_MAIN(Utf8Test)
#include "Utf8Test.moc"
