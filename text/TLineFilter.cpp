/*
 * Finds the lines of a TTextDocument that contain a text or match a regular expression. It runs
 * passes on a TSearchTask as far as the document has indexed and goes on as the document grows. A
 * plain search is decided by TTextSearch alone; a regular expression is first narrowed by a
 * literal RequiredText when one can be read from the pattern, then checked line by line with
 * QRegularExpression. Hits are line offsets gathered in FBatch and flushed to FHits. A last line
 * that lacks its end is checked apart into FTailHit, which Count, Offset and IndexOf treat as one
 * more hit after FHits. Growth during a pass sets FPending, so the pass's finishing callback
 * launches another; a reload restarts the filter.
 */
#include <Orbalog/private/TLineFilter.h>

#include <Orbalog/private/LineSteps.h>
#include <Orbalog/private/TFileReader.h>
#include <Orbalog/private/TTextDocument.h>
#include <Orbalog/private/TTextSearch.h>
#include <Orbalog/private/TextKernels.h>

#include <algorithm>
#include <cstring>

namespace Orbalog {

namespace {

// Pieces of 4 << 20 = 4 MiB; progress, a flush and a cancel check come after each.
constexpr std::size_t Step = std::size_t(4) << 20;
// Up to this many hits wait in FBatch before they are moved to FHits.
constexpr std::size_t BatchSize = 4096;

using LineSteps::ContentEnd;

bool IsMeta(QChar Char)
{
    return QStringLiteral("\\^$.|?*+()[]{}").contains(Char);
}

} // namespace

// Scans the pattern once for the longest run of consecutive literal characters outside any group
// that no quantifier makes optional; every match must contain that text. E.g. "error: \d+ failed"
// gives the runs "error: " and " failed", and the first is kept because a tie does not replace it.
// An empty result means no prefilter.
QString TLineFilter::RequiredText(const QString &Expression)
{
    // Only plain sequences are trusted: no alternation at the top, no inline
    // options, nothing this small reading does not understand.
    if (Expression.contains(QStringLiteral("(?")) || Expression.contains(QStringLiteral("\\Q")))
        return {};
    // best is the longest finished run; run is the one being built.
    QString best, run;
    auto closeRun = [&] {
        if (run.size() > best.size())
            best = run;
        run.clear();
    };
    // depth is the group nesting; characters inside a group never join a run.
    int depth = 0;
    const qsizetype n = Expression.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = Expression[i];
        // What the atom at i is, and where it ends.
        qsizetype next = i + 1;
        bool literal = false;
        QChar value;
        if (c == u'\\') {
            if (i + 1 >= n)
                return {};
            const QChar e = Expression[i + 1];
            next = i + 2;
            // Escaped ASCII punctuation such as \. is that literal character; escaped letters and
            // digits, like \d or \n, break the run.
            if (!e.isLetterOrNumber() && e.unicode() < 0x80) {
                literal = true;
                value = e;
            }
        } else if (c == u'[') {
            qsizetype j = i + 1;
            // A class is never literal: a leading ^ and a ] right after the bracket are skipped,
            // then the scan runs to the closing ], stepping over escaped pairs.
            if (j < n && Expression[j] == u'^')
                ++j;
            if (j < n && Expression[j] == u']')
                ++j;
            while (j < n && Expression[j] != u']')
                j += Expression[j] == u'\\' ? 2 : 1;
            // An unclosed class gives no required text.
            if (j >= n)
                return {};
            next = j + 1;
        } else if (c == u'(') {
            ++depth;
            closeRun();
            i = next;
            continue;
        } else if (c == u')') {
            --depth;
            closeRun();
            // A quantifier after a group: skipped below like any other.
            i = next;
            if (i < n && QStringLiteral("?*+{").contains(Expression[i]))
                closeRun();
            while (i < n && QStringLiteral("?*+").contains(Expression[i]))
                ++i;
            if (i < n && Expression[i] == u'{') {
                while (i < n && Expression[i] != u'}')
                    ++i;
                ++i;
            }
            continue;
        } else if (c == u'|') {
            // Alternation at the top means no one text is required in every match.
            if (depth == 0)
                return {};
            closeRun();
            i = next;
            continue;
        } else if (!IsMeta(c)) {
            // A plain character is a literal only at depth 0.
            literal = depth == 0;
            value = c;
        }
        // A quantifier on the atom: optional atoms break the run, required
        // repeated ones end it after one copy.
        bool optional = false, repeated = false;
        if (next < n) {
            const QChar q = Expression[next];
            if (q == u'?' || q == u'*') {
                optional = true;
            } else if (q == u'+') {
                repeated = true;
            } else if (q == u'{') {
                // {0 makes the atom optional; other braces need at least one copy, so the
                // character joins the run and the run then ends: "ab{2}c" yields "ab", and c
                // starts a new run.
                optional = next + 1 < n && Expression[next + 1] == u'0';
                repeated = true;
            }
        }
        if (literal && !optional && depth == 0) {
            run += value;
            if (repeated)
                closeRun();
        } else {
            closeRun();
        }
        i = next;
        // The quantifier itself is skipped, together with any lazy or possessive suffix.
        while (i < n && QStringLiteral("?*+").contains(Expression[i]))
            ++i;
        if (i < n && Expression[i] == u'{') {
            while (i < n && Expression[i] != u'}')
                ++i;
            ++i;
        }
    }
    closeRun();
    return best;
}

