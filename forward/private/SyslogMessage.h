#pragma once
// One log record as one syslog message: RFC 5424 for the network, the form
// syslog(3) writes for the system's own socket, and the framings.
//
// Severity by level (facility user, 1):
//
//   | record                         | level   | severity    | PRI |
//   |--------------------------------|---------|-------------|-----|
//   | system (banner, markers)       | -1      | notice (5)  | 13  |
//   | error                          | 0       | err (3)     | 11  |
//   | ordinary                       | 1       | info (6)    | 14  |
//   | detail                         | 2 and up| debug (7)   | 15  |
//   | any other level below 0        | < -1    | notice (5)  | 13  |
//   | level not known (read back     |         | info (6)    | 14  |
//   |  from the log alone)           |         |             |     |
//   | the forwarder's own notice of  |         | warning (4) | 12  |
//   |  records lost                  |         |             |     |
//   | a kept line of a backtrace     |         | debug (7)   | 15  |
//   |  block                         |         |             |     |
//
// A kept line of a backtrace block (records below the trace level, written
// before an error) is a message of its own with its own time, MSGID
// BACKTRACE and, instead of a record number, the number of the record the
// block comes before ("before"); in the local form its message begins with
// "[backtrace] ". Collectors keep it apart from the records by either mark.
//
// Internal to Orbalog::Forward.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Orbalog::Syslog {

inline constexpr int Facility = 1; // user-level messages
inline constexpr std::string_view SdId = "orbalog@32473";
inline constexpr std::size_t HostNameLimit = 255;
inline constexpr std::size_t AppNameLimit = 48;
// A datagram carries at most this many bytes; a longer message is cut (at a
// character's edge). rsyslog and syslog-ng take 8 KiB by default.
inline constexpr std::size_t DatagramLimit = 8192;

enum class Severity { Error = 3, Warning = 4, Notice = 5, Info = 6, Debug = 7 };

Severity SeverityOf(std::optional<int> Level);
inline int Pri(Severity Value)
{
    return Facility * 8 + static_cast<int>(Value);
}

// What every message of one forwarder and one log shares, cleaned once.
struct TSource
{
    std::string HostName; // printable US-ASCII, at most 255, or "-"
    std::string AppName; // printable US-ASCII, at most 48, or "-"
    std::string Tag; // the same without '[', ']', ':' and '/', which end a tag in the local form
    std::string ProcId;
    std::string LogFile; // the log's path, escaped for a parameter value
};

// A name for a header field: every character outside printable US-ASCII
// (33..126) becomes '_', cut to Limit characters; "-" when empty.
std::string HeaderName(const QString &Name, std::size_t Limit);
TSource MakeSource(const QString &AppTitle, const QString &LogPath);

// "2026-11-12T14:02:07.123456+01:00": the moment (microseconds since the
// epoch, UTC) in the local time of Offset seconds east of UTC.
void AppendTimestamp(std::string &Out, std::int64_t Micros, int OffsetSeconds);
// The local offset at a moment, from the system's zone rules.
int LocalOffsetAt(std::int64_t Micros);

// A parameter value with '"', '\' and ']' escaped by a backslash.
void AppendParamValue(std::string &Out, std::string_view Value);
// Text as UTF-8: valid sequences as they are; any other byte as the Latin-1
// character it is (the C1 controls 0x80..0x9F, which have no visible form,
// as U+FFFD), as the viewer shows them.
void AppendUtf8(std::string &Out, std::string_view Bytes);

struct TRecordFields
{
    std::int32_t Number = 0;
    std::optional<int> Level; // not known for a record read back from the log alone
    std::optional<std::int64_t> Micros; // the record's time, UTC; not known: NILVALUE
    bool Dump = false;
    bool Backtrace = false; // a kept line: Number is the record it comes before
    std::string_view Text; // message, or a dump's lines joined by LF
};

inline constexpr std::string_view BacktraceMark = "[backtrace] ";

// <PRI>1 TIMESTAMP HOSTNAME APP-NAME PROCID MSGID [orbalog@32473 rec level file] BOM MSG
// (a kept line: [orbalog@32473 before file])
void AppendRecord(std::string &Out, const TSource &Source, const TRecordFields &Record);
// The notice of records lost before they could be sent (MSGID LOST).
void AppendLostNotice(std::string &Out, const TSource &Source, std::int64_t Micros, std::string_view Text,
                      std::int64_t Count, std::int32_t First, std::int32_t Last);
// The form syslog(3) gives the system's socket: <PRI>Mmm dd hh:mm:ss APP[PID]: MSG
void AppendLocal(std::string &Out, const TSource &Source, const TRecordFields &Record);

// Octet counting (RFC 6587, RFC 5425): "LENGTH SP MESSAGE".
void AppendOctetCounted(std::string &Out, std::string_view Message);
// Cuts a message to Limit bytes, never inside a UTF-8 sequence.
void CutTo(std::string &Message, std::size_t Limit);
// Cuts a message longer than Limit bytes (at least CutMarkRoom) so that it
// ends, within Limit, with a mark saying it was cut and how long it was:
// " [cut: 1048612 bytes]". A collector that would cut it itself (or, as
// rsyslog past its frame limit, split the rest into messages of their own)
// receives one message, whole.
inline constexpr std::size_t CutMarkRoom = 32;
void CutMarked(std::string &Message, std::size_t Limit);

} // namespace Orbalog::Syslog
