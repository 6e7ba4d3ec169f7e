// The file viewer with a live file: following the lines that arrive, a
// reload that keeps the caret line, places reached once the index has them,
// and the search that goes on off the GUI thread.

#include <Orbalog/TTextFileViewer.h>

#include <Orbalog/private/TTextDocument.h>
#include <Orbalog/private/TTextSource.h>
#include <Orbalog/private/TTextViewState.h>

#include <algorithm>

namespace Orbalog {

void TTextFileViewer::SetFollowing(bool Value)
{
    if (FFollowing == Value)
        return;
    FFollowing = Value;
    UpdateJournalPoll();
    if (FFollowing && IsOpen())
        FollowEnd();
    Q_EMIT FollowingChanged(FFollowing);
}

void TTextFileViewer::FollowEnd()
{
    const std::int64_t lines = FText->Count();
    if (lines == 0)
        return;
    FMovingByItself = true;
    if (FState->HasSelection())
        FState->ScrollToEnd();
    else
        FState->MoveCaret({lines - 1, 0}, false);
    FMovingByItself = false;
}

void TTextFileViewer::OnScrolled()
{
    // Scrolled up by hand, away from the end: following ends.
    const std::int64_t lastTop = std::max<std::int64_t>(FText->Count() - FState->VisibleRows(), 0);
    if (FFollowing && FState->TopLine() < lastTop)
        SetFollowing(false);
}

void TTextFileViewer::OnGrown()
{
    if (!IsOpen())
        return;
    // The count is told again once the new part is indexed. What reached
    // the file has left the journal: the tail is read again.
    FSettledReported = false;
    ReadJournal();
    FState->Changed();
    if (FFollowing)
        FollowEnd();
    Q_EMIT FileChanged(false);
}

void TTextFileViewer::OnReloaded()
{
    if (FSearching)
        EndSearch(false, true);
    const std::int64_t line = FState->Caret().Line;
    FSettledReported = false;
    DropJournal();
    FMovingByItself = true;
    FState->Reset();
    FMovingByItself = false;
    if (IsOpen()) {
        if (FFollowing) {
            FollowEnd();
        } else if (FPendingOffset < 0) {
            FPendingLine = line;
            TakePending();
        }
        if (FDocument->IsCounted())
            OnSettled();
    }
    FState->Changed();
    ShowStatus();
    Q_EMIT FileChanged(true);
}

void TTextFileViewer::ShowOffset(std::int64_t Offset)
{
    if (!IsOpen())
        return;
    FPendingLine = -1;
    FPendingOffset = std::max<std::int64_t>(Offset, 0);
    TakePending();
}

void TTextFileViewer::TakePending()
{
    if (!IsOpen())
        return;
    TTextPos target;
    const bool counted = FDocument->IsCounted();
    if (FPendingOffset >= 0) {
        if (!counted && FPendingOffset >= FDocument->IndexedEnd())
            return;
        target.Line = FDocument->LineAt(std::min(FPendingOffset, FDocument->Size()));
    } else if (FPendingLine >= 0) {
        if (!counted && FPendingLine >= FDocument->Lines())
            return;
        target.Line = std::min(FPendingLine, std::max<std::int64_t>(FDocument->Lines() - 1, 0));
    } else {
        return;
    }
    target.Line = std::min(ViewLineOf(target.Line), std::max<std::int64_t>(FText->Count() - 1, 0));
    FPendingLine = FPendingOffset = -1;
    FMovingByItself = true;
    FState->MoveCaret(FState->Snap(target), false);
    FMovingByItself = false;
}

TTextFileViewer::TSearchState TTextFileViewer::BeginSearch(const QString &Text, const TSearchOptions &Options)
{
    if (FSearching)
        EndSearch(false, true);
    if (!IsOpen())
        return TSearchState::NotFound;
    const TTextPos from = Options.Backward ? std::min(FState->Anchor(), FState->Caret()) : FState->Caret();
    const std::int64_t anchor = FText->OffsetOfColumn(from.Line, from.Column);
    // The stretch next to the anchor first, here: most hits are near. The
    // lines after the file, held in memory, count as near (-1: to the end).
    const std::int64_t size = FDocument->Size();
    const std::int64_t edge = Options.Backward ? std::max<std::int64_t>(std::min(anchor, size) - SearchSlice, 0)
                              : anchor + SearchSlice < size ? anchor + SearchSlice
                                                            : -1;
    std::int64_t length = 0;
    const std::int64_t hit = FindShown(Text, Options, anchor, edge, length);
    if (hit >= 0) {
        SelectHit(hit, length);
        return TSearchState::Found;
    }
    if (Options.Backward ? edge <= 0 : edge < 0)
        return TSearchState::NotFound;
    FSearching = true;
    FFindText = Text;
    FFindOptions = Options;
    FDocument->StartFind(Text, Options, edge);
    return TSearchState::Running;
}

void TTextFileViewer::CancelSearch()
{
    if (FSearching)
        EndSearch(false, true);
}

void TTextFileViewer::EndSearch(bool Found, bool Cancelled)
{
    FSearching = false;
    if (Cancelled)
        FDocument->CancelFind();
    Q_EMIT SearchFinished(Found, Cancelled);
}

void TTextFileViewer::OnFound(std::int64_t Hit, std::int64_t Length)
{
    if (!FSearching)
        return;
    // Forward, the lines after the file come after the rest of it.
    if (Hit < 0 && !FFindOptions.Backward)
        Hit = FindShown(FFindText, FFindOptions, FDocument->Size(), -1, Length);
    else if (Hit >= 0 && IsFiltered() && Hit < FDocument->Size())
        Hit = FindShown(FFindText, FFindOptions, FFindOptions.Backward ? Hit + Length : Hit, -1, Length);
    if (Hit >= 0)
        SelectHit(Hit, Length);
    EndSearch(Hit >= 0, false);
}

} // namespace Orbalog
