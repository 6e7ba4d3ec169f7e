/*
 * Shows a file in a text view. A TTextDocument indexes the file's lines, TJournalTail holds
 * journal lines that follow the file's end, TShownLines filters the lines shown and TLineColouring
 * colours them. TDocumentText adapts these to TTextSource: it maps view lines to file lines under
 * filters and places the tail lines after the last one once the file is counted, with tail byte
 * offsets continuing past the file's size. The viewer reacts to the document's signals to refresh,
 * follow the end, read or poll the journal and report searches. Its int accessors clamp 64-bit
 * values and speak of file lines, not view lines.
 */
#include <Orbalog/TTextFileViewer.h>

#include <Orbalog/Exception.h>
#include <Orbalog/private/TGzipUnpacker.h>
#include <Orbalog/private/TJoinedLog.h>
#include <Orbalog/private/TJournalTail.h>
#include <Orbalog/private/TLineColouring.h>
#include <Orbalog/private/TLineDecoder.h>
#include <Orbalog/private/TShownLines.h>
#include <Orbalog/private/TTextDocument.h>
#include <Orbalog/private/TTextViewState.h>
#include <Orbalog/private/TTimeIndex.h>

#include <QFontDatabase>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace Orbalog {

namespace {

// The file's lines as the text view reads them, numbered from 0; a line not
// indexed yet is waited for. Once the file is counted, the journal's tail
// follows its last line; the tail's offsets follow the file's. Under filters
// the view's lines are the shown ones, each read from its file line.
class TDocumentText final : public TTextSource
{
public:
    TDocumentText(TTextFileViewer &Viewer, TTextDocument &Document, const TJournalTail &Tail, TLineColouring &Colouring)
        : FViewer(Viewer)
        , FDocument(Document)
        , FTail(Tail)
        , FColouring(Colouring)
    {}

    // A null pointer, or an inactive filter, means every file line is shown.
    void SetShown(const TShownLines *Shown) { FShown = Shown; }

    std::int64_t First() const noexcept override { return 0; }
    // With 100 file lines, a counted file and 3 tail lines, this gives 103; before counting it
    // gives 100, as the tail is left out.
    std::int64_t Count() const noexcept override { return FileLines() + TailLines(); }
    void Reach(std::int64_t Line) override
    {
        // Shown lines are found in the background: nothing to wait for here.
        if (Filtered())
            return;
        if (FDocument.IsOpen() && Line > 0 && !FDocument.IsCounted() && Line >= FDocument.Lines())
            FDocument.WaitForLine(Line);
    }
    // Reaching the end means counting the whole file first.
    void ReachEnd() override { FViewer.CountLines(); }

