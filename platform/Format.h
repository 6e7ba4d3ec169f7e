#pragma once
/// \file
/// Format: printf-like formatting with the rules trace files depend on.
///
///
///     %[index:][-][width][.precision]type      type: d u x e f g n m p s c
///
/// - A width pads with blanks, never zeros; '-' pads on the right instead.
/// - A precision pads integers (d u x) with leading zeros to that many digits,
///   gives the digits after the decimal point for f n m, the significant digits
///   for e g, and the largest number of characters taken from a text for s.
/// - '*' as index, width or precision takes the value from the next integer
///   argument; a negative width from '*' left-justifies.
/// - 'index:' (for example %0:s) continues from the argument of that index.
/// - d prints signed values, u and x the 32- or 64-bit unsigned pattern of a
///   negative one. e gives "d.dddE+ddd" (15 significant digits by default), f
///   two decimals by default, g the shorter of fixed and scientific without
///   trailing zeros ("1.5", "1E20", "1E-5"), n groups thousands, m is n after
///   the currency string. The separators come from FormatSettings(). A tie
///   rounds away from zero; all-zero digits carry no minus sign.
/// - s takes text (a QString as UTF-8, whose characters are never split by a
///   precision) or a char; c takes a char. Every byte passes unchanged.
/// - Hexadecimal digits are upper case; x of a negative 32-bit value shows its
///   32-bit two's complement, of a negative 64-bit value its 64 bits.
/// - p prints an address as upper-case hexadecimal digits at the pointer's full
///   width (16 in a 64-bit build).
/// - %% is a literal percent sign.
///
/// An argument list that does not fit the format (a missing argument, a type
/// the conversion does not take, an unknown conversion) raises EConvertError
/// with a message that names the format string, and so does a width,
/// precision or index above 1,000,000, from the format or from '*'.
///
/// Text is UTF-8 bytes throughout; QString arguments are converted to UTF-8.
///
/// <Orbalog/FormatString.h> checks a format written as a string literal
/// against its arguments' types by the same rules while the program builds.

#include <Orbalog/OrbalogCoreExport.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

class QString;
class QByteArray;

namespace Orbalog {

/// The largest width, precision or argument index a format may give.
inline constexpr int FormatMaxCount = 1000000;

/// One argument of Format, made implicitly from the value it stands for. It
/// refers to a text argument (std::string, QString ...) without copying it, so
/// it must not outlive it.
class FormatArg
{
public:
    /// What the argument holds.
    enum class Kind : std::uint8_t {
        Int, ///< A signed integer of up to 32 bits.
        UInt, ///< An unsigned integer of up to 32 bits.
        Int64, ///< A signed 64-bit integer.
        UInt64, ///< An unsigned 64-bit integer.
        Float, ///< A floating-point number.
        Char, ///< A char.
        Text, ///< UTF-8 (or other) bytes.
        QText, ///< A QString, written as UTF-8.
        Pointer ///< An address.
    };

    /// Any integer but bool and char: Int or Int64, UInt or UInt64 by signedness and size.
    template<class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    constexpr FormatArg(T value) noexcept // NOLINT: implicit by design
    {
        if constexpr (std::is_signed_v<T>) {
            if constexpr (sizeof(T) <= 4) {
                FKind = Kind::Int;
            } else {
                FKind = Kind::Int64;
            }
            FInt = static_cast<std::int64_t>(value);
        } else {
            if constexpr (sizeof(T) <= 4) {
                FKind = Kind::UInt;
            } else {
                FKind = Kind::UInt64;
            }
            FUInt = static_cast<std::uint64_t>(value);
        }
    }
    /// Not allowed: a flag is no number; say what it should print.
    FormatArg(bool) = delete;
    /// A char, for %c or %s.
    constexpr FormatArg(char value) noexcept
        : FKind(Kind::Char)
        , FChar(value)
    {}
    /// A number for %e, %f, %g, %n, %m.
    constexpr FormatArg(double value) noexcept
        : FKind(Kind::Float)
        , FFloat(value)
    {}
    /// A number for %e, %f, %g, %n, %m.
    constexpr FormatArg(float value) noexcept
        : FKind(Kind::Float)
        , FFloat(value)
    {}
    /// A number for %e, %f, %g, %n, %m, taken as a double.
    constexpr FormatArg(long double value) noexcept
        : FKind(Kind::Float)
        , FFloat(static_cast<double>(value))
    {}
    /// A null-terminated text for %s; nullptr is the empty text.
    constexpr FormatArg(const char *value) noexcept
        : FKind(Kind::Text)
        , FText(value ? std::string_view(value) : std::string_view())
    {}
    /// A null-terminated text for %s; nullptr is the empty text.
    constexpr FormatArg(char *value) noexcept
        : FormatArg(static_cast<const char *>(value))
    {}
    /// A text for %s.
    constexpr FormatArg(std::string_view value) noexcept
        : FKind(Kind::Text)
        , FText(value)
    {}
    /// A text for %s.
    FormatArg(const std::string &value) noexcept
        : FKind(Kind::Text)
        , FText(value)
    {}
    /// A text for %s, written as UTF-8.
    FormatArg(const QString &value) noexcept
        : FKind(Kind::QText)
        , FQText(&value)
    {}
    /// Bytes for %s, passed unchanged.
    ORBALOG_CORE_EXPORT FormatArg(const QByteArray &value) noexcept;
    /// Any object pointer, for %p.
    template<class T>
        requires(!std::is_same_v<std::remove_cv_t<T>, char>)
    constexpr FormatArg(T *value) noexcept // NOLINT: any object pointer prints as an address
        : FKind(Kind::Pointer)
        , FPointer(static_cast<const volatile void *>(value))
    {}
    /// A null address, for %p.
    constexpr FormatArg(std::nullptr_t) noexcept
        : FKind(Kind::Pointer)
        , FPointer(nullptr)
    {}

