/*
 * Sorts a trace line into one kind by trying separator, then backtrace begin, end or line, then
 * dump line, then record; the first match wins. Only a record keeps its number and message, and it
 * becomes System when its message is a system message. A line that matches none keeps the default
 * kind.
 */
#include <Orbalog/private/TTraceLineClass.h>

#include <Orbalog/private/TraceFormat.h>

namespace Orbalog {

TTraceLineClass TTraceLineClass::OfLine(std::string_view Line)
{
    // A trailing CR is dropped so that CRLF lines are read like LF ones.
    if (Line.ends_with('\r'))
        Line.remove_suffix(1);
    TTraceLineClass read;
    if (TraceFormat::SeparatorText(Line)) {
        read.Kind = Separator;
    } else if (TraceFormat::ReadBacktraceBegin(Line) || TraceFormat::IsBacktraceEnd(Line)
               || TraceFormat::ReadBacktraceLine(Line)) {
        read.Kind = Backtrace;
    } else if (TraceFormat::IsDumpLine(Line)) {
        read.Kind = Dump;
    } else if (const auto record = TraceFormat::ReadRecordLine(Line)) {
        read.Number = record->Number;
        read.Message = record->Message;
        read.Kind = TraceFormat::IsSystemMessage(record->Message) ? System : Record;
    }
    return read;
}

bool TTraceLineClass::IsDumpStart(std::string_view Next)
{
    return Next.starts_with(TraceFormat::DumpRangePrefix);
}

std::size_t TTraceLineClass::DumpStartBytes()
{
    return TraceFormat::DumpRangePrefix.size();
}

} // namespace Orbalog
