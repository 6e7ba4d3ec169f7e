#pragma once
/// \file
/// A read-only viewer for text files of any size. The file is read on demand
/// and indexed in the background, so the first screen shows at once; only the
/// visible lines are ever decoded. Caret, selection, keyboard (through a
/// TViewerController), mouse and wheel are the text view's (TTextView).
///
/// Positions are lines and columns counted from 0; a column is one character
/// of a line's shown text, with tabs expanded to multiples of eight.
///
/// LineCount() reads NotCounted until the whole file has been indexed (the
/// LineCountProgress signal reports how far it got, LineCountSettled when it
/// ends) and 0 with no file open. Counts and sizes beyond the 32-bit range
/// read as the largest value below NotCounted; the ...64 forms are exact.
///
/// The view follows its file: lines that arrive are shown as they come
/// (FileChanged), and a file emptied, cut or replaced while open is shown
/// afresh with the caret kept on its line where the new text has it. While
/// Following(), the last line stays in view and the caret on it (unless text
/// is selected); moving the caret or scrolling up by hand ends following.
///
/// A log whose journal holds records that have not reached the file yet (its
/// program was killed, or is running) shows them after the file's last line,
/// under a marker line and in the palette's note colours: PendingLines. They
/// are read again whenever the file is opened, reloaded or grows, and while
/// following a running program's log, every JournalPollInterval
/// milliseconds (a program stuck in a long task holds its records back
/// without the file changing); neither
/// the file nor the journal is ever written. The caret, selection, copy,
/// search and go-to-line reach them like the file's own lines (and a
/// window's matching-lines pane lists them); LineCount, the line count in a
/// window's status bar and printing the whole file count the file's lines
/// only.

#include <Orbalog/OrbalogWidgetsExport.h>
#include <Orbalog/TColourRule.h>
#include <Orbalog/TLineFilterRule.h>
#include <Orbalog/TSearchOptions.h>
#include <Orbalog/TShowStatusEvent.h>
#include <Orbalog/TTextView.h>
#include <Orbalog/TViewerController.h>

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <set>

class QTimer;

namespace Orbalog {

class TGzipUnpacker;
class TJoinedLog;
class TJournalTail;
class TLineColouring;
class TShownLines;
class TTextDocument;
class TTextSource;
class TTimeIndex;

/// A read-only viewer for text files of any size, read on demand and indexed
/// in the background; it follows the file as it grows or is replaced (see the
/// file's description). Lines and columns count from 0. GUI thread only.
class ORBALOG_WIDGETS_EXPORT TTextFileViewer : public TTextView
{
    Q_OBJECT

public:
    /// What LineCount reads until the whole file has been indexed.
    static constexpr int NotCounted = 2147483647;
    /// How often the journal of a running program's log is read while following.
    static constexpr int JournalPollInterval = 1000;
    /// MaxCopySize's default: 64 MiB.
    static constexpr std::int64_t DefaultMaxCopySize = 64 * 1024 * 1024;

    /// A viewer in Parent, with no file open.
    explicit TTextFileViewer(QWidget *Parent = nullptr);
    ~TTextFileViewer() override;

    /// The file shown, as given. Changing it closes an open file.
    void SetFileName(const QString &Value);
    /// The file shown, as given.
    QString GetFileName() const { return FFileName; }

    /// Opens the file (again, when already open, to show its current content)
    /// or closes it. A file that cannot be read raises EInOutError and leaves
    /// the control with no file open.
    void SetIsOpen(bool Value);
    /// Whether a file is open.
    bool IsOpen() const noexcept;

    /// The number of lines; NotCounted until indexed, 0 with no file open.
    int LineCount() const noexcept;
    /// The number of lines, exact; NotCounted until indexed.
    std::int64_t LineCount64() const noexcept;
    /// The file's size in bytes as far as read (capped below NotCounted).
    int FileSize() const noexcept;
    /// The file's size in bytes as far as read, exact.
    std::int64_t FileSize64() const noexcept;
    /// Reads to the end of the file and settles the line count.
    void CountLines();

    /// Whether text is selected, and its start and end (start before end).
    bool GetSelection(int &StartLine, int &StartColumn, int &EndLine, int &EndColumn) const;
    /// Fills Buffer with the shown text of line Line, cut to BufferLength - 1
    /// characters and zero-terminated; returns the characters written before
    /// the zero. A line that does not exist gives an empty text.
    int GetPrintableLine(int Line, QChar *Buffer, int BufferLength);
    /// The shown text of Line, at most MaxLength characters; empty for a line that does not exist.
    QString PrintableLine(std::int64_t Line, int MaxLength);

