#pragma once
// The two tables of literal formats: those that must compile as Trace calls
// and those that must not, each misfit with the problem the build names.
//
// One table serves three checks, so that the compile-time rules and Format
// cannot drift apart:
//  - TFormatStringTest compiles every fitting row as a real Trace call, and
//    checks every row of both tables at run time: CheckFormat finds the
//    row's problem (or none), and Format accepts the row's arguments exactly
//    when the row fits;
//  - FormatCheckBuild (FormatCheckBuild.cmake) compiles every misfit as a
//    Trace call of its own and requires the build to fail naming the problem.
//
//   FIT(name, format, arguments...)
//   MISFIT(name, problem, format, arguments...)

#include <Orbalog/FormatString.h>

#include <QByteArray>
#include <QChar>
#include <QLatin1String>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace FormatCases {

inline int Number = 42;
inline const char *const Text = "text";
inline const std::string StdText = "std::string";

} // namespace FormatCases

// clang-format off
#define ORBALOG_FITTING_FORMATS(FIT) \
    FIT(plain_text, "no conversion at all") \
    FIT(percent_sign, "100%%") \
    FIT(d_of_int, "%d", 7) \
    FIT(d_of_unsigned, "%d", 7u) \
    FIT(d_of_short, "%d", short(7)) \
    FIT(d_of_long, "%d", 7L) \
    FIT(d_of_long_long, "%d", 7LL) \
    FIT(d_of_size_t, "%d", std::size_t(7)) \
    FIT(u_of_negative_int, "%u", -1) \
    FIT(x_of_uint8, "%x", std::uint8_t(200)) \
    FIT(upper_case_letters, "%D %X %S %E", 1, 2, "s", 1.5) \
    FIT(zero_is_a_width, "%05d", 7) \
    FIT(width_and_left, "%5d|%-5d|", 1, 2) \
    FIT(precision_of_integer, "%.3d", 7) \
    FIT(empty_precision, "%.d", 7) \
    FIT(s_of_literal, "%s", "literal") \
    FIT(s_of_char_pointer, "%s", FormatCases::Text) \
    FIT(s_of_std_string, "%s", FormatCases::StdText) \
    FIT(s_of_string_view, "%s", std::string_view("view")) \
    FIT(s_of_qstring, "%s", QStringLiteral("qstring")) \
    FIT(s_of_qbytearray, "%s", QByteArray("bytes")) \
    FIT(s_of_qlatin1string, "%s", QLatin1String("latin1")) \
    FIT(s_of_qchar, "%s", QChar(u'q')) \
    FIT(s_of_char, "%s", 'c') \
    FIT(c_of_char, "%c", 'c') \
    FIT(p_of_pointer, "%p", &FormatCases::Number) \
    FIT(p_of_null, "%p", nullptr) \
    FIT(f_of_double, "%6.2f", 2.5) \
    FIT(e_of_float, "%e", 2.5f) \
    FIT(g_of_long_double, "%g", 2.5L) \
    FIT(n_and_m, "%n %m", 1234.5, 1.5) \
    FIT(star_width, "%*d", 5, 42) \
    FIT(star_width_left, "%-*d|", 5, 42) \
    FIT(star_width_unsigned, "%*d", 5u, 42) \
    FIT(star_precision, "%.*f", 1, 2.25) \
    FIT(star_width_and_precision, "%*.*s", 6, 2, "abcdef") \
    FIT(index, "%1:s %0:s", "a", "b") \
    FIT(index_then_next, "%1:s %s", "a", "b", "c") \
    FIT(index_repeats, "%0:s%0:s%s", "a", "b") \
    FIT(index_with_width, "%1:6d|", 1, 2) \
    FIT(index_with_left, "%0:-4d|", 7) \
    FIT(star_index, "%*:s", 1, "a") \
    FIT(star_index_read_twice, "%s%*:s%0:s%*:s", "x", 2, "y") \
    FIT(extra_arguments_ignored, "%d", 1, "two", 3.0) \
    FIT(width_at_the_bound, "%1000000d", 1) \
    FIT(dump_header, "%6d:%6d  %s: %s[%p]", 3, 4, "Receive", "Frame", &FormatCases::Number)