    QString Text(std::int64_t Line, std::int64_t FromColumn, std::int64_t ToColumn) override
    {
        const std::int64_t tail = TailLine(Line);
        return tail < 0 ? FDocument.Text(FileLine(Line), FromColumn, ToColumn)
                        : TLineDecoder::Shown(FTail.Line(tail), FromColumn, ToColumn);
    }
    std::int64_t Columns(std::int64_t Line) override
    {
        const std::int64_t tail = TailLine(Line);
        return tail < 0 ? FDocument.Columns(FileLine(Line)) : TLineDecoder::Columns(FTail.Line(tail));
    }
    std::int64_t OffsetOfColumn(std::int64_t Line, std::int64_t Column) override
    {
        const std::int64_t tail = TailLine(Line);
        if (tail < 0)
            return FDocument.OffsetOfColumn(FileLine(Line), Column);
        // A tail offset is the file's size plus the line's start in the tail plus the column's
        // offset. With size 5000, start 120 and column offset 4, this gives 5124.
        return FDocument.Size() + FTail.Start(tail) + TLineDecoder::OffsetOfColumn(FTail.Line(tail), Column);
    }
    std::int64_t ColumnOfOffset(std::int64_t Line, std::int64_t Offset) override
    {
        const std::int64_t tail = TailLine(Line);
        if (tail < 0)
            return FDocument.ColumnOfOffset(FileLine(Line), Offset);
        // This subtracts the same two bases, so it inverts OffsetOfColumn for tail lines.
        return TLineDecoder::ColumnOfOffset(FTail.Line(tail), Offset - FDocument.Size() - FTail.Start(tail));
    }
    QString CopyText(TTextPos From, TTextPos To) override
    {
        if (Filtered()) {
            // Line by line: the hidden lines between are left out, each line
            // shown keeps its own line end.
            QString text;
            const std::int64_t size = FDocument.Size();
            for (std::int64_t line = From.Line; line <= To.Line; ++line) {
                // A line between the first and the last is copied whole, from column 0 to its last
                // column.
                const std::int64_t from = OffsetOfColumn(line, line == From.Line ? From.Column : 0);
                std::int64_t to = OffsetOfColumn(line, line == To.Line ? To.Column : Columns(line));
                if (TailLine(line) >= 0) {
                    text += TLineDecoder::Copied(FTail.Bytes(), from - size, to - size);
                    if (line < To.Line)
                        text += QStringLiteral("\r\n");
                    continue;
                }
                std::int64_t start = 0, end = 0;
                if (line < To.Line)
                    to = FDocument.ContentRange(FileLine(line) + 1, start, end) ? start : size;
                text += FDocument.CopyText(from, to);
                // A file that ends inside a line: the tail starts on a line of its own.
                if (line < To.Line && to == size && FDocument.ContentRange(FileLine(line), start, end) && end == size)
                    text += QStringLiteral("\r\n");
            }
            return text;
        }
        // When nothing reaches the tail, this is one byte range of the file.
        if (TailLine(To.Line) < 0)
            return FDocument.CopyText(OffsetOfColumn(From.Line, From.Column), OffsetOfColumn(To.Line, To.Column));
        const std::int64_t size = FDocument.Size();
        QString text;
        if (TailLine(From.Line) < 0) {
            text = FDocument.CopyText(OffsetOfColumn(From.Line, From.Column), size);
            // A file that ends inside a line: the tail starts on a line of its own.
            std::int64_t start = 0, end = 0;
            if (FDocument.ContentRange(FDocument.Lines() - 1, start, end) && end == size)
                text += QStringLiteral("\r\n");
            // The rest of the copy starts at the tail's first line.
            From = {FDocument.Lines(), 0};
        }
        return text
               + TLineDecoder::Copied(FTail.Bytes(), OffsetOfColumn(From.Line, From.Column) - size,
                                      OffsetOfColumn(To.Line, To.Column) - size);
    }
    std::int64_t LongestLine() override
    {
        std::int64_t longest = FDocument.LongestLine();
        // Every tail line is measured, since the tail's length is not tracked elsewhere.
        for (std::int64_t line = 0; line < TailLines(); ++line)
            longest = std::max(longest, TLineDecoder::Columns(FTail.Line(line)));
        return longest;
    }
    bool Marked(std::int64_t Line) override { return TailLine(Line) >= 0; }
    // Colours and marks belong to the file's lines, which the view's are
    // when no filter hides any.
    TLineColours Colours(std::int64_t Line) override
    {
        return TailLine(Line) >= 0 ? TLineColours() : FColouring.Colours(FDocument, FileLine(Line));
    }
    bool UserMarked(std::int64_t Line) override
    {
        const std::int64_t tail = TailLine(Line);
        // Marks are keyed by file line; a tail line uses the file's line count plus its tail
        // index, as the matching lines model numbers it.
        return FViewer.IsMarked(tail >= 0 ? FDocument.Lines() + tail : FileLine(Line));
    }

private:
    bool Filtered() const noexcept { return FShown && FShown->IsActive(); }
    std::int64_t FileLines() const noexcept { return Filtered() ? FShown->Count() : FDocument.Lines(); }
    std::int64_t FileLine(std::int64_t Line) const noexcept { return Filtered() ? FShown->FileLine(Line) : Line; }
    // The tail follows the file's lines once they are all known.
    std::int64_t TailLines() const noexcept { return FDocument.IsCounted() ? FTail.Lines() : 0; }
    // The tail's line that the view's line Line is, or -1 for a line of the file.
    std::int64_t TailLine(std::int64_t Line) const noexcept
    {
        const std::int64_t index = Line - FileLines();
        return index >= 0 && index < TailLines() ? index : -1;
    }

    TTextFileViewer &FViewer;
    TTextDocument &FDocument;
    const TJournalTail &FTail;
    TLineColouring &FColouring;
    const TShownLines *FShown = nullptr;
};

} // namespace

