// The file viewer under filters that keep or hide lines: the view's lines
// are the shown ones, while every line the control hands out or takes is a
// line of the file.

#include <Orbalog/TTextFileViewer.h>

#include <Orbalog/private/TJournalTail.h>
#include <Orbalog/private/TShownLines.h>
#include <Orbalog/private/TTextDocument.h>
#include <Orbalog/private/TTextSource.h>
#include <Orbalog/private/TTextViewState.h>

#include <algorithm>

namespace Orbalog {

void TTextFileViewer::SetLineFilters(const QList<TLineFilterRule> &Rules)
{
    // The caret stays on its file line, or goes to the next one shown once
    // the filters have found it.
    const std::int64_t line = IsOpen() ? FileLineOfView(FState->Caret().Line) : -1;
    // The view's lines are no longer what they were.
    if (IsOpen()) {
        FMovingByItself = true;
        FState->Reset();
        FMovingByItself = false;
    }
    FShown->SetRules(Rules);
    FFilterCaretLine = line;
    OnShownChanged(false);
}

QList<TLineFilterRule> TTextFileViewer::LineFilters() const
{
    return FShown->Rules();
}

bool TTextFileViewer::IsFiltered() const noexcept
{
    return FShown->IsActive();
}

std::int64_t TTextFileViewer::ShownLineCount() const noexcept
{
    return IsOpen() ? FText->Count() : 0;
}

std::int64_t TTextFileViewer::FileLineOfShown(qint64 Index) const noexcept
{
    if (!IsOpen() || Index < 0 || Index >= FText->Count())
        return -1;
    return FileLineOfView(Index);
}

std::int64_t TTextFileViewer::FileLineOfView(std::int64_t Line) const noexcept
{
    const std::int64_t shown = FShown->Count();
    return Line < shown ? FShown->FileLine(Line) : FDocument->Lines() + (Line - shown);
}

std::int64_t TTextFileViewer::ViewLineOf(std::int64_t FileLine) const noexcept
{
    const std::int64_t lines = FDocument->Lines();
    if (FileLine < lines || !FDocument->IsCounted())
        return FShown->IndexOf(FileLine);
    return FShown->Count() + (FileLine - lines);
}

void TTextFileViewer::OnShownChanged(bool)
{
    // A list that starts over comes with new filters or a reload, which
    // reset the view themselves.
    FState->Changed();
    if (IsOpen() && FFollowing) {
        FFilterCaretLine = -1;
        FollowEnd();
    } else if (IsOpen() && FFilterCaretLine >= 0) {
        const std::int64_t at = ViewLineOf(FFilterCaretLine);
        const std::int64_t count = FText->Count();
        if (at < count || FShown->IsSettled()) {
            FFilterCaretLine = -1;
            FMovingByItself = true;
            FState->MoveCaret(FState->Snap({std::min(at, std::max<std::int64_t>(count - 1, 0)), 0}), false);
            FMovingByItself = false;
        }
    }
    Q_EMIT ShownLinesChanged();
}

std::int64_t TTextFileViewer::FindShown(const QString &Text, const TSearchOptions &Options, std::int64_t Anchor,
                                        std::int64_t Limit, std::int64_t &Length)
{
    // A hit on a hidden line does not count: the search goes on past it.
    for (;;) {
        const std::int64_t hit = FindInFile(Text, Options, Anchor, Limit, Length);
        if (hit < 0 || !FShown->IsActive() || hit >= FDocument->Size())
            return hit;
        const std::int64_t line = FDocument->LineAt(hit);
        if (FShown->FileLine(FShown->IndexOf(line)) == line)
            return hit;
        std::int64_t start = 0, end = 0;
        if (Options.Backward) {
            if (!FDocument->ContentRange(line, start, end) || start <= 0 || (Limit >= 0 && start <= Limit))
                return -1;
            Anchor = start;
        } else {
            Anchor = FDocument->ContentRange(line + 1, start, end) ? start : FDocument->Size();
            if (Limit >= 0 && Anchor >= Limit)
                return -1;
        }
    }
}

} // namespace Orbalog
