#pragma once
// The exception family every Orbalog operation raises. Nothing in the library
// catches these: they reach whoever called the public operation.

#include <Orbalog/OrbalogCoreExport.h>

#include <exception>
#include <string>

namespace Orbalog {

/// The base of every exception Orbalog raises; catch it to catch them all.
class ORBALOG_CORE_EXPORT Exception : public std::exception
{
public:
    /// An exception with a message (UTF-8).
    explicit Exception(std::string message);
    ~Exception() override;

    /// The message, UTF-8.
    const std::string &Message() const noexcept { return FMessage; }
    /// The message, UTF-8.
    const char *what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

/// A failed open, write, flush or close of a text file. ErrorCode is the
/// operating system's errno (or one of the codes below for faults the library
/// detects itself); the message names the file and the reason.
class ORBALOG_CORE_EXPORT EInOutError : public Exception
{
public:
    static constexpr int FileNotAssigned = 102; ///< The file was used before a path was given to it.
    static constexpr int FileNotOpen = 103; ///< The file was written, flushed or closed while not open.

    /// An error with its code (an errno value or one of the codes above) and message (UTF-8).
    EInOutError(int errorCode, std::string message);
    ~EInOutError() override;

    /// The errno value of the failed call, or FileNotAssigned or FileNotOpen.
    int ErrorCode() const noexcept { return FErrorCode; }

private:
    int FErrorCode;
};

/// A text that is no valid value (a date, a number) or a format string that
/// does not fit its arguments.
class ORBALOG_CORE_EXPORT EConvertError : public Exception
{
public:
    using Exception::Exception;
    ~EConvertError() override;
};

/// An index outside the range of the data it addresses.
class ORBALOG_CORE_EXPORT ERangeError : public Exception
{
public:
    using Exception::Exception;
    ~ERangeError() override;
};

} // namespace Orbalog
