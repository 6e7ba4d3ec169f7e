/*
 * Holds the text a screen reader sees: a snapshot of the lines around the caret and the visible
 * rows, widened to whole blocks, joined by single newlines, with each line's start offset in a
 * table. Snapshots are taken lazily by Ensure and kept only while accessibility or a test listener
 * is active; when nobody listens, Changed drops everything. On each Changed while someone listens,
 * a fresh snapshot is compared with the old one and the difference is told as removed, inserted or
 * replaced text. After that the caret and selection offsets are told whenever they differ from the
 * ones last told.
 */
#include <Orbalog/private/TTextWindow.h>

#include <Orbalog/TTextView.h>
#include <Orbalog/private/TTextViewState.h>

#include <QAccessible>

#include <algorithm>

namespace Orbalog {

bool TTextWindow::Listened()
{
    // TestListener lets tests receive the events without a screen reader.
    return QAccessible::isActive() || TestListener;
}

void TTextWindow::Tell(QAccessibleEvent &Event)
{
    QAccessible::updateAccessibility(&Event);
    if (TestListener)
        TestListener(&Event);
}

TTextWindow::TTextWindow(TTextViewState &State)
    : FState(State)
{}

void TTextWindow::Take(TSnapshot &Into) const
{
    Into.Starts.clear();
    Into.Text.clear();
    TTextSource *source = FState.Source;
    Into.First = Into.End = source ? source->First() : 0;
    if (!source || source->Count() == 0)
        return;
    const std::int64_t first = source->First();
    const std::int64_t end = first + source->Count();
    // The caret's line is clamped into the source, so lines that dropped off do not move the
    // window.
    const std::int64_t caret = std::clamp(FState.Bounded(FState.Caret()).Line, first, end - 1);
    const std::int64_t top = FState.TopLine();
    const std::int64_t bottom = top + FState.VisibleRows();
    std::int64_t low = caret, high = caret + 1;
    // The window spans both the caret and the visible rows only when that fits within MaxSpan;
    // otherwise it spans just the caret's line.
    if (std::max(high, bottom) - std::min(low, top) <= MaxSpan) {
        low = std::min(low, top);
        high = std::max(high, bottom);
    }
    Into.First = std::max(low / Block * Block - Block, first);
    Into.End = std::min((high - 1) / Block * Block + 2 * Block, end);
    Into.Starts.reserve(std::size_t(Into.End - Into.First));
    for (std::int64_t line = Into.First; line < Into.End; ++line) {
        if (line > Into.First)
            Into.Text += QLatin1Char('\n');
        Into.Starts.push_back(int(Into.Text.size()));
        // Each line is capped at MaxLineColumns columns.
        Into.Text += source->Text(line, 0, std::min(source->Columns(line), MaxLineColumns));
    }
}

void TTextWindow::Ensure()
{
    if (!FValid) {
        Take(FNow);
        // Marked valid only while someone listens; otherwise each call takes the snapshot again.
        FValid = Listened();
    }
}

const QString &TTextWindow::Text()
{
    Ensure();
    return FNow.Text;
}

std::int64_t TTextWindow::FirstLine()
{
    Ensure();
    return FNow.First;
}

std::int64_t TTextWindow::EndLine()
{
    Ensure();
    return FNow.End;
}

int TTextWindow::OffsetOf(TTextPos Pos)
{
    Ensure();
    if (FNow.Starts.empty() || Pos.Line < FNow.First)
        return 0;
    if (Pos.Line >= FNow.End)
        return int(FNow.Text.size());
    const std::size_t index = std::size_t(Pos.Line - FNow.First);
    const int start = FNow.Starts[index];
    // Stop excludes the newline: with Starts {0, 6}, column 9 on the first line gives offset 5.
    const int stop = index + 1 < FNow.Starts.size() ? FNow.Starts[index + 1] - 1 : int(FNow.Text.size());
    return start + int(std::clamp<std::int64_t>(Pos.Column, 0, stop - start));
}

TTextPos TTextWindow::PosOf(int Offset)
{
    Ensure();
    if (FNow.Starts.empty())
        return {FNow.First, 0};
    Offset = std::clamp(Offset, 0, int(FNow.Text.size()));
    // The last start not beyond Offset marks the line; with Starts {0, 6}, offset 5 is column 5 of
    // the first line and offset 6 is column 0 of the next.
    const auto next = std::upper_bound(FNow.Starts.begin(), FNow.Starts.end(), Offset);
    const std::size_t index = std::size_t(next - FNow.Starts.begin()) - 1;
    return {FNow.First + std::int64_t(index), Offset - FNow.Starts[index]};
}

// Lines gone from the top and lines come at the end (the watch tracer's
// memo, a growing file) are told as a removal and an insertion, so a screen
// reader hears only the new lines; anything else as the one span replaced.
void TTextWindow::TellChange(const TSnapshot &Old, const TSnapshot &New) const
{
    if (Old.Text == New.Text)
        return;
    QObject *view = &FState.View();
    // The window moved down but still touches the old one.
    if (New.First > Old.First && New.First <= Old.End) {
        // Head is where New.First began in the old text; when New.First equals Old.End, all of the
        // old text is gone.
        const qsizetype head = New.First < Old.End ? Old.Starts[std::size_t(New.First - Old.First)] : Old.Text.size();
        const QStringView rest = QStringView(Old.Text).mid(head);
        if (New.Text.startsWith(rest)) {
            if (head > 0) {
                QAccessibleTextRemoveEvent removed(view, 0, Old.Text.left(head));
                Tell(removed);
            }
            if (New.Text.size() > rest.size()) {
                // The insertion offset counts in the new text, after the removal.
                QAccessibleTextInsertEvent inserted(view, int(rest.size()), New.Text.mid(rest.size()));
                Tell(inserted);
            }
            return;
        }
    }
    const qsizetype shorter = std::min(Old.Text.size(), New.Text.size());
    qsizetype prefix = 0;
    while (prefix < shorter && Old.Text[prefix] == New.Text[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The suffix stops where it would overlap the prefix; "abcXdef" to "abcYZdef" gives prefix 3
    // and suffix 3, so "X" is replaced by "YZ".
    while (suffix < shorter - prefix
           && Old.Text[Old.Text.size() - 1 - suffix] == New.Text[New.Text.size() - 1 - suffix])
        ++suffix;
    const QString gone = Old.Text.mid(prefix, Old.Text.size() - prefix - suffix);
    const QString come = New.Text.mid(prefix, New.Text.size() - prefix - suffix);
    if (gone.isEmpty()) {
        QAccessibleTextInsertEvent inserted(view, int(prefix), come);
        Tell(inserted);
    } else if (come.isEmpty()) {
        QAccessibleTextRemoveEvent removed(view, int(prefix), gone);
        Tell(removed);
    } else {
        QAccessibleTextUpdateEvent replaced(view, int(prefix), gone, come);
        Tell(replaced);
    }
}

void TTextWindow::Changed()
{
    if (!Listened()) {
        // Nobody listens: nothing is kept, and the next listener starts afresh.
        FValid = false;
        FNow = {};
        // -1 matches no offset, so the first report after someone listens again tells the caret.
        FToldCaret = FToldSelectionStart = FToldSelectionEnd = -1;
        return;
    }
    if (FValid) {
        TSnapshot next;
        Take(next);
        TellChange(FNow, next);
        FNow = std::move(next);
    } else {
        // A listener has just appeared: no text change is told, since nothing was told before.
        Take(FNow);
        FValid = true;
    }
    if (!FState.Source)
        return;
    QObject *view = &FState.View();
    const int caret = OffsetOf(FState.Bounded(FState.Caret()));
    const bool selected = FState.HasSelection();
    const int start = selected ? OffsetOf(FState.SelectionStart()) : caret;
    const int end = selected ? OffsetOf(FState.SelectionEnd()) : caret;
    if (caret != FToldCaret) {
        FToldCaret = caret;
        QAccessibleTextCursorEvent moved(view, caret);
        Tell(moved);
    }
    // A caret moving with nothing selected, before or now, changes no selection.
    const bool wasSelected = FToldSelectionStart != FToldSelectionEnd;
    const bool changed = start != FToldSelectionStart || end != FToldSelectionEnd;
    FToldSelectionStart = start;
    FToldSelectionEnd = end;
    if (changed && (selected || wasSelected)) {
        QAccessibleTextSelectionEvent selection(view, start, end);
        selection.setCursorPosition(caret);
        Tell(selection);
    }
}

} // namespace Orbalog
