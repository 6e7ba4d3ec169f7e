#pragma once
// Reads records back from a log file: what the forwarder sends when a
// record's text did not stay in memory. Internal to Orbalog::Forward.
//
// A log holds, line by line (each ended by CR LF): time separators
// ("------  <date and time> ------"), records ("%6d  " and the message, which
// may itself hold CR LF), and dumps (a header line numbered like a record,
// then lines that begin with eight blanks). A record begins with a line
// carrying the number expected next (or, in a run read back after an earlier
// process, a banner line whatever its number: the numbering started again
// there); it ends where the next record or separator begins, or a backtrace
// block, or at an end the caller knows.
//
// A backtrace block (see TraceFormat.h) lies between two records: its begin
// and end lines are passed over like separators, and each kept line is read
// as an item of its own. Inside a block, a line that is neither a kept line
// nor a separator nor a record (the block was damaged) is read as a kept line
// without a time; a block that lacks its end line ends at the next separator
// or record.

#include <Orbalog/private/TFileReader.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Orbalog {

class TLogReader
{
public:
    enum class TStatus {
        Record, // read whole
        NotYet, // its bytes are not all in the file (yet)
        Mismatch, // the bytes there are not the record expected
    };

    struct TRecord
    {
        std::int32_t Number = 0; // of a kept line: the record expected after it
        bool Dump = false;
        bool Backtrace = false; // a kept line of a backtrace block: Text is its message, Micros its own time
        std::string Text; // a message; a dump's lines joined by LF, its header without the number
        std::int64_t End = 0; // where its last line ends
        std::optional<std::int64_t> Micros; // the time of the separator above it, when one was read
    };

    // The record at Offset of File (separators and a block's begin and end
    // lines before it skipped), or a kept line of a block there.
    // Expected: its number; BannerRestarts: a banner line with another
    // number is taken too. KnownEnd (or -1): where the record ends; a kept
    // line ends before it.
    TStatus Read(const TFileReader &File, std::int64_t Offset, std::int32_t Expected, bool BannerRestarts,
                 std::int64_t KnownEnd, TRecord &Out);
    // Another file, or the same one changed under the cached bytes.
    void Forget();

    // "%6d  ": the number of a record line, and the length of its prefix.
    static std::optional<std::int32_t> RecordNumber(std::string_view Line, std::size_t &PrefixLength);
    // The moment a separator line names, read with the format settings in force.
    static std::optional<std::int64_t> SeparatorTime(std::string_view Line);

private:
    // The line at Offset, without its CR LF; false when no whole line is there.
    bool LineAt(const TFileReader &File, std::int64_t Offset, std::string_view &Line, std::int64_t &Next);
    bool Fill(const TFileReader &File, std::int64_t Offset);

    const TFileReader *FFile = nullptr;
    std::int64_t FStart = 0; // file offset of FBytes[0]
    std::string FBytes;
    std::optional<std::int64_t> FSeparatorMicros;
    std::int64_t FSeparatorAt = -1; // where the line after the last separator read begins
    std::int64_t FBlockAt = -1; // where the line after the last kept line read begins
};

} // namespace Orbalog
