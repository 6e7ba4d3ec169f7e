#include <Orbalog/private/TJournalTail.h>

#include <Orbalog/private/JournalText.h>
#include <Orbalog/private/TTextSearch.h>
#include <Orbalog/private/TraceFormat.h>

#include <QFileInfo>

#include <algorithm>

namespace Orbalog {

namespace {

// "N records", or for a journal that holds no record line (a backtrace
// block alone) its lines.
QString Counted(const TJournalPreview &Found)
{
    if (Found.Records > 0)
        return Found.Records == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(Found.Records);
    const qsizetype lines = Found.Text.count('\n');
    return lines == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(lines);
}

} // namespace

std::string TJournalTail::Marker(const TJournalPreview &Found, const QString &Journal)
{
    const QString records = Counted(Found);
    const QString owner = Found.OwnerAlive ? QStringLiteral("the program is running, pid %1").arg(Found.Pid)
                                           : QStringLiteral("the program ended without stopping its tracer");
    QString text = QStringLiteral("------ Not yet in the file: %1 kept in %2 (%3)").arg(records, Journal, owner);
    if (Found.CutLine)
        text += QStringLiteral("; the first line below ends the file's last line");
    return (text + QStringLiteral(" ------")).toStdString();
}

bool TJournalTail::Refresh(const QString &LogPath)
{
    // The journal beside the log, whatever spelling of the path the log was
    // opened by: a journal tells its file by device and inode.
    const TJournalPreview found = PreviewJournal(LogPath);
    const QString journal = QFileInfo(TraceFormat::JournalName(LogPath)).fileName();
    std::string text;
    QString note;
    if (found.Result == TJournalPreview::Pending) {
        ((text = Marker(found, journal)) += "\r\n").append(found.Text.constData(), std::size_t(found.Text.size()));
        if (text.back() != '\n')
            text += "\r\n";
        note = Counted(found) + QStringLiteral(" not yet in the file");
    } else if (found.Result == TJournalPreview::Unreadable) {
        // Nothing the user must act on: the view shows the file as it is.
        note = QStringLiteral("%1 not read: %2").arg(journal, found.Reason);
    }
    FOwnerAlive = found.OwnerAlive && found.Result != TJournalPreview::Unreadable;
    if (text == FText && note == FNote)
        return false;
    FText = std::move(text);
    FNote = note;
    FStarts.clear();
    // The text ends in a line end, so every line has one.
    for (std::size_t at = 0; at < FText.size(); at = FText.find('\n', at) + 1)
        FStarts.push_back(at);
    return true;
}

void TJournalTail::Clear()
{
    FText.clear();
    FStarts.clear();
    FOwnerAlive = false;
    FNote.clear();
}

std::int64_t TJournalTail::Start(std::int64_t Index) const noexcept
{
    if (Index < 0)
        return 0;
    return Index < Lines() ? std::int64_t(FStarts[std::size_t(Index)]) : Size();
}

std::string_view TJournalTail::Line(std::int64_t Index) const noexcept
{
    if (Index < 0 || Index >= Lines())
        return {};
    const std::size_t start = FStarts[std::size_t(Index)];
    std::size_t end = Index + 1 < Lines() ? FStarts[std::size_t(Index) + 1] : FText.size();
    while (end > start && (FText[end - 1] == '\n' || FText[end - 1] == '\r'))
        --end;
    return std::string_view(FText).substr(start, end - start);
}

std::int64_t TJournalTail::LineAt(std::int64_t Offset) const noexcept
{
    const auto after = std::upper_bound(FStarts.begin(), FStarts.end(), std::size_t(std::max<std::int64_t>(Offset, 0)));
    return std::max<std::int64_t>(after - FStarts.begin() - 1, 0);
}

std::int64_t TJournalTail::Find(const QString &Pattern, const TSearchOptions &Options, std::int64_t From,
                                std::int64_t Before, std::int64_t &Length) const
{
    const QByteArray bytes = Pattern.toUtf8();
    Length = 0;
    From = std::max<std::int64_t>(From, 0);
    Before = std::min(Before, Size());
    // The same refusals as the file's search: a line end never matches.
    if (bytes.isEmpty() || bytes.contains('\n') || bytes.contains('\r') || From >= Before)
        return -1;
    TTextSearch search(bytes.toStdString(), Options.MatchCase, Options.WholeWord);
    const std::int64_t hit
        = search.FindIn(FText.data(), FText.size(), std::size_t(From), std::size_t(Before), Options.Backward);
    if (hit >= 0)
        Length = search.HitEnd() - hit;
    return hit;
}

} // namespace Orbalog