TTextFileViewer::TTextFileViewer(QWidget *Parent)
    : TTextView(Parent)
    , FDocument(std::make_unique<TTextDocument>())
    , FTail(std::make_unique<TJournalTail>())
    , FColouring(std::make_unique<TLineColouring>())
    , FText(std::make_unique<TDocumentText>(*this, *FDocument, *FTail, *FColouring))
    , FTimes(std::make_unique<TTimeIndex>())
{
    FState->Source = FText.get();
    FShown = std::make_unique<TShownLines>(*FDocument);
    // FText is held as a TTextSource, so this reaches its TDocumentText to hand over the filter.
    static_cast<TDocumentText &>(*FText).SetShown(FShown.get());
    connect(FShown.get(), &TShownLines::Changed, this, [this](bool Reset) { OnShownChanged(Reset); });
    // A reload starts the filters over: the caret goes back to its file line
    // once they show it again.
    connect(FDocument.get(), &TTextDocument::AboutToReload, this,
            [this] { FReloadCaretLine = IsFiltered() ? FileLineOfView(FState->Caret().Line) : -1; });
    // The caret goes back to its file line only when not following, since following keeps it on
    // the last line.
    connect(FDocument.get(), &TTextDocument::Reloaded, this, [this] {
        if (FReloadCaretLine >= 0 && !FFollowing)
            FFilterCaretLine = FReloadCaretLine;
        FReloadCaretLine = -1;
    });
    connect(FShown.get(), &TShownLines::Settled, this, [this] {
        OnShownChanged(false);
        Q_EMIT ShownLinesSettled();
    });
    FState->OnCaretMoved = [this] {
        // A caret moved by hand away from the last line ends following.
        if (FFollowing && !FMovingByItself && FState->Caret().Line < FText->Count() - 1)
            SetFollowing(false);
        if (!FMovingByItself)
            FPendingLine = FPendingOffset = FFilterCaretLine = -1;
        ShowStatus();
    };
    FState->OnScrolled = [this] { OnScrolled(); };
    FState->OnCopy = [this] {
        // A copy that is too large is shown as a warning instead of escaping the view's handler.
        try {
            CopyToClipboard();
        } catch (const Exception &error) {
            QMessageBox::warning(this, tr("Copy"), QString::fromStdString(error.Message()));
        }
    };
    // The timer only runs while UpdateJournalPoll allows it.
    FJournalPoll = new QTimer(this);
    FJournalPoll->setInterval(JournalPollInterval);
    connect(FJournalPoll, &QTimer::timeout, this, [this] { PollJournal(); });
    SetFixedFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(FDocument.get(), &TTextDocument::Progress, this, [this](qint64, qint64) { OnProgress(); });
    connect(FDocument.get(), &TTextDocument::Settled, this, [this](qint64) { OnSettled(); });
    connect(FDocument.get(), &TTextDocument::Grown, this, [this] { OnGrown(); });
    // Reloaded also restores the caret above and clears marks below; its handlers run in
    // connection order.
    connect(FDocument.get(), &TTextDocument::Reloaded, this, [this] { OnReloaded(); });
    // The times are read once the lines are counted, and again for lines that arrive.
    connect(FDocument.get(), &TTextDocument::AboutToReload, this, [this] { FTimes->Clear(); });
    connect(FDocument.get(), &TTextDocument::Grown, this, [this] { FTimes->Resume(FDocument->Reader()); });
    connect(FTimes.get(), &TTimeIndex::Settled, this, [this] {
        ShowStatus();
        Q_EMIT TimesSettled();
    });
    // Other text under the name: its lines are not the ones marked.
    connect(FDocument.get(), &TTextDocument::Reloaded, this, [this] { ClearMarks(); });
    connect(FDocument.get(), &TTextDocument::FindProgress, this, &TTextFileViewer::SearchProgress);
    connect(FDocument.get(), &TTextDocument::FindFinished, this,
            [this](qint64 Hit, qint64 Length) { OnFound(Hit, Length); });
}

TTextFileViewer::~TTextFileViewer()
{
    // The view's source is cleared before FText, which it points to, is destroyed.
    FState->Source = nullptr;
    // The filters' pass reads the document: it ends first.
    FShown.reset();
}

bool TTextFileViewer::IsOpen() const noexcept
{
    return FDocument->IsOpen();
}

std::int64_t TTextFileViewer::FileSize64() const noexcept
{
    return FDocument->Size();
}