    /// What the argument holds; each accessor below is valid for its kinds only.
    Kind kind() const noexcept { return FKind; }
    std::int64_t asInt() const noexcept { return FInt; } ///< The value of an Int or Int64.
    std::uint64_t asUInt() const noexcept { return FUInt; } ///< The value of a UInt or UInt64.
    double asFloat() const noexcept { return FFloat; } ///< The value of a Float.
    char asChar() const noexcept { return FChar; } ///< The value of a Char.
    std::string_view asText() const noexcept { return FText; } ///< The bytes of a Text.
    const QString &asQText() const noexcept { return *FQText; } ///< The string of a QText.
    const volatile void *asPointer() const noexcept { return FPointer; } ///< The address of a Pointer.

private:
    Kind FKind;
    union
    {
        std::int64_t FInt;
        std::uint64_t FUInt;
        double FFloat;
        char FChar;
        std::string_view FText;
        const QString *FQText;
        const volatile void *FPointer;
    };
};

/// The arguments of one Format call.
using FormatArgs = std::span<const FormatArg>;

namespace Detail {

// The kind of FormatArg an argument of type T becomes, found by the same
// overload resolution: the declarations below repeat FormatArg's constructors
// one for one (keep them so; a test compares the two for every kind).
template<FormatArg::Kind K>
struct TFormatKindTag
{
    static constexpr FormatArg::Kind Value = K;
};

struct TFormatArgKind
{
    using Kind = FormatArg::Kind;
    template<class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    static TFormatKindTag<std::is_signed_v<T> ? (sizeof(T) <= 4 ? Kind::Int : Kind::Int64)
                                              : (sizeof(T) <= 4 ? Kind::UInt : Kind::UInt64)>
        Of(T);
    static void Of(bool) = delete;
    static TFormatKindTag<Kind::Char> Of(char);
    static TFormatKindTag<Kind::Float> Of(double);
    static TFormatKindTag<Kind::Float> Of(float);
    static TFormatKindTag<Kind::Float> Of(long double);
    static TFormatKindTag<Kind::Text> Of(const char *);
    static TFormatKindTag<Kind::Text> Of(char *);
    static TFormatKindTag<Kind::Text> Of(std::string_view);
    static TFormatKindTag<Kind::Text> Of(const std::string &);
    static TFormatKindTag<Kind::QText> Of(const QString &);
    static TFormatKindTag<Kind::Text> Of(const QByteArray &);
    template<class T>
        requires(!std::is_same_v<std::remove_cv_t<T>, char>)
    static TFormatKindTag<Kind::Pointer> Of(T *);
    static TFormatKindTag<Kind::Pointer> Of(std::nullptr_t);
};

} // namespace Detail

/// Appends Fmt formatted with Args to Out. Out keeps its capacity, so a caller
/// that reuses one buffer formats without allocating. Raises EConvertError
/// when the arguments do not fit the format; Out may then hold part of the
/// result. Any thread.
ORBALOG_CORE_EXPORT void FormatTo(std::string &Out, std::string_view Fmt, FormatArgs Args);

/// Fmt formatted with Args, by the rules above (UTF-8). Raises EConvertError
/// when the arguments do not fit the format. Any thread.
ORBALOG_CORE_EXPORT std::string Format(std::string_view Fmt, FormatArgs Args);

/// Format("%s (%d)", {name, count}): the same with the arguments in braces.
inline std::string Format(std::string_view Fmt, std::initializer_list<FormatArg> Args)
{
    return Format(Fmt, FormatArgs(Args.begin(), Args.size()));
}

} // namespace Orbalog
