#include <Orbalog/private/TTraceLineClass.h>

#include <Orbalog/TTracerEngine.h>
#include <Orbalog/private/TraceFormat.h>

namespace Orbalog {

namespace {

// The tracer's own records: its banner, and the markers it writes at a start,
// a restart, an end and about a journal, all between these.
constexpr std::string_view SystemOpen = "<<<<<< ";
constexpr std::string_view SystemClose = " >>>>>>";

bool IsBanner(std::string_view Message)
{
    const std::string_view banner = TTracerEngine::Banner;
    // The run of '=' that opens the banner, and the one that closes it; the
    // version between them may be another program's.
    const std::string_view open = banner.substr(0, banner.find_first_not_of('='));
    const std::string_view close = banner.substr(banner.find_last_not_of('=') + 1);
    return Message.size() > open.size() + close.size() && Message.starts_with(open) && Message.ends_with(close);
}

} // namespace

TTraceLineClass TTraceLineClass::OfLine(std::string_view Line)
{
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
        const bool system = (record->Message.size() >= SystemOpen.size() + SystemClose.size()
                             && record->Message.starts_with(SystemOpen) && record->Message.ends_with(SystemClose))
                            || IsBanner(record->Message);
        read.Kind = system ? System : Record;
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