void TTextFileViewer::SetFileName(const QString &Value)
{
    // The same name keeps the open file and its marks.
    if (Value == FFileName)
        return;
    if (IsOpen())
        SetIsOpen(false);
    FFileName = Value;
    // The old file's marks would point at the wrong lines.
    ClearMarks();
}

void TTextFileViewer::SetIsOpen(bool Value)
{
    // Everything from the previous file is torn down, whether or not a file is opened again.
    if (FSearching)
        EndSearch(false, true);
    FDocument->Close();
    FShown->Restart();
    if (FUnpacker)
        FUnpacker->Stop();
    if (FJoined)
        FJoined->Stop();
    DropJournal();
    FSettledReported = false;
    FPendingLine = FPendingOffset = -1;
    FState->Reset();
    if (Value) {
        try {
            FDocument->Open(StartUnpacking());
        } catch (...) {
            // If opening fails, the helpers started for it are stopped and the error goes on to
            // the caller.
            if (FUnpacker)
                FUnpacker->Stop();
            if (FJoined)
                FJoined->Stop();
            FState->Changed();
            throw;
        }
        if (FDocument->IsCounted())
            OnSettled();
        if (FFollowing)
            FollowEnd();
        ShowStatus();
    }
    FState->Changed();
}

std::int64_t TTextFileViewer::LineCount64() const noexcept
{
    return FDocument->Lines();
}

int TTextFileViewer::LineCount() const noexcept
{
    if (!IsOpen())
        return 0;
    // While counting or unpacking, only NotCounted can be given, not a partial count.
    if (!FDocument->IsCounted() || IsUnpacking())
        return NotCounted;
    return TTextViewState::Clamp32(FDocument->Lines());
}

int TTextFileViewer::FileSize() const noexcept
{
    return TTextViewState::Clamp32(FDocument->Size());
}

void TTextFileViewer::CountLines()
{
    if (!IsOpen())
        return;
    FDocument->CountLines();
    // OnSettled reports only if the document is now counted.
    OnSettled();
}

void TTextFileViewer::OnProgress()
{
    if (!IsOpen())
        return;
    FState->Changed();
    // Each batch of new lines may let a waiting caret line or offset be reached.
    TakePending();
    if (FFollowing)
        FollowEnd();
    Q_EMIT LineCountProgress(FDocument->Lines(), FDocument->Size());
}

void TTextFileViewer::OnSettled()
{
    // Settling is reported once per open file, since FSettledReported is reset in SetIsOpen, and
    // not while unpacking.
    if (!FDocument->IsCounted() || FSettledReported || IsUnpacking())
        return;
    FSettledReported = true;
    FTimes->Resume(FDocument->Reader());
    // The journal is read on the first settle after opening; after that, only polling reads it.
    if (!FJournalRead)
        ReadJournal();
    FState->Changed();
    TakePending();
    if (FFollowing)
        FollowEnd();
    Q_EMIT LineCountSettled(FDocument->Lines());
}

bool TTextFileViewer::GetSelection(int &StartLine, int &StartColumn, int &EndLine, int &EndColumn) const
{
    // Anchor and caret are ordered, so the start comes first whichever way the selection was made.
    const TTextPos start = std::min(FState->Anchor(), FState->Caret());
    const TTextPos end = std::max(FState->Anchor(), FState->Caret());
    // Lines are reported as file lines, not view lines.
    StartLine = TTextViewState::Clamp32(FileLineOfView(start.Line));
    StartColumn = TTextViewState::Clamp32(start.Column);
    EndLine = TTextViewState::Clamp32(FileLineOfView(end.Line));
    EndColumn = TTextViewState::Clamp32(end.Column);
    return start != end;
}

QString TTextFileViewer::PrintableLine(std::int64_t Line, int MaxLength)
{
    if (!IsOpen() || Line < 0 || MaxLength <= 0)
        return {};
    // Line is a file line; one that is not indexed yet is waited for.
    if (Line >= FDocument->Lines())
        FDocument->WaitForLine(Line);
    if (FShown->IsActive()) {
        // Lines are the file's: a hidden one is read from the file.
        const std::int64_t view = ViewLineOf(Line);
        // A line the filter hides maps to a different file line, so it is read straight from the
        // file.
        return FileLineOfView(view) == Line ? FText->Text(view, 0, MaxLength) : FDocument->Text(Line, 0, MaxLength);
    }
    return FText->Text(Line, 0, MaxLength);
}