TLineFilter::TLineFilter(TTextDocument &Document, QObject *Parent)
    : QObject(Parent)
    , FDocument(Document)
{
    connect(&FTask, &TSearchTask::Progress, this,
            [this](qint64 Done, qint64 Total) { Q_EMIT Progress(Count(), Done, Total); });
    connect(&FDocument, &TTextDocument::Grown, this, &TLineFilter::OnGrown);
    // A pass goes as far as the document has indexed: it goes on as the
    // count goes on.
    connect(&FDocument, &TTextDocument::Progress, this, &TLineFilter::OnGrown);
    connect(&FDocument, &TTextDocument::Settled, this, &TLineFilter::OnGrown);
    connect(&FDocument, &TTextDocument::Reloaded, this, &TLineFilter::OnReloaded);
    // The pass reads through the document's file: it must be over before the
    // document opens the file afresh.
    connect(&FDocument, &TTextDocument::AboutToReload, this, [this] { FTask.Cancel(); });
}

TLineFilter::~TLineFilter()
{
    FTask.Cancel();
}

bool TLineFilter::Start(const TFilterOptions &Options)
{
    Clear();
    FOptions = Options;
    if (!Compile(Options, FSearch, FExpression, FError))
        return false;
    FActive = true;
    Launch(false);
    return true;
}

bool TLineFilter::Compile(const TFilterOptions &Options, std::unique_ptr<TTextSearch> &Search,
                          QRegularExpression &Expression, QString &Error)
{
    Error.clear();
    Search.reset();
    // Each line is searched without its line end, so a pattern holding one could never match.
    if (Options.Pattern.isEmpty() || Options.Pattern.contains(u'\n') || Options.Pattern.contains(u'\r')) {
        Error = tr("The search text is empty or holds a line end.");
        return false;
    }
    if (Options.RegularExpression) {
        QString pattern = Options.Pattern;
        if (Options.WholeWord)
            pattern = QStringLiteral("(?<!\\w)(?:") + pattern + QStringLiteral(")(?!\\w)");
        QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
        if (!Options.MatchCase)
            options |= QRegularExpression::CaseInsensitiveOption;
        Expression = QRegularExpression(pattern, options);
        if (!Expression.isValid()) {
            Error = Expression.errorString();
            return false;
        }
        Expression.optimize();
        // The user's own pattern is read, not the wrapped one, which begins with "(?" and would
        // yield nothing.
        const QString required = RequiredText(Options.Pattern);
        if (!required.isEmpty())
            Search = std::make_unique<TTextSearch>(required.toUtf8().toStdString(), Options.MatchCase, false);
    } else {
        Search = std::make_unique<TTextSearch>(Options.Pattern.toUtf8().toStdString(), Options.MatchCase,
                                               Options.WholeWord);
    }
    return true;
}

