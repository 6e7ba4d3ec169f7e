#pragma once
/// \file
/// The format of a Trace call, checked against the arguments' types while the
/// program builds when it is a string literal.
///
///     tracer.Trace(1, "Opening %s (%d)", name, attempt);   // checked
///     tracer.Trace(1, "%ld bytes", size);  // error: ...unknown_conversion_...
///
/// The rules are Format's (<Orbalog/Format.h>), applied to the types where
/// Format applies them to the values: an unknown conversion letter, a
/// conversion that does not take its argument's type, too few arguments, a
/// '*' whose argument is no integer, an index beyond the arguments, a format
/// that ends inside a conversion, and a written width, precision or index
/// above 1,000,000 all fail the build; extra arguments are ignored, as Format
/// ignores them. The compiler's message names the problem: it is the name of
/// the function in Orbalog::FormatCheck the check calls (one that can never
/// run while building), and the notes above it show the format and the types.
///
/// What depends on values is left to Format at run time: the value of a '*'
/// width or precision (beyond 1,000,000 it raises EConvertError), and the
/// value of a '*' index. A format with a '*' index compiles when some index
/// values make it fit.
///
/// A format held in a variable (std::string, std::string_view, const char *,
/// a char buffer, a QString's toStdString or toUtf8) compiles as before and
/// is checked by Format when the record is formatted. A constant array of
/// char only compiles as a format when it is constexpr.
///
/// The check costs nothing at run time: the format reaches Format as a
/// std::string_view, as before.

#include <Orbalog/Format.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Orbalog {

/// What keeps a format from fitting its arguments' types.
enum class TFormatProblem : std::uint8_t {
    None, ///< The format fits.
    UnknownConversion, ///< A conversion letter other than d u x e f g n m p s c.
    CutOff, ///< The format ends inside a conversion.
    TooFewArguments, ///< A conversion or a '*' finds no argument left.
    IntegerExpected, ///< d u x without an integer.
    TextExpected, ///< s without a text or a char.
    CharExpected, ///< c without a char.
    PointerExpected, ///< p without a pointer.
    FloatExpected, ///< e f g n m without a number.
    StarIntegerExpected, ///< '*' as width, precision or index without an integer.
    IndexOutOfRange, ///< "%N:" with N not below the number of arguments.
    CountTooLarge, ///< A written width, precision or index above 1,000,000.
};

/// The build errors of a literal format that does not fit. Declared, never
/// defined: the check of a literal format calls the one that names its
/// problem, which cannot happen while building, so the compiler stops there
/// and shows the name. Never call them.
namespace FormatCheck {
void unknown_conversion_letter_use_d_u_x_e_f_g_n_m_p_s_or_c(); ///< TFormatProblem::UnknownConversion.
void format_ends_inside_a_conversion(); ///< TFormatProblem::CutOff.
void too_few_arguments_for_the_format(); ///< TFormatProblem::TooFewArguments.
void d_u_x_take_an_integer_argument(); ///< TFormatProblem::IntegerExpected.
void s_takes_a_text_or_char_argument(); ///< TFormatProblem::TextExpected.
void c_takes_a_char_argument(); ///< TFormatProblem::CharExpected.
void p_takes_a_pointer_argument(); ///< TFormatProblem::PointerExpected.
void e_f_g_n_m_take_a_floating_point_argument(); ///< TFormatProblem::FloatExpected.
void star_takes_an_integer_argument(); ///< TFormatProblem::StarIntegerExpected.
void argument_index_beyond_the_arguments(); ///< TFormatProblem::IndexOutOfRange.
void width_precision_or_index_above_1000000(); ///< TFormatProblem::CountTooLarge.
} // namespace FormatCheck

namespace Detail {

// The FormatArg kind of T, or Unknown for a type FormatArg does not take
// (whose argument then fails to compile on its own, saying why).
inline constexpr auto UnknownFormatKind = static_cast<FormatArg::Kind>(0xFF);

template<class T>
consteval FormatArg::Kind FormatKindOf()
{
    if constexpr (requires { TFormatArgKind::Of(std::declval<const T &>()); })
        return decltype(TFormatArgKind::Of(std::declval<const T &>()))::Value;
    else
        return UnknownFormatKind;
}

// Format's reading of a format, step for step as Formatter::Conversion reads
// it, over argument kinds instead of values. Where Format's path depends on
// a value (a '*' index), the check follows every value the argument can
// usefully take, 0 to N - 1, each as a path of its own; the format fits when
// one path gets through. A path remembers the index values its '*' indexes
// chose, so an argument read twice as an index keeps its value.
template<std::size_t N>
class TFormatChecker
{
    using Kind = FormatArg::Kind;

    struct Path
    {
        std::size_t Next = 0;
        std::size_t Star = 0; // the argument the last '*' took
        std::array<std::size_t, N> Chosen{}; // an index argument's value + 1, 0 until chosen
        TFormatProblem Problem = TFormatProblem::None;

