#pragma once
// Dates and times: a settable clock, the date-and-time texts of trace files and
// the date conversions of the disable date.
//
// A TDateTime counts days since 1899-12-30; its fraction is the time of day.
// Texts follow the format settings: a short date pattern and a long time
// pattern in Qt's pattern letters (d dd M MM yyyy, H HH h hh m mm s ss z zzz,
// AP ap, text in single quotes). Years are always written with four digits;
// h and hh count 1..12 when the pattern shows AP or ap, as in Qt.

#include <Orbalog/OrbalogCoreExport.h>

#include <QString>

#include <string>
#include <string_view>

class QLocale;

namespace Orbalog {

/// A moment: days since 1899-12-30 (local time), the fraction the time of day.
using TDateTime = double;

/// How dates, times and numbers are written into trace files and read from settings.
struct ORBALOG_CORE_EXPORT TFormatSettings
{
    QString ShortDateFormat = QStringLiteral("dd/MM/yyyy"); ///< Date pattern, Qt's letters (DisableOnDate, separators).
    QString LongTimeFormat = QStringLiteral("HH:mm:ss"); ///< Time pattern of separator lines, Qt's letters.
    char DecimalSeparator = '.'; ///< Decimal point of %f, %e, %g, %n and %m.
    char ThousandSeparator = ','; ///< Group separator of %n and %m.
    std::string CurrencyString = "$"; ///< Currency text %m writes (UTF-8).
};

/// The user's settings from the system locale, with any two-digit year pattern
/// widened to four digits.
ORBALOG_CORE_EXPORT TFormatSettings SystemFormatSettings();
/// The settings of any locale. Day and month names become numbers (the
/// locale's order kept, "/" between); time zones and letters the texts cannot
/// show are left out of the time.
ORBALOG_CORE_EXPORT TFormatSettings LocaleFormatSettings(const QLocale &Locale);
/// The settings in force (the system's until an application or a test sets
/// its own). The reference stays valid until the next SetFormatSettings.
ORBALOG_CORE_EXPORT const TFormatSettings &FormatSettings();
/// Replaces the settings every tracer of the process writes with, from the
/// next separator line on. Call it on one thread while no other traces.
ORBALOG_CORE_EXPORT void SetFormatSettings(const TFormatSettings &Settings);

/// A source of the current moment, to replace the system clock (SetClock).
class ORBALOG_CORE_EXPORT TClock
{
public:
    virtual ~TClock();
    /// The current moment. Called on every thread that traces.
    virtual TDateTime Now() = 0;
};

/// A clock that always answers the same moment until set to another (tests).
class ORBALOG_CORE_EXPORT TFixedClock : public TClock
{
public:
    /// Stands at Value.
    explicit TFixedClock(TDateTime Value)
        : FValue(Value)
    {}
    /// Moves to Value. Not synchronised: set it while no other thread traces.
    void Set(TDateTime Value) { FValue = Value; }
    /// The moment last set.
    TDateTime Now() override { return FValue; }

private:
    TDateTime FValue;
};

/// A clock that answers Start, then moves on by Step (in days) at every call (tests).
class ORBALOG_CORE_EXPORT TSteppingClock : public TClock
{
public:
    /// First answers Start; Step is in days (1.0 / 86400 is a second).
    TSteppingClock(TDateTime Start, TDateTime Step)
        : FValue(Start)
        , FStep(Step)
    {}
    /// The next moment. Not synchronised: one thread at a time.
    TDateTime Now() override;

private:
    TDateTime FValue;
    TDateTime FStep;
};

/// Installs the clock Now() asks (not owned: it must outlive its use);
/// nullptr restores the system clock. Call it while no other thread traces.
ORBALOG_CORE_EXPORT void SetClock(TClock *Clock);

/// The current moment, from the clock installed with SetClock.
ORBALOG_CORE_EXPORT TDateTime Now();
/// Today, without a time part.
ORBALOG_CORE_EXPORT TDateTime Date();

/// The moment of a calendar date at midnight. Raises EConvertError for a date that does not exist.
ORBALOG_CORE_EXPORT TDateTime EncodeDate(int Year, int Month, int Day);
/// A time of day as a fraction of a day. Raises EConvertError for a time that does not exist.
ORBALOG_CORE_EXPORT TDateTime EncodeTime(int Hour, int Minute, int Second, int MilliSecond = 0);
/// EncodeDate plus EncodeTime; raises EConvertError as they do.
ORBALOG_CORE_EXPORT TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second,
                                             int MilliSecond = 0);
/// The calendar date of a moment.
ORBALOG_CORE_EXPORT void DecodeDate(TDateTime Value, int &Year, int &Month, int &Day);

/// The short date, a blank and the long time (FormatSettings), in UTF-8: the text of separator lines.
ORBALOG_CORE_EXPORT std::string DateTimeToStr(TDateTime Value);
/// The short date (FormatSettings), in UTF-8.
ORBALOG_CORE_EXPORT std::string DateToStr(TDateTime Value);
/// The long time (FormatSettings), in UTF-8.
ORBALOG_CORE_EXPORT std::string TimeToStr(TDateTime Value);

/// Parses a date in the short date format: day, month and year in the order the
/// pattern gives them, separated by any non-digits. A year of one or two digits
/// falls in the hundred years around today (so "30" is 2030 in 2026). A text
/// that is no date raises EConvertError "'Text' is not a valid date".
ORBALOG_CORE_EXPORT TDateTime StrToDate(std::string_view Text);

/// DateTimeToStr(Now()) for the trace hot path: the text is formatted again
/// only when the clock has moved past what the text shows (once a second with
/// the usual formats) or the format settings have changed. The text belongs
/// to the calling thread and is valid until its next call.
ORBALOG_CORE_EXPORT const std::string &CurrentDateTimeText();

} // namespace Orbalog