std::vector<std::int64_t> TLineFilter::Matching(const TFilterOptions &Options,
                                                const std::vector<std::string_view> &Lines)
{
    std::vector<std::int64_t> found;
    std::unique_ptr<TTextSearch> search;
    QRegularExpression expression;
    QString error;
    if (!Compile(Options, search, expression, error))
        return found;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        const std::string_view line = Lines[i];
        // Returns indices into Lines; without a prefilter every line goes to the expression, and
        // options that fail to compile give an empty list.
        const bool holds = !search || search->FindIn(line.data(), line.size(), 0, line.size(), false) >= 0;
        if (holds
            && (!Options.RegularExpression
                || expression.match(QString::fromUtf8(line.data(), qsizetype(line.size()))).hasMatch()))
            found.push_back(std::int64_t(i));
    }
    return found;
}

void TLineFilter::Cancel()
{
    if (!FTask.IsRunning())
        return;
    FTask.Cancel();
    // The hits found so far are kept; Finished carries true here, while a pass that ends on its
    // own gives false.
    Flush();
    FPending = false;
    Q_EMIT Finished(Count(), true);
}

void TLineFilter::Clear()
{
    FTask.Cancel();
    FActive = false;
    FPending = false;
    FSearch.reset();
    FExpression = QRegularExpression();
    FHits.Clear();
    FBatch.clear();
    FPosition = 0;
    FTailChecked = 0;
    // -1 means no tail hit.
    FTailHit.store(-1);
}

std::int64_t TLineFilter::Count() const
{
    return FHits.Count() + (FTailHit.load(std::memory_order_acquire) >= 0 ? 1 : 0);
}

std::int64_t TLineFilter::Offset(std::int64_t Index) const
{
    // The index just past FHits stands for the tail hit.
    if (Index == FHits.Count())
        return FTailHit.load(std::memory_order_acquire);
    return FHits.At(Index);
}

std::int64_t TLineFilter::Line(std::int64_t Index) const
{
    // The pass never goes past what the document has indexed, so this is an
    // index look-up, with no waiting.
    const std::int64_t offset = Offset(Index);
    return offset < 0 ? -1 : FDocument.LineAt(offset);
}

std::int64_t TLineFilter::IndexOf(std::int64_t Line) const
{
    std::int64_t start = 0, end = 0;
    if (!FDocument.ContentRange(Line, start, end))
        return Line <= 0 ? 0 : Count();
    const std::int64_t index = FHits.LowerBound(start);
    const std::int64_t tail = FTailHit.load(std::memory_order_acquire);
    // LowerBound gives the first hit at or after the line's start; the tail hit lies before all of
    // FHits' search range, so it is added only when it is before start.
    return index == FHits.Count() && tail >= 0 && tail < start ? index + 1 : index;
}

bool TLineFilter::Launch(bool Quiet)
{
    // Complete lines go into the list; a last line without its end yet is
    // looked at apart, and again once it is complete.
    const std::int64_t limit = FDocument.IndexedEnd();
    // tail is the document's size once counting is done, otherwise the indexed end, so an
    // unfinished last line is looked at only after counting.
    const std::int64_t tail = FDocument.IsCounted() ? FDocument.Size() : limit;
    FPending = false;
    // Nothing new: every complete line is searched, and the tail range reaches no further than
    // what was already checked.
    if (limit <= FPosition && tail <= std::max(limit, FTailChecked)) {
        // Nothing new: a start says it is done, a later look stays quiet.
        if (!Quiet)
            Q_EMIT Finished(Count(), false);
        return false;
    }
    if (FSearch)
        FSearch->SetControl(&FTask.CancelFlag(), nullptr);
    FTask.Run(
        tail - FPosition, [this, limit, tail] { Work(limit, tail); },
        [this] {
            // The pass that ends says Finished, unless more is to be done.
            if (!(FPending && Launch(true)))
                Q_EMIT Finished(Count(), false);
        });
    return true;
}

void TLineFilter::OnGrown()
{
    if (!FActive)
        return;
    // While a pass runs, growth only sets FPending; the pass's finishing callback then launches
    // again.
    if (FTask.IsRunning())
        FPending = true;
    else
        Launch(true);
}

void TLineFilter::OnReloaded()
{
    if (!FActive)
        return;
    // Copied because Start takes its options by reference and reassigns FOptions from them.
    const TFilterOptions options = FOptions;
    Start(options);
    Q_EMIT Restarted();
}

void TLineFilter::Flush()
{
    FHits.Append(FBatch.data(), FBatch.size());
    FBatch.clear();
}