    /// Moves the caret to Line and Column, kept inside the text, and clears
    /// the selection.
    void SetCaretActualPos(int Line, int Column);
    /// The caret's line.
    int CaretLine() const noexcept;
    /// The caret's column.
    int CaretColumn() const noexcept;
    /// The first line in view.
    std::int64_t TopLine() const noexcept;

    /// Selects the whole text; the caret goes to its end when CaretAtEnd is
    /// set, to its start otherwise.
    void SelectAll(bool CaretAtEnd);
    /// Puts the selected text on the clipboard. A selection of more than
    /// MaxCopySize() bytes is refused with an Exception saying so.
    void CopyToClipboard();
    /// The largest selection CopyToClipboard takes, in bytes.
    std::int64_t MaxCopySize() const noexcept { return FMaxCopySize; }
    /// Sets MaxCopySize, in bytes.
    void SetMaxCopySize(std::int64_t Value) noexcept { FMaxCopySize = Value; }

    /// Searches from the caret on (or, backward, before the selection or the
    /// caret). A hit is selected with the caret at its end, so the next search
    /// goes on from it. Returns whether the text was found.
    bool Search(const QString &Text, const TSearchOptions &Options);

    /// What BeginSearch found.
    enum class TSearchState {
        Found, ///< Found at once, and selected.
        NotFound, ///< Not in the file.
        Running ///< Going on on a worker thread; SearchFinished tells.
    };
    /// The bytes BeginSearch searches at once, on the caller's thread.
    static constexpr std::int64_t SearchSlice = 4 * 1024 * 1024;
    /// Search without holding the caller: the first SearchSlice bytes are
    /// searched at once; when the hit is not among them the rest is searched
    /// on a worker thread (SearchProgress while it runs, then SearchFinished,
    /// with the hit selected as by Search). A new search, CancelSearch, a
    /// reload or closing the file ends it with SearchFinished (false, true).
    TSearchState BeginSearch(const QString &Text, const TSearchOptions &Options);
    /// Ends a running search; SearchFinished(false, true) follows.
    void CancelSearch();
    /// Whether a search runs on the worker thread.
    bool IsSearching() const noexcept { return FSearching; }

    /// Whether the view keeps the last line in view as lines arrive.
    bool Following() const noexcept { return FFollowing; }
    /// Starts or ends following; FollowingChanged tells a change.
    void SetFollowing(bool Value);
    /// The lines shown after the file's last line (the marker line and the
    /// records from the log's journal), once the file is counted; 0 when its
    /// journal holds nothing beyond the file's end.
    std::int64_t PendingLines() const noexcept;
    /// What the log's journal holds, in one line for a status bar: the
    /// records not yet in the file, or why the journal could not be read;
    /// empty with no journal, or none that holds anything.
    QString PendingNote() const;

    /// Puts the caret at the start of the line that holds Offset: at once when
    /// the index has reached it, else as soon as it does (the caller is never
    /// held while a large file is counted).
    void ShowOffset(std::int64_t Offset);

    /// The font of the text (fixed pitch).
    QFont FixedFont() const { return FFixedFont; }
    /// Sets the font, asking for a fixed-pitch (typewriter) face of it.
    void SetFixedFont(const QFont &Value);
    /// The colour of the text: the palette's until one is set (an invalid
    /// colour goes back to it). A set colour that the palette's background
    /// would hide is shown on white or black, whichever it reads on.
    QColor FixedFontColor() const;
    /// Sets the colour of the text.
    void SetFixedFontColor(const QColor &Value);

    /// The file's text, for Orbalog's own windows.
    const TTextDocument &Document() const noexcept { return *FDocument; }
    /// The file's text, for Orbalog's own windows.
    TTextDocument &Document() noexcept { return *FDocument; }
    /// The lines after the file (see PendingLines), for Orbalog's own windows.
    const TJournalTail &PendingText() const noexcept { return *FTail; }

    /// Whether the view colours a trace file's lines by what they are (on by
    /// default): separator lines subdued, system records (the banner, start
    /// and end markers) in a colour of their own, the records the log's error
    /// file holds (the same name with the extension ERR) in a warning colour,
    /// dumps shaded and backtrace blocks marked. Every colour is derived from
    /// the palette. Lines are looked at only when painted.
    bool TraceColours() const noexcept;
    /// Switches the trace file's colours on or off.
    void SetTraceColours(bool Value);
    /// The user's colour rules, in the order they apply.
    QList<TColourRule> ColourRules() const;
    /// Sets the user's colour rules: a line takes the colours of the first
    /// enabled rule that matches its shown text, over the trace file's own.
    /// For example, to show every line that mentions a timeout on yellow:
    /// \code
    /// Orbalog::TColourRule rule;
    /// rule.Text = "timeout";
    /// rule.Background = Qt::yellow;
    /// viewer->SetColourRules({rule});
    /// \endcode
    void SetColourRules(const QList<TColourRule> &Rules);
    /// When the record on Line was written (lines count from 0 in the file,
    /// as the caret's): the time of the last separator line at or above it,
    /// or a backtrace line's own. Invalid for a line with none (above the
    /// first separator, past the file's end) and, for a separator's records,
    /// until the times are indexed (TimesSettled).
    QDateTime LineTime(qint64 Line);
    /// Moves the caret to the separator line that opens the first records
    /// written at or after Time, and returns that line; -1 (and the caret
    /// stays) when none was, or the times are not indexed yet. A lookup in
    /// the time index, not a pass over the file.
    qint64 GoToTime(const QDateTime &Time);

