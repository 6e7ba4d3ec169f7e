// The lines a user marked in a viewer: kept as their numbers, painted by the
// text view through the source's UserMarked, gone to and copied.
#include <Orbalog/TTextFileViewer.h>

#include <Orbalog/Exception.h>
#include <Orbalog/private/TTextSource.h>
#include <Orbalog/private/TTextViewState.h>

#include <QApplication>
#include <QClipboard>

#include <string>

namespace Orbalog {

void TTextFileViewer::SetMarked(qint64 Line, bool Value)
{
    // Only setting a mark is checked: the viewer must be open and Line must fall within the text's
    // line count, while removing takes any number.
    if (Value && (!IsOpen() || Line < 0 || Line >= FText->Count()))
        return;
    const bool changed = Value ? FMarks.insert(Line).second : FMarks.erase(Line) != 0;
    // Marking a line that is already marked, or clearing one that is not, gives no repaint and no
    // MarksChanged.
    if (!changed)
        return;
    viewport()->update();
    Q_EMIT MarksChanged();
}

bool TTextFileViewer::IsMarked(qint64 Line) const
{
    return FMarks.contains(Line);
}

QList<qint64> TTextFileViewer::MarkedLines() const
{
    return QList<qint64>(FMarks.begin(), FMarks.end());
}

void TTextFileViewer::ClearMarks()
{
    if (FMarks.empty())
        return;
    FMarks.clear();
    viewport()->update();
    Q_EMIT MarksChanged();
}

void TTextFileViewer::ToggleMarks()
{
    if (!IsOpen() || FText->Count() == 0)
        return;
    const TTextPos start = std::min(FState->Anchor(), FState->Caret());
    const TTextPos end = std::max(FState->Anchor(), FState->Caret());
    const std::int64_t last = end.Line > start.Line && end.Column == 0 ? end.Line - 1 : end.Line;
    // The view's lines are the shown ones; marks are kept by file line.
    bool all = true;
    // If every covered line is already marked, the pass below clears them all; otherwise it marks
    // them all, so a partly marked range ends up fully marked.
    for (std::int64_t line = start.Line; line <= last && all; ++line)
        all = FMarks.contains(FileLineOfView(line));
    // MarksChanged is raised unless the set was empty both before and after.
    const bool before = !FMarks.empty();
    for (std::int64_t line = start.Line; line <= last; ++line) {
        if (all)
            FMarks.erase(FileLineOfView(line));
        else if (line < FText->Count())
            FMarks.insert(FileLineOfView(line));
    }
    viewport()->update();
    if (before || !FMarks.empty())
        Q_EMIT MarksChanged();
}

qint64 TTextFileViewer::GoToMark(bool Forward)
{
    if (!IsOpen())
        return -1;
    // Marks are file lines; one that a filter hides is passed over.
    const std::int64_t caret = FileLineOfView(FState->Caret().Line);
    // A file line counts as shown when mapping it to a view line and back gives the same line.
    const auto shown = [this](std::int64_t Line) { return FileLineOfView(ViewLineOf(Line)) == Line; };
    std::int64_t line = -1;
    if (Forward) {
        for (auto next = FMarks.upper_bound(caret); next != FMarks.end() && line < 0; ++next)
            if (shown(*next))
                line = *next;
    } else {
        // Decrementing before each test visits only marks strictly before the caret's line,
        // nearest first; going forward, upper_bound likewise passes over a mark on the caret's own
        // line.
        for (auto next = FMarks.lower_bound(caret); next != FMarks.begin() && line < 0;) {
            --next;
            if (shown(*next))
                line = *next;
        }
    }
    if (line < 0)
        return -1;
    FState->MoveCaret({ViewLineOf(line), 0}, false);
    return line;
}

QString TTextFileViewer::MarkedText()
{
    QString text;
    std::int64_t bytes = 0;
    for (const std::int64_t marked : FMarks) {
        // By the view's line; a marked line a filter hides is not copied.
        const std::int64_t line = ViewLineOf(marked);
        if (line >= FText->Count())
            break;
        if (FileLineOfView(line) != marked)
            continue;
        const std::int64_t columns = FText->Columns(line);
        // Each line adds its byte length plus 2 for the CRLF added below; the limit is checked
        // before the line's text is added.
        bytes += FText->OffsetOfColumn(line, columns) - FText->OffsetOfColumn(line, 0) + 2;
        if (bytes > FMaxCopySize)
            throw Exception("The marked lines hold more than " + std::to_string(FMaxCopySize)
                            + " bytes, which is the most that can be copied to the clipboard.");
        text += FText->CopyText({line, 0}, {line, columns});
        text += QStringLiteral("\r\n");
    }
    return text;
}

void TTextFileViewer::CopyMarkedLines()
{
    if (!IsOpen() || FMarks.empty())
        return;
    // If MarkedText throws, setText is never reached and the clipboard keeps what it held.
    QApplication::clipboard()->setText(MarkedText());
}

} // namespace Orbalog