        constexpr bool Live() const { return Problem == TFormatProblem::None; }
        constexpr bool SameAs(const Path &Other) const { return Next == Other.Next && Chosen == Other.Chosen; }
    };

public:
    constexpr TFormatChecker(std::string_view Fmt, const std::array<Kind, N> &Kinds)
        : FFmt(Fmt)
        , FKinds(Kinds)
    {
        FPaths.push_back(Path{});
    }

    // The problem of the first path, when no path gets through.
    constexpr TFormatProblem Run()
    {
        while (FPos < FFmt.size()) {
            if (FFmt[FPos++] != '%')
                continue;
            Conversion();
            if (!AnyLive())
                return FPaths.front().Problem;
            Merge();
        }
        return TFormatProblem::None;
    }

private:
    static constexpr bool IsDigit(char C) { return C >= '0' && C <= '9'; }
    static constexpr bool IsInteger(Kind K)
    {
        return K == Kind::Int || K == Kind::UInt || K == Kind::Int64 || K == Kind::UInt64 || K == UnknownFormatKind;
    }
    static constexpr bool Takes(char Type, Kind K)
    {
        if (K == UnknownFormatKind)
            return true;
        switch (Type) {
        case 's':
            return K == Kind::Text || K == Kind::Char || K == Kind::QText;
        case 'c':
            return K == Kind::Char;
        case 'p':
            return K == Kind::Pointer;
        case 'd':
        case 'u':
        case 'x':
            return IsInteger(K);
        default:
            return K == Kind::Float; // e f g n m
        }
    }
    static constexpr TFormatProblem Misfit(char Type)
    {
        switch (Type) {
        case 's':
            return TFormatProblem::TextExpected;
        case 'c':
            return TFormatProblem::CharExpected;
        case 'p':
            return TFormatProblem::PointerExpected;
        case 'd':
        case 'u':
        case 'x':
            return TFormatProblem::IntegerExpected;
        default:
            return TFormatProblem::FloatExpected;
        }
    }

    constexpr char Peek() const { return FPos < FFmt.size() ? FFmt[FPos] : '\0'; }
    constexpr bool AtCount() const { return IsDigit(Peek()) || Peek() == '*'; }

    constexpr bool AnyLive() const
    {
        for (const Path &path : FPaths) {
            if (path.Live())
                return true;
        }
        return false;
    }

    constexpr void FailAll(TFormatProblem Problem)
    {
        for (Path &path : FPaths) {
            if (path.Live())
                path.Problem = Problem;
        }
    }