int TTextFileViewer::GetPrintableLine(int Line, QChar *Buffer, int BufferLength)
{
    if (!Buffer || BufferLength <= 0)
        return 0;
    // One slot is kept for the terminator: a BufferLength of 80 gives at most 79 characters.
    const QString text = PrintableLine(Line, BufferLength - 1);
    const int length = int(std::min<qsizetype>(text.size(), BufferLength - 1));
    std::copy_n(text.constData(), length, Buffer);
    Buffer[length] = QChar(0);
    return length;
}

void TTextFileViewer::SetCaretActualPos(int Line, int Column)
{
    // Line is a file line, and Snap keeps the position inside the text.
    FState->MoveCaret(FState->Snap({ViewLineOf(Line), Column}), false);
}

int TTextFileViewer::CaretLine() const noexcept
{
    return TTextViewState::Clamp32(FileLineOfView(FState->Caret().Line));
}

int TTextFileViewer::CaretColumn() const noexcept
{
    return TTextViewState::Clamp32(FState->Caret().Column);
}

std::int64_t TTextFileViewer::TopLine() const noexcept
{
    return FileLineOfView(FState->TopLine());
}

void TTextFileViewer::ShowStatus()
{
    OnShowStatus(this, CaretLine(), CaretColumn());
    Q_EMIT StatusShown(CaretLine(), CaretColumn());
}

void TTextFileViewer::SelectAll(bool CaretAtEnd)
{
    if (IsOpen())
        FState->SelectAll(CaretAtEnd);
}

void TTextFileViewer::CopyToClipboard()
{
    if (!IsOpen() || !HasSelection())
        return;
    const TTextPos start = FState->SelectionStart();
    const TTextPos end = FState->SelectionEnd();
    std::int64_t bytes = 0;
    if (IsFiltered()) {
        // The hidden lines between are not copied: only the shown ones count.
        for (std::int64_t line = start.Line; line <= end.Line && bytes <= FMaxCopySize; ++line)
            bytes += FText->OffsetOfColumn(line, line == end.Line ? end.Column : FText->Columns(line))
                     - FText->OffsetOfColumn(line, line == start.Line ? start.Column : 0) + 2;
    } else {
        bytes = FText->OffsetOfColumn(end.Line, end.Column) - FText->OffsetOfColumn(start.Line, start.Column);
    }
    if (bytes > FMaxCopySize)
        throw Exception("The selection holds " + std::to_string(bytes) + " bytes; at most "
                        + std::to_string(FMaxCopySize) + " bytes can be copied to the clipboard.");
    FState->CopySelection();
}

bool TTextFileViewer::Search(const QString &Text, const TSearchOptions &Options)
{
    if (!IsOpen())
        return false;
    // A backward search starts at the selection's start, so the current hit is not found again.
    const TTextPos from = Options.Backward ? std::min(FState->Anchor(), FState->Caret()) : FState->Caret();
    const std::int64_t anchor = FText->OffsetOfColumn(from.Line, from.Column);
    std::int64_t length = 0;
    const std::int64_t hit = FindShown(Text, Options, anchor, -1, length);
    if (hit < 0)
        return false;
    SelectHit(hit, length);
    return true;
}

void TTextFileViewer::SelectHit(std::int64_t Hit, std::int64_t Length)
{
    const std::int64_t size = FDocument->Size();
    // Once tail lines are listed, an offset at or past the file's size lies in the tail, numbered
    // after the file's lines.
    const std::int64_t line = ViewLineOf(
        PendingLines() > 0 && Hit >= size ? FDocument->Lines() + FTail->LineAt(Hit - size) : FDocument->LineAt(Hit));
    FState->Select({line, FText->ColumnOfOffset(line, Hit)}, {line, FText->ColumnOfOffset(line, Hit + Length)});
}

