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
    if (Value && (!IsOpen() || Line < 0 || Line >= FText->Count()))
        return;
    const bool changed = Value ? FMarks.insert(Line).second : FMarks.erase(Line) != 0;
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
    bool all = true;
    for (std::int64_t line = start.Line; line <= last && all; ++line)
        all = FMarks.contains(line);
    const bool before = !FMarks.empty();
    for (std::int64_t line = start.Line; line <= last; ++line) {
        if (all)
            FMarks.erase(line);
        else if (line < FText->Count())
            FMarks.insert(line);
    }
    viewport()->update();
    if (before || !FMarks.empty())
        Q_EMIT MarksChanged();
}

qint64 TTextFileViewer::GoToMark(bool Forward)
{
    const std::int64_t caret = FState->Caret().Line;
    std::int64_t line = -1;
    if (Forward) {
        const auto next = FMarks.upper_bound(caret);
        if (next != FMarks.end())
            line = *next;
    } else {
        const auto next = FMarks.lower_bound(caret);
        if (next != FMarks.begin())
            line = *std::prev(next);
    }
    if (line < 0 || !IsOpen())
        return -1;
    FState->MoveCaret({line, 0}, false);
    return line;
}

QString TTextFileViewer::MarkedText()
{
    QString text;
    std::int64_t bytes = 0;
    for (const std::int64_t line : FMarks) {
        if (line >= FText->Count())
            break;
        const std::int64_t columns = FText->Columns(line);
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
    QApplication::clipboard()->setText(MarkedText());
}

} // namespace Orbalog
