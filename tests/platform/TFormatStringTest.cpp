// The compile-time check of literal formats against Format, the run-time
// rules it repeats: the tables of FormatCases.h row by row, the kinds of
// argument types, and random formats over random argument lists.

#include "FormatCases.h"
#include "TracingFixture.h"

#include <Orbalog/Exception.h>
#include <Orbalog/Format.h>
#include <Orbalog/FormatString.h>
#include <Orbalog/TTracing.h>

#include <QRandomGenerator>
#include <QTest>

#include <array>
#include <functional>
#include <string>
#include <vector>

using namespace Orbalog;
using Kind = FormatArg::Kind;

Q_DECLARE_METATYPE(Orbalog::TFormatProblem)

namespace {

// Whether Format takes the arguments, and what it makes of them.
template<class... Args>
bool FormatAccepts(std::string_view Fmt, std::string &Out, const Args &...Arguments)
{
    try {
        Out = Format(Fmt, {FormatArg(Arguments)...});
        return true;
    } catch (const EConvertError &) {
        return false;
    }
}

template<class... Args>
void Row(const char *Name, TFormatProblem Expected, std::string_view Fmt, const Args &...Arguments)
{
    std::string formatted;
    QTest::newRow(Name) << Expected << CheckFormat<Args...>(Fmt) << FormatAccepts(Fmt, formatted, Arguments...);
}

// A format checked at run time over kinds chosen at run time.
template<std::size_t N>
TFormatProblem CheckKinds(std::string_view Fmt, const std::vector<Kind> &Kinds)
{
    std::array<Kind, N> kinds{};
    for (std::size_t i = 0; i < N; ++i)
        kinds[i] = Kinds[i];
    return Detail::TFormatChecker<N>(Fmt, kinds).Run();
}

TFormatProblem CheckKinds(std::string_view Fmt, const std::vector<Kind> &Kinds)
{
    switch (Kinds.size()) {
    case 0:
        return CheckKinds<0>(Fmt, Kinds);
    case 1:
        return CheckKinds<1>(Fmt, Kinds);
    case 2:
        return CheckKinds<2>(Fmt, Kinds);
    default:
        return CheckKinds<3>(Fmt, Kinds);
    }
}

bool IsInteger(Kind K)
{
    return K == Kind::Int || K == Kind::UInt || K == Kind::Int64 || K == Kind::UInt64;
}

// An argument of Kind whose value, for an integer, is Value.
FormatArg Sample(Kind K, int Value, const QString &QText)
{
    static int object = 0;
    switch (K) {
    case Kind::Int:
        return FormatArg(Value);
    case Kind::UInt:
        return FormatArg(unsigned(Value));
    case Kind::Int64:
        return FormatArg(qint64(Value));
    case Kind::UInt64:
        return FormatArg(quint64(Value));
    case Kind::Float:
        return FormatArg(2.5);
    case Kind::Char:
        return FormatArg('c');
    case Kind::Text:
        return FormatArg("text");
    case Kind::QText:
        return FormatArg(QText);
    case Kind::Pointer:
        return FormatArg(&object);
    }
    return FormatArg(0);
}

// Whether Format takes arguments of these kinds for some values of the
// integers among them, each 0 to N - 1 (all within any bound, and every
// index a '*' may usefully give).
bool FormatAcceptsSome(std::string_view Fmt, const std::vector<Kind> &Kinds)
{
    const QString qtext = QStringLiteral("qtext");
    const int n = int(Kinds.size());
    int combinations = 1;
    for (Kind k : Kinds)
        combinations *= IsInteger(k) ? n : 1;
    for (int c = 0; c < combinations; ++c) {
        std::vector<FormatArg> args;
        int rest = c;
        for (Kind k : Kinds) {
            const int value = IsInteger(k) ? rest % n : 0;
            rest = IsInteger(k) ? rest / n : rest;
            args.push_back(Sample(k, value, qtext));
        }
        try {
            Format(Fmt, args);
            return true;
        } catch (const EConvertError &) {}
    }
    return false;
}

} // namespace

class TFormatStringTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    // Every row of both tables: the check finds the row's problem, and Format
    // takes the row's arguments exactly when the row fits.
    void tablesAgreeWithFormat_data();
    void tablesAgreeWithFormat();
    // The fitting table as real Trace calls: they compile, and each record
    // holds what Format makes of the same arguments.
    void fittingFormatsTraceAsFormatFormats();
    void kindsAreFormatArgKinds();
    void randomFormatsAgreeWithFormat();
    void valuesAreLeftToRunTime();
    void formatsInVariablesKeepTheRunTimeCheck();

private:
    TracingFixture fx;
};

void TFormatStringTest::tablesAgreeWithFormat_data()
{
    QTest::addColumn<TFormatProblem>("expected");
    QTest::addColumn<TFormatProblem>("found");
    QTest::addColumn<bool>("formatAccepts");
#define FIT(name, format, ...) Row(#name, TFormatProblem::None, format __VA_OPT__(, ) __VA_ARGS__);
#define MISFIT(name, problem, format, ...) Row(#name, TFormatProblem::problem, format __VA_OPT__(, ) __VA_ARGS__);
    ORBALOG_FITTING_FORMATS(FIT)
    ORBALOG_MISFIT_FORMATS(MISFIT)
#undef FIT
#undef MISFIT
}

void TFormatStringTest::tablesAgreeWithFormat()
{
    QFETCH(TFormatProblem, expected);
    QFETCH(TFormatProblem, found);
    QFETCH(bool, formatAccepts);
    QCOMPARE(found, expected);
    QCOMPARE(formatAccepts, expected == TFormatProblem::None);
}

void TFormatStringTest::fittingFormatsTraceAsFormatFormats()
{
    TTracing tracer;
    tracer.StartTrace();
    std::string formatted;
    QStringList mismatches;
    auto check = [&](const char *name, bool accepted) {
        tracer.CommitTrace();
        QByteArray log = fx.read(QStringLiteral("Trace.log"));
        log.chop(2);
        const QByteArray message = log.mid(log.lastIndexOf('\n') + 9); // after "%6d  "
        if (!accepted || message != QByteArray::fromStdString(formatted))
            mismatches << QString::fromLatin1(name);
    };
#define FIT(name, format, ...)                                                                                         \
    tracer.Trace(1, format __VA_OPT__(, ) __VA_ARGS__);                                                                \
    check(#name, FormatAccepts(format, formatted __VA_OPT__(, ) __VA_ARGS__));
    ORBALOG_FITTING_FORMATS(FIT)
#undef FIT
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(u' ')));
}

void TFormatStringTest::kindsAreFormatArgKinds()
{
    static int object = 0;
    const std::string text = "text";
    const QString qtext = QStringLiteral("q");
    const QByteArray bytes = "b";
    const char literal[] = "literal";
    char buffer[8] = "buffer";
    QStringList mismatches;
    auto same = [&](const char *name, Kind probed, const FormatArg &arg) {
        if (probed != arg.kind())
            mismatches << QString::fromLatin1(name);
    };
#define KIND(value) same(#value, Detail::FormatKindOf<std::remove_cvref_t<decltype(value)>>(), FormatArg(value))
    KIND(short(1));
    KIND(1);
    KIND(1u);
    KIND(1L);
    KIND(1UL);
    KIND(1LL);
    KIND(std::int8_t(1));
    KIND(std::uint8_t(1));
    KIND(char16_t(1));
    KIND(wchar_t(1));
    KIND('c');
    KIND(1.5);
    KIND(1.5f);
    KIND(1.5L);
    KIND(literal);
    KIND(buffer);
    KIND(static_cast<const char *>(literal));
    KIND(static_cast<char *>(buffer));
    KIND(text);
    KIND(std::string_view(text));
    KIND(qtext);
    KIND(QLatin1String("l"));
    KIND(QChar(u'c'));
    KIND(bytes);
    KIND(&object);
    KIND(static_cast<const void *>(&object));
    KIND(nullptr);
#undef KIND
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(u' ')));
    QCOMPARE(Detail::FormatKindOf<bool>(), Detail::UnknownFormatKind); // FormatArg refuses it itself
}