std::int64_t TTextFileViewer::FindInFile(const QString &Text, const TSearchOptions &Options, std::int64_t Anchor,
                                         std::int64_t Limit, std::int64_t &Length)
{
    // With no tail lines listed, only the file is searched.
    if (PendingLines() == 0)
        return FDocument->Find(Text, Options, Anchor, Length, Limit);
    const std::int64_t size = FDocument->Size();
    std::int64_t hit = -1;
    if (Options.Backward) {
        // A backward search covers the tail part first, from the anchor down to the limit, then
        // the file.
        if (Anchor > size) {
            hit = FTail->Find(Text, Options, std::max<std::int64_t>(Limit - size, 0), Anchor - size, Length);
            if (hit >= 0)
                return size + hit;
        }
        return Limit < size ? FDocument->Find(Text, Options, std::min(Anchor, size), Length, Limit) : -1;
    }
    const std::int64_t end = size + FTail->Size();
    // A negative limit means the end of the tail. With size 1000 and a tail of 200, the limit
    // becomes 1200.
    Limit = Limit < 0 ? end : std::min(Limit, end);
    if (Anchor < size) {
        hit = FDocument->Find(Text, Options, Anchor, Length, std::min(Limit, size));
        if (hit >= 0 || Limit <= size)
            return hit;
    }
    // With anchor 950 and no hit in the file, the tail is searched from 0 to 200, and a tail hit
    // at 30 returns 1030.
    hit = FTail->Find(Text, Options, std::max<std::int64_t>(Anchor - size, 0), Limit - size, Length);
    return hit >= 0 ? size + hit : -1;
}

void TTextFileViewer::SetFixedFont(const QFont &Value)
{
    FFixedFont = Value;
    // Fixed pitch and a typewriter hint are forced on whatever font is given.
    FFixedFont.setFixedPitch(true);
    FFixedFont.setStyleHint(QFont::TypeWriter);
    viewport()->setFont(FFixedFont);
    // The view state remeasures for the new font.
    FState->FontChanged();
}

QColor TTextFileViewer::FixedFontColor() const
{
    // An invalid text colour means the palette's colour.
    return FState->TextColor.isValid() ? FState->TextColor : palette().color(QPalette::Text);
}

void TTextFileViewer::SetFixedFontColor(const QColor &Value)
{
    FState->TextColor = Value;
    viewport()->update();
}

std::int64_t TTextFileViewer::PendingLines() const noexcept
{
    // Tail lines count only once the file is counted, matching TDocumentText.
    return FDocument->IsCounted() ? FTail->Lines() : 0;
}

QString TTextFileViewer::PendingNote() const
{
    return FTail->Note();
}

void TTextFileViewer::ReadJournal()
{
    FJournalRead = true;
    const bool changed = FTail->Refresh(FFileName);
    UpdateJournalPoll();
    if (changed)
        Q_EMIT PendingChanged();
}

void TTextFileViewer::PollJournal()
{
    // While counting, polling waits: the settle reads the journal.
    if (!FDocument->IsCounted())
        return; // the count's end reads it
    const bool changed = FTail->Refresh(FFileName);
    UpdateJournalPoll();
    if (!changed)
        return;
    FState->Changed();
    if (FFollowing)
        FollowEnd();
    Q_EMIT PendingChanged();
}

void TTextFileViewer::UpdateJournalPoll()
{
    // Polling runs only while a file is open, the view follows its end and the journal's owner is
    // alive.
    const bool due = IsOpen() && FFollowing && FTail->OwnerAlive();
    if (due && !FJournalPoll->isActive())
        FJournalPoll->start();
    else if (!due)
        FJournalPoll->stop();
}

void TTextFileViewer::DropJournal()
{
    FJournalRead = false;
    // PendingChanged is emitted only if there were lines or a note to remove.
    const bool had = FTail->Lines() > 0 || !FTail->Note().isEmpty();
    FTail->Clear();
    UpdateJournalPoll();
    if (had)
        Q_EMIT PendingChanged();
}

} // namespace Orbalog

namespace Orbalog {

bool TTextFileViewer::TraceColours() const noexcept
{
    return FColouring->TraceColours();
}

void TTextFileViewer::SetTraceColours(bool Value)
{
    FColouring->SetTraceColours(Value);
    viewport()->update();
}

QList<TColourRule> TTextFileViewer::ColourRules() const
{
    return FColouring->Rules();
}

void TTextFileViewer::SetColourRules(const QList<TColourRule> &Rules)
{
    FColouring->SetRules(Rules);
    viewport()->update();
}

void TTextFileViewer::paintEvent(QPaintEvent *Event)
{
    const QColor text = FState->TextColor.isValid() ? FState->TextColor : palette().color(QPalette::Text);
    // Colouring is prepared on each paint from the current palette, text colour, background and
    // file name, which is empty when no file is open.
    FColouring->Prepare(palette(), text, FState->BackColor(), FDocument->IsOpen() ? FDocument->FileName() : QString());
    TTextView::paintEvent(Event);
}

} // namespace Orbalog
