// When a viewer's lines were written: a lookup in the separators' time index
// of the document, or a backtrace line's own time.
#include <Orbalog/TTextFileViewer.h>

#include <Orbalog/private/TTextDocument.h>
#include <Orbalog/private/TTextViewState.h>
#include <Orbalog/private/TTimeIndex.h>
#include <Orbalog/private/TraceFormat.h>

#include <algorithm>
#include <string_view>

namespace Orbalog {

QDateTime TTextFileViewer::LineTime(qint64 Line)
{
    std::int64_t start = 0, end = 0;
    if (!IsOpen() || Line < 0 || Line >= FDocument->Lines() || !FDocument->ContentRange(Line, start, end))
        return {};
    // A backtrace line starts with its own time; a few dozen bytes hold it.
    char head[128];
    const std::size_t got = FDocument->Reader().ReadAt(
        start, head, std::size_t(std::min<std::int64_t>(end - start, std::int64_t(sizeof head))));
    if (const auto kept = TraceFormat::ReadBacktraceLine(std::string_view(head, got)))
        if (const auto time = TraceFormat::ReadDateTime(kept->Time))
            return *time;
    return FTimes->TimeAt(start);
}

qint64 TTextFileViewer::GoToTime(const QDateTime &Time)
{
    const std::int64_t offset = IsOpen() ? FTimes->OffsetAt(Time) : -1;
    if (offset < 0)
        return -1;
    const std::int64_t line = FDocument->LineAt(offset);
    FState->MoveCaret({ViewLineOf(line), 0}, false); // the view shows the filters' lines
    return line;
}

} // namespace Orbalog