#define ORBALOG_MISFIT_FORMATS(MISFIT) \
    MISFIT(i_is_no_conversion, UnknownConversion, "%i", 7) \
    MISFIT(long_modifier, UnknownConversion, "%ld", 7L) \
    MISFIT(long_long_modifier, UnknownConversion, "%lld", 7LL) \
    MISFIT(size_modifier, UnknownConversion, "%zu", std::size_t(7)) \
    MISFIT(blank_flag, UnknownConversion, "% d", 7) \
    MISFIT(plus_flag, UnknownConversion, "%+d", 7) \
    MISFIT(hash_flag, UnknownConversion, "%#x", 7) \
    MISFIT(percent_after_minus, UnknownConversion, "%-%") \
    MISFIT(minus_after_width, UnknownConversion, "%5-d", 7) \
    MISFIT(unknown_letter, UnknownConversion, "%q", 7) \
    MISFIT(percent_at_the_end, CutOff, "abc%") \
    MISFIT(end_after_width, CutOff, "%5", 7) \
    MISFIT(end_after_point, CutOff, "%5.", 7) \
    MISFIT(end_after_index, CutOff, "%1:", 1, 2) \
    MISFIT(no_arguments, TooFewArguments, "%d") \
    MISFIT(second_argument_missing, TooFewArguments, "%s %d", "a") \
    MISFIT(star_without_its_value, TooFewArguments, "%*d", 5) \
    MISFIT(index_then_too_few, TooFewArguments, "%1:s %s", "a", "b") \
    MISFIT(d_of_text, IntegerExpected, "%d", "seven") \
    MISFIT(d_of_double, IntegerExpected, "%d", 1.5) \
    MISFIT(d_of_char, IntegerExpected, "%d", 'c') \
    MISFIT(x_of_pointer, IntegerExpected, "%x", &FormatCases::Number) \
    MISFIT(u_of_qstring, IntegerExpected, "%u", QStringLiteral("1")) \
    MISFIT(s_of_int, TextExpected, "%s", 7) \
    MISFIT(s_of_pointer, TextExpected, "%s", &FormatCases::Number) \
    MISFIT(c_of_int, CharExpected, "%c", 65) \
    MISFIT(c_of_text, CharExpected, "%c", "x") \
    MISFIT(p_of_int, PointerExpected, "%p", 7) \
    MISFIT(p_of_text, PointerExpected, "%p", "text") \
    MISFIT(f_of_int, FloatExpected, "%f", 7) \
    MISFIT(e_of_qstring, FloatExpected, "%e", QStringLiteral("1.5")) \
    MISFIT(star_of_double, StarIntegerExpected, "%*d", 1.5, 7) \
    MISFIT(star_of_text, StarIntegerExpected, "%.*f", "2", 1.5) \
    MISFIT(star_index_of_text, StarIntegerExpected, "%*:d", "0", 7) \
    MISFIT(star_index_nowhere_fits, PointerExpected, "%*:p", 1, 2.5) \
    MISFIT(star_index_read_twice_keeps_its_value, IntegerExpected, "%s%*:s%0:s%*:d", "x", 2, "y", 4) \
    MISFIT(index_beyond_the_arguments, IndexOutOfRange, "%2:d", 1, 2) \
    MISFIT(width_past_the_bound, CountTooLarge, "%1000001d", 1) \
    MISFIT(precision_past_the_bound, CountTooLarge, "%.1000001s", "x") \
    MISFIT(index_past_the_bound, CountTooLarge, "%1000001:d", 1)
// clang-format on

namespace FormatCases {

// The name of the function the build error shows for Problem.
constexpr std::string_view ProblemFunction(Orbalog::TFormatProblem Problem)
{
    using P = Orbalog::TFormatProblem;
    switch (Problem) {
    case P::None:
        return "";
    case P::UnknownConversion:
        return "unknown_conversion_letter_use_d_u_x_e_f_g_n_m_p_s_or_c";
    case P::CutOff:
        return "format_ends_inside_a_conversion";
    case P::TooFewArguments:
        return "too_few_arguments_for_the_format";
    case P::IntegerExpected:
        return "d_u_x_take_an_integer_argument";
    case P::TextExpected:
        return "s_takes_a_text_or_char_argument";
    case P::CharExpected:
        return "c_takes_a_char_argument";
    case P::PointerExpected:
        return "p_takes_a_pointer_argument";
    case P::FloatExpected:
        return "e_f_g_n_m_take_a_floating_point_argument";
    case P::StarIntegerExpected:
        return "star_takes_an_integer_argument";
    case P::IndexOutOfRange:
        return "argument_index_beyond_the_arguments";
    case P::CountTooLarge:
        return "width_precision_or_index_above_1000000";
    }
    return "";
}

} // namespace FormatCases