bool TLineFilter::LineMatches(const unsigned char *Data, std::size_t Start, std::size_t End)
{
    // The bytes are decoded as UTF-8 before the expression sees them.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(Data + Start), qsizetype(End - Start));
    return FExpression.match(text).hasMatch();
}

void TLineFilter::Work(std::int64_t Limit, std::int64_t Tail)
{
    // The tail hit is found afresh by each pass.
    FTailHit.store(-1, std::memory_order_release);
    // Recorded before the check, so a later Launch sees nothing new until the document grows past
    // Tail.
    FTailChecked = Tail;
    if (FPosition < Limit)
        WorkLines(Limit);
    // The tail is checked only once every complete line is searched and the pass is not cancelled.
    if (Tail > Limit && FPosition == Limit && !FTask.CancelFlag().load()) {
        // Read whole: a tail is what was written since the last line end.
        std::vector<unsigned char> line(std::size_t(Tail - Limit));
        // The line shrinks to what was actually read.
        line.resize(FDocument.Reader().ReadAt(Limit, line.data(), line.size()));
        const std::size_t end = ContentEnd(line.data(), 0, line.size());
        bool matches = false;
        if (FOptions.RegularExpression) {
            matches
                = (!FSearch || FSearch->FindIn(reinterpret_cast<const char *>(line.data()), end, 0, end, false) >= 0)
                  && LineMatches(line.data(), 0, end);
        } else {
            // A plain search always has FSearch, since Compile makes one whenever it returns true.
            matches = FSearch->FindIn(reinterpret_cast<const char *>(line.data()), end, 0, end, false) >= 0;
        }
        if (matches)
            FTailHit.store(Limit, std::memory_order_release);
    }
}