    /// Marks Line (counted from 0, as the caret's) or takes its mark away.
    /// Marks stay while lines arrive; they go when another file is shown or
    /// the file is opened afresh because it was cut or replaced.
    void SetMarked(qint64 Line, bool Value);
    /// Whether Line is marked.
    bool IsMarked(qint64 Line) const;
    /// The marked lines, in increasing order.
    QList<qint64> MarkedLines() const;
    /// Takes every mark away.
    void ClearMarks();
    /// Marks the caret's line, or the selection's lines (a selection that
    /// ends at a line's start leaves that line out); takes their marks away
    /// instead when all of them are marked already.
    void ToggleMarks();
    /// Moves the caret to the start of the next marked line after the
    /// caret's (the previous one before it when Forward is false) and
    /// returns it; -1, with the caret left, when there is none.
    qint64 GoToMark(bool Forward);
    /// The marked lines' text, each ended by CR LF, as copied.
    QString MarkedText();
    /// Puts MarkedText on the clipboard (nothing with no mark). More than
    /// MaxCopySize() bytes is refused with an Exception saying so.
    void CopyMarkedLines();

    /// Fired with the caret's line and column when the caret moves or the line count changes.
    TShowStatusEvent OnShowStatus;

    /// Shows only the lines the filters let through: a line is shown when no
    /// enabled hiding rule matches it and, if any enabled keeping rule
    /// exists, at least one keeping rule matches (rules switched off, empty or
    /// with a broken expression take no part; none left: every line). The
    /// lines are found in the background and kept up with as lines arrive;
    /// ShownLinesSettled tells when the whole file has been gone through.
    /// Caret, selection and search work on the lines shown, with lines
    /// still counted as the file's (CaretLine is a line of the file).
    void SetLineFilters(const QList<TLineFilterRule> &Rules);
    /// The filters set, as given.
    QList<TLineFilterRule> LineFilters() const;
    /// Whether filters hide lines now.
    bool IsFiltered() const noexcept;
    /// The number of lines shown (found so far while the filters run): the
    /// file's lines and then those after the file (PendingLines).
    std::int64_t ShownLineCount() const noexcept;
    /// The file line (from 0, as the caret's) of the Index-th line shown; -1
    /// past them. Lines after the file count on from the file's last line.
    std::int64_t FileLineOfShown(qint64 Index) const noexcept;
    /// A file compressed with gzip (named `.gz`, or starting with gzip's
    /// signature) is shown unpacked: a worker thread unpacks it in a stream
    /// into a temporary file that is shown and indexed as it grows, so the
    /// first screen comes at once and neither text is ever held whole in
    /// memory. The compressed file is only read. LineCount stays NotCounted
    /// until the whole file is unpacked and counted. Whether the unpacking
    /// of the open file is still going on (until its last block is indexed):
    bool IsUnpacking() const noexcept;
    /// Whether the open file is a compressed one, shown unpacked.
    bool IsCompressed() const noexcept;
    /// Why unpacking the open file stopped short (damaged or cut-off data, a
    /// full disk), with the text unpacked until then still shown; empty while
    /// it runs, once it went through and for a plain file.
    QString UnpackError() const;

    /// Whether a log opens together with the copies an auto reset kept of it
    /// (those beside it under the names the tracer gives them), as one text
    /// in the order they were written, each file's start under a marker
    /// line; the log is followed on, and a log started afresh gets a marker
    /// of its own. The files are joined on a worker thread into a temporary
    /// file shown as it grows; until they are all in, IsUnpacking reads true
    /// and LineCount NotCounted. Takes effect at the next open. Off by
    /// default.
    bool WithKeptCopies() const noexcept { return FWithKeptCopies; }
    /// Sets WithKeptCopies.
    void SetWithKeptCopies(bool Value) noexcept { FWithKeptCopies = Value; }

Q_SIGNALS:
    /// Unpacking a compressed file went on: Read of its Total bytes so far.
    void UnpackProgress(qint64 Read, qint64 Total);
    /// Unpacking a compressed file ended: all of it (Ok), or why not.
    void UnpackFinished(bool Ok, const QString &Error);

private:
    // The path the document opens for the file: the file itself, the file
    // it is being unpacked into, or the file it is joined into with its
    // kept copies.
    QString StartUnpacking();
    void OnUnpacked(bool Ok);