// Formats made of the pieces conversions are made of, over up to three
// arguments of any kind: the check fits exactly when Format takes the
// arguments for some values of the integers.
void TFormatStringTest::randomFormatsAgreeWithFormat()
{
    static const char *const pieces[]
        = {"%", "%", "%", "%", "d", "u", "x", "s", "c", "p", "e", "f", "g", "n",       "m", "i", "l",
           "z", "D", "S", "*", "*", ":", ":", "-", ".", "0", "1", "2", "9", "1000001", " ", "+", "a"};
    static const Kind kinds[] = {Kind::Int,  Kind::UInt, Kind::Int64, Kind::UInt64, Kind::Float,
                                 Kind::Char, Kind::Text, Kind::QText, Kind::Pointer};
    QRandomGenerator random(20260417);
    int fits = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string format;
        for (int i = int(random.bounded(1, 9)); i > 0; --i)
            format += pieces[random.bounded(int(std::size(pieces)))];
        std::vector<Kind> args(random.bounded(4));
        for (Kind &k : args)
            k = kinds[random.bounded(int(std::size(kinds)))];
        const bool checked = CheckKinds(format, args) == TFormatProblem::None;
        const bool accepted = FormatAcceptsSome(format, args);
        fits += checked ? 1 : 0;
        if (checked != accepted) {
            QString kindList;
            for (Kind k : args)
                kindList += QString::number(int(k)) + u' ';
            QFAIL(qPrintable(QStringLiteral("\"%1\" over kinds %2: the check says %3, Format says %4")
                                 .arg(QString::fromStdString(format), kindList,
                                      checked ? QStringLiteral("fits") : QStringLiteral("misfit"),
                                      accepted ? QStringLiteral("fits") : QStringLiteral("misfit"))));
        }
    }
    QVERIFY2(fits > 1000, "the random formats should fit often enough to test both answers");
}

// What depends on a value compiles, and Format still refuses it.
void TFormatStringTest::valuesAreLeftToRunTime()
{
    static_assert(CheckFormat<int, int>("%*d") == TFormatProblem::None);
    static_assert(CheckFormat<int, const char *>("%*:s") == TFormatProblem::None);
    QVERIFY_THROWS_EXCEPTION(EConvertError, Format("%*d", {1000001, 1}));
    QVERIFY_THROWS_EXCEPTION(EConvertError, Format("%*:s", {0, "a"})); // index 0 is the integer
}

void TFormatStringTest::formatsInVariablesKeepTheRunTimeCheck()
{
    TTracing tracer;
    tracer.StartTrace();
    const std::string held = "%d of %s";
    const std::string_view view = "%d";
    const char *pointer = "%s";
    char buffer[8] = "%c";
    const QString converted = QStringLiteral("%d");
    tracer.Trace(1, held, 1, "two");
    tracer.Trace(1, converted.toStdString(), 3);
    tracer.Trace(1, converted.toUtf8().toStdString(), 4);
    QVERIFY_THROWS_EXCEPTION(EConvertError, tracer.Trace(1, view, "not a number"));
    QVERIFY_THROWS_EXCEPTION(EConvertError, tracer.Trace(1, pointer, 5));
    QVERIFY_THROWS_EXCEPTION(EConvertError, tracer.Trace(1, buffer, "text"));
    tracer.StopTrace();
    const QByteArray log = fx.read(QStringLiteral("Trace.log"));
    QVERIFY2(log.contains("     2  1 of two\r\n     3  3\r\n     4  4\r\n"), log.constData());
}

QTEST_GUILESS_MAIN(TFormatStringTest)
#include "TFormatStringTest.moc"
