#pragma once
// What a line of a trace file is, told by the format's own readers: a time
// separator, a system record (the banner, a start, restart or end marker, a
// journal's note), a line of a dump (its header and every line after it), a
// line of a backtrace block (its begin and end lines too), another record, or
// any other line. One line at a time, so that a view classifies only the lines
// it paints: the line after it is looked at only for a record line, since a
// dump's header is a record line followed by the dump's range line.

#include <cstdint>
#include <string_view>

namespace Orbalog {

struct TTraceLineClass
{
    enum TKind {
        Other,
        Record,
        Separator,
        System,
        Dump,
        Backtrace,
    };

    TKind Kind = Other;
    // For a record (a system one, a dump's header): its number and message,
    // which points into the line classified.
    std::int32_t Number = -1;
    std::string_view Message;

    // Line and Next without their line ends; NextOf gives the line after it
    // (only the first bytes are needed: DumpRangePrefix's length).
    template<class NextLine>
    static TTraceLineClass Of(std::string_view Line, NextLine &&NextOf)
    {
        TTraceLineClass read = OfLine(Line);
        if (read.Kind == Record && IsDumpStart(NextOf()))
            read.Kind = Dump;
        return read;
    }
    // The class Line has alone: a dump's header reads as a Record.
    static TTraceLineClass OfLine(std::string_view Line);
    // Whether Next, the line after a record line, makes that record a dump's header.
    static bool IsDumpStart(std::string_view Next);
    // The bytes of a following line IsDumpStart needs.
    static std::size_t DumpStartBytes();
};

} // namespace Orbalog