    std::unique_ptr<TGzipUnpacker> FUnpacker;
    std::unique_ptr<TJoinedLog> FJoined;
    bool FWithKeptCopies = false;

Q_SIGNALS:
    /// Indexing went on: Lines counted in the first Bytes bytes.
    void LineCountProgress(qint64 Lines, qint64 Bytes);
    /// Indexing reached the end: the file has Lines lines.
    void LineCountSettled(qint64 Lines);
    /// Lines arrived, or the file was opened afresh (Reloaded true): the line
    /// count and the size may have changed.
    void FileChanged(bool Reloaded);
    /// Following() took another value.
    void FollowingChanged(bool Following);
    /// A background search has searched Done of Total bytes.
    void SearchProgress(qint64 Done, qint64 Total);
    /// A background search ended: Found (then selected), or Cancelled.
    void SearchFinished(bool Found, bool Cancelled);
    /// Right after OnShowStatus, with the same caret position.
    void StatusShown(int Line, int Column);
    /// PendingLines or PendingNote took another value.
    void PendingChanged();
    /// The filters have gone through the whole file (again after a reload).
    void ShownLinesSettled();
    /// The lines shown changed: more were found, or the filters started over.
    void ShownLinesChanged();
    /// The separators' times are indexed up to the file's end (after the
    /// file is counted, and after lines arrive).
    void TimesSettled();
    /// A line was marked or its mark taken away.
    void MarksChanged();

protected:
    void paintEvent(QPaintEvent *Event) override; ///< Paints the lines in their colours.

private:
    void ShowStatus();
    void OnProgress();
    void OnSettled();
    void OnGrown();
    void OnReloaded();
    void OnScrolled();
    void OnFound(std::int64_t Hit, std::int64_t Length);
    void EndSearch(bool Found, bool Cancelled);
    // Keeps the last line in view; the caret goes with it unless text is selected.
    void FollowEnd();
    // Puts the caret where a reload or ShowOffset asked, once the index has it.
    void TakePending();
    void SelectHit(std::int64_t Hit, std::int64_t Length);
    // Reads the log's journal anew (once the file is counted).
    void ReadJournal();
    void DropJournal();
    // Reads the journal now and then while following a running program's log.
    void PollJournal();
    void UpdateJournalPoll();
    // Searches the file and then the lines after it (backward, the other way
    // round) for hits that start between Anchor and Limit (-1: the end of
    // what is shown); offsets past the file's size are the tail's.
    std::int64_t FindShown(const QString &Text, const TSearchOptions &Options, std::int64_t Anchor, std::int64_t Limit,
                           std::int64_t &Length);

    // Filters that keep or hide lines: the view's lines are the shown ones.
    std::int64_t FindInFile(const QString &Text, const TSearchOptions &Options, std::int64_t Anchor, std::int64_t Limit,
                            std::int64_t &Length);
    std::int64_t FileLineOfView(std::int64_t Line) const noexcept;
    // The view's line for a file line: a hidden one gives the next shown.
    std::int64_t ViewLineOf(std::int64_t FileLine) const noexcept;
    void OnShownChanged(bool Reset);
    std::unique_ptr<TShownLines> FShown;
    std::int64_t FFilterCaretLine = -1; // the file line the caret goes to once shown
    std::int64_t FReloadCaretLine = -1; // the caret's file line as a reload begins

    std::unique_ptr<TTextDocument> FDocument;
    std::unique_ptr<TJournalTail> FTail;
    QTimer *FJournalPoll = nullptr;
    std::unique_ptr<TLineColouring> FColouring;
    std::unique_ptr<TTextSource> FText;
    QString FFileName;
    QFont FFixedFont;
    std::int64_t FMaxCopySize = DefaultMaxCopySize;
    bool FSettledReported = false;
    bool FFollowing = false;
    bool FMovingByItself = false; // the caret is moved by following or a reload, not by the user
    bool FSearching = false;
    bool FJournalRead = false; // since the file was opened or reloaded
    QString FFindText; // the background search's, for the lines after the file
    TSearchOptions FFindOptions;
    std::int64_t FPendingLine = -1;
    std::int64_t FPendingOffset = -1;

    // When the lines were written (see LineTime).
    std::unique_ptr<TTimeIndex> FTimes;
    std::set<std::int64_t> FMarks;
};

} // namespace Orbalog