void TLineFilter::WorkLines(std::int64_t Limit)
{
    const TFileReader &reader = FDocument.Reader();
    const TextKernels::TKernels &kernels = TextKernels::Kernels();
    const std::atomic<bool> &cancel = FTask.CancelFlag();
    std::atomic<std::int64_t> &done = FTask.DoneCounter();
    // Whether the pass is in a line that already had its hit (or that the
    // window's end cut), going on to its end.
    bool skipping = false;
    std::vector<unsigned char> line;

    if (!FSearch) {
        // No text to look for first: every line goes to the expression.
        std::vector<unsigned char> buffer;
        std::int64_t lines = 0;
        // ReadLines hands each line to the first callback and returns the offset it reached, which
        // becomes FPosition.
        FPosition = LineSteps::ReadLines(
            reader, FPosition, Limit, Step, cancel, buffer,
            [&](const unsigned char *Data, std::size_t Start, std::size_t End, std::int64_t Offset) {
                if (LineMatches(Data, Start, End))
                    FBatch.push_back(Offset);
                ++lines;
                if (FBatch.size() >= BatchSize)
                    Flush();
                // Cancel is checked only every 1024th line: (lines & 1023) is 0 at 1024, 2048 and
                // so on.
                return (lines & 1023) != 0 || !cancel.load(std::memory_order_relaxed);
            },
            [&](std::size_t Got, std::int64_t) {
                done.fetch_add(std::int64_t(Got), std::memory_order_relaxed);
                Flush();
            });
        Flush();
        return;
    }

    // Reads a line's bytes [Start, Next) through the reader, for a line that
    // is not whole in the window.
    auto readLine = [&](std::int64_t Start, std::int64_t Next) {
        line.resize(std::size_t(Next - Start));
        line.resize(reader.ReadAt(Start, line.data(), line.size()));
    };
    auto lineStartBefore = [&](const TFileReader::TWindow &Window, std::size_t At) -> std::int64_t {
        // The line starts just after the last CR or LF before At in the window.
        for (std::size_t k = At; k > 0; --k)
            if (Window.Data[k - 1] == '\n' || Window.Data[k - 1] == '\r')
                return Window.Base + std::int64_t(k);
        // Farther back than the window reaches.
        std::int64_t high = Window.Base;
        unsigned char chunk[4096];
        // Farther back, the search reads 4096 bytes at a time but never before FPosition, which is
        // returned when no line end is found.
        while (high > FPosition) {
            const std::int64_t low = std::max(FPosition, high - std::int64_t(sizeof chunk));
            const std::size_t got = reader.ReadAt(low, chunk, std::size_t(high - low));
            for (std::size_t k = got; k > 0; --k)
                if (chunk[k - 1] == '\n' || chunk[k - 1] == '\r')
                    return low + std::int64_t(k);
            high = low;
        }
        return FPosition;
    };

    auto range = [&](const TFileReader::TWindow &Window, std::size_t From, std::size_t To) {
        const unsigned char *data = Window.Data;
        // The scan starts at From or at FPosition, whichever is later, so a range never goes back
        // over a line already handled.
        std::size_t pos = std::max<std::size_t>(From, std::size_t(std::max<std::int64_t>(FPosition - Window.Base, 0)));
        if (pos >= To)
            return;
        if (skipping) {
            const std::size_t next = kernels.NextEnd(data, pos, Window.Length);
            // No line end in the window: the whole range still belongs to the skipped line.
            if (next == 0) {
                FPosition = Window.Base + std::int64_t(To);
                return;
            }
            skipping = false;
            pos = next;
        }
        // One scan over the range: a hit in a line already taken is passed
        // over, any other takes its line and moves on to the line's end.
        auto onHit = [&](std::size_t start, std::size_t end) {
            // A hit before pos lies in a line already taken.
            if (start < pos)
                return true;
            // In a plain search the stored offset is the hit's own position; Line maps it to its
            // line through LineAt.
            std::int64_t hit = Window.Base + std::int64_t(start);
            // next is the window offset after the line's end, or 0 when the line goes on past the
            // window.
            const std::size_t next = kernels.NextEnd(data, end, Window.Length);
            bool matches = true;
            if (FOptions.RegularExpression) {
                const std::int64_t lineStart = lineStartBefore(Window, start);
                hit = lineStart;
                if (next != 0 && lineStart >= Window.Base) {
                    // Copied first: a vanished page must not cut the decoding short.
                    const std::size_t s = std::size_t(lineStart - Window.Base);
                    line.assign(data + s, data + ContentEnd(data, s, next));
                    matches = LineMatches(line.data(), 0, line.size());
                } else {
                    // The line is not whole in the window, so it is read through the reader from
                    // its start to its end.
                    std::int64_t lineNext = next != 0 ? Window.Base + std::int64_t(next) : -1;
                    if (lineNext < 0) {
                        // The line goes on past the window: find its end.
                        unsigned char chunk[4096];
                        std::int64_t at = Window.Base + std::int64_t(Window.Length);
                        while (lineNext < 0) {
                            const std::size_t got = reader.ReadAt(at, chunk, sizeof chunk);
                            const std::size_t e = got ? kernels.NextEnd(chunk, 0, got) : 0;
                            if (got == 0)
                                lineNext = at;
                            else if (e != 0 && !(e == got && chunk[got - 1] == '\r' && got == sizeof chunk))
                                lineNext = at + std::int64_t(e);
                            at += std::int64_t(got);
                        }
                    }
                    readLine(lineStart, lineNext);
                    matches = LineMatches(line.data(), 0, ContentEnd(line.data(), 0, line.size()));
                }
            }
            if (matches) {
                FBatch.push_back(hit);
                if (FBatch.size() >= BatchSize)
                    Flush();
            }
            // The line goes on past the window, so later ranges skip its rest first.
            if (next == 0) {
                skipping = true;
                pos = To;
                return false;
            }
            pos = next;
            // The scan goes on only while pos is still inside the range.
            return pos < To;
        };
        FSearch->ForEach(data, Window.Length, pos, To, onHit);
        if (!skipping)
            pos = std::max(pos, To);
        FPosition = Window.Base + std::int64_t(pos);
    };
    auto visit = [&](const TFileReader::TWindow &Window) {
        for (std::size_t from = Window.Begin; from < Window.End;) {
            // Each window is handled in Step-sized pieces, each followed by progress, a flush and
            // a cancel check.
            const std::size_t to = std::min(Window.End, from + Step);
            range(Window, from, to);
            done.fetch_add(std::int64_t(to - from), std::memory_order_relaxed);
            Flush();
            if (cancel.load(std::memory_order_relaxed))
                return false;
            from = to;
        }
        return true;
    };
    // Tune is given the range before Visit walks its windows.
    FSearch->Tune(reader, FPosition, Limit);
    reader.Visit(FPosition, Limit, FSearch->MaxPrefix() + 4, FSearch->MaxLength() + 4, visit, FScratch);
    Flush();
}

} // namespace Orbalog