    // Paths that fail, after the first, and paths that have come to the
    // same point are dropped.
    constexpr void Merge()
    {
        for (std::size_t i = 1; i < FPaths.size();) {
            bool drop = !FPaths[i].Live();
            for (std::size_t j = 0; j < i && !drop; ++j)
                drop = FPaths[j].Live() && FPaths[j].SameAs(FPaths[i]);
            if (drop)
                FPaths.erase(FPaths.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
    }

    // Each live path takes its next argument, which a conversion of Type (or
    // a '*', for Type 0) must take.
    constexpr void TakeArgument(char Type)
    {
        for (Path &path : FPaths) {
            if (!path.Live())
                continue;
            if (path.Next >= N) {
                path.Problem = TFormatProblem::TooFewArguments;
            } else if (Type == 0 ? !IsInteger(FKinds[path.Next]) : !Takes(Type, FKinds[path.Next])) {
                path.Problem = Type == 0 ? TFormatProblem::StarIntegerExpected : Misfit(Type);
            } else {
                path.Star = path.Next;
                ++path.Next;
            }
        }
    }

    // A '*' index: each path goes on at the value its index argument has
    // (when an earlier '*' index read it) or at every value it may have.
    constexpr void StarIndex()
    {
        const std::size_t count = FPaths.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (!FPaths[i].Live())
                continue;
            const std::size_t argument = FPaths[i].Star;
            if (FPaths[i].Chosen[argument] != 0) {
                FPaths[i].Next = FPaths[i].Chosen[argument] - 1;
                continue;
            }
            for (std::size_t value = 1; value < N; ++value) {
                Path other = FPaths[i];
                other.Chosen[argument] = value + 1;
                other.Next = value;
                FPaths.push_back(other);
            }
            FPaths[i].Chosen[argument] = 1;
            FPaths[i].Next = 0;
        }
    }

    // Digits or '*'. False when written digits exceed the bound; Star tells
    // which it was.
    constexpr bool ReadCount(bool &Star, std::size_t &Value)
    {
        Star = Peek() == '*';
        if (Star) {
            ++FPos;
            TakeArgument(0);
            return true;
        }
        Value = 0;
        for (; IsDigit(Peek()); ++FPos) {
            Value = Value * 10 + static_cast<std::size_t>(Peek() - '0');
            if (Value > static_cast<std::size_t>(FormatMaxCount)) {
                FailAll(TFormatProblem::CountTooLarge);
                return false;
            }
        }
        return true;
    }

    constexpr void Conversion()
    {
        if (Peek() == '%') {
            ++FPos;
            return;
        }
        bool star = false;
        std::size_t value = 0;
        bool haveWidth = false;
        if (AtCount()) {
            if (!ReadCount(star, value))
                return;
            if (Peek() == ':') {
                ++FPos;
                if (star) {
                    StarIndex();
                } else if (value >= N) {
                    return FailAll(TFormatProblem::IndexOutOfRange);
                } else {
                    for (Path &path : FPaths)
                        path.Next = value;
                }
            } else {
                haveWidth = true;
            }
        }
        if (!haveWidth) {
            if (Peek() == '-')
                ++FPos;
            if (AtCount() && !ReadCount(star, value))
                return;
        }
        if (Peek() == '.') {
            ++FPos;
            if (AtCount() && !ReadCount(star, value))
                return;
        }
        if (FPos >= FFmt.size())
            return FailAll(TFormatProblem::CutOff);
        char type = FFmt[FPos++];
        type = type >= 'A' && type <= 'Z' ? static_cast<char>(type - 'A' + 'a') : type;
        switch (type) {
        case 'd':
        case 'u':
        case 'x':
        case 's':
        case 'c':
        case 'p':
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm':
            return TakeArgument(type);
        default:
            return FailAll(TFormatProblem::UnknownConversion);
        }
    }

    std::string_view FFmt;
    std::array<Kind, N> FKinds;
    std::size_t FPos = 0;
    std::vector<Path> FPaths;
};

// Fails the build with the name of the problem, if there is one.
consteval void RequireFit(TFormatProblem Problem)
{
    switch (Problem) {
    case TFormatProblem::None:
        return;
    case TFormatProblem::UnknownConversion:
        return FormatCheck::unknown_conversion_letter_use_d_u_x_e_f_g_n_m_p_s_or_c();
    case TFormatProblem::CutOff:
        return FormatCheck::format_ends_inside_a_conversion();
    case TFormatProblem::TooFewArguments:
        return FormatCheck::too_few_arguments_for_the_format();
    case TFormatProblem::IntegerExpected:
        return FormatCheck::d_u_x_take_an_integer_argument();
    case TFormatProblem::TextExpected:
        return FormatCheck::s_takes_a_text_or_char_argument();
    case TFormatProblem::CharExpected:
        return FormatCheck::c_takes_a_char_argument();
    case TFormatProblem::PointerExpected:
        return FormatCheck::p_takes_a_pointer_argument();
    case TFormatProblem::FloatExpected:
        return FormatCheck::e_f_g_n_m_take_a_floating_point_argument();
    case TFormatProblem::StarIntegerExpected:
        return FormatCheck::star_takes_an_integer_argument();
    case TFormatProblem::IndexOutOfRange:
        return FormatCheck::argument_index_beyond_the_arguments();
    case TFormatProblem::CountTooLarge:
        return FormatCheck::width_precision_or_index_above_1000000();
    }
}

} // namespace Detail

/// Whether Fmt fits arguments of types Args, by Format's rules; usable while
/// building (static_assert) and at run time alike.
template<class... Args>
constexpr TFormatProblem CheckFormat(std::string_view Fmt)
{
    constexpr std::array<FormatArg::Kind, sizeof...(Args)> kinds{Detail::FormatKindOf<Args>()...};
    return Detail::TFormatChecker<sizeof...(Args)>(Fmt, kinds).Run();
}

/// The format parameter of Trace: a string literal checked against Args while
/// building, or any text the program holds, checked by Format when used. It
/// refers to the text without copying it.
template<class... Args>
class TFormatString
{
public:
    /// A string literal: the build fails when it does not fit Args.
    template<std::size_t Size>
    consteval TFormatString(const char (&Fmt)[Size]) // NOLINT: implicit, like the text it stands for
        : FText(Fmt, std::char_traits<char>::length(Fmt))
    {
        Detail::RequireFit(CheckFormat<Args...>(FText));
    }

    /// A buffer filled at run time, checked when the record is formatted.
    template<std::size_t Size>
    TFormatString(char (&Fmt)[Size]) noexcept // NOLINT
        : FText(Fmt)
    {}

    /// Text held in a variable, checked when the record is formatted.
    template<class Text>
        requires(!std::is_array_v<Text> && std::is_convertible_v<const Text &, std::string_view>)
    TFormatString(const Text &Fmt) noexcept(std::is_nothrow_convertible_v<const Text &, std::string_view>) // NOLINT
        : FText(Fmt)
    {}

    /// The format's text.
    constexpr std::string_view View() const noexcept { return FText; }

private:
    std::string_view FText;
};

} // namespace Orbalog
