#pragma once
// The matching lines of a document: the lines that hold a
// literal text (match case, whole word: the rules of TTextSearch) or a match
// of a regular expression, found over the whole file on a worker thread,
// with progress, a count that grows as the pass runs, and cancel. Once the
// pass is done the filter keeps up with the document: lines that arrive are
// filtered as they come (Grown), and a reload of the file starts it again.
//
// The filter keeps where each matching line's first hit lies (a compact list
// of increasing offsets, a byte or three each) and asks the document's index
// for line numbers when they are wanted; it never counts line ends itself.
//
// A regular expression is a QRegularExpression, matched line by line on the
// line's UTF-8 text; when the expression has text that every match must
// contain, only the lines holding that text are given to it.

#include <Orbalog/OrbalogCoreExport.h>
#include <Orbalog/private/TLineList.h>
#include <Orbalog/private/TSearchTask.h>

#include <QObject>
#include <QRegularExpression>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Orbalog {

class TTextDocument;
class TTextSearch;

struct TFilterOptions
{
    QString Pattern;
    bool MatchCase = false;
    bool WholeWord = false;
    bool RegularExpression = false;
};

class ORBALOG_CORE_EXPORT TLineFilter : public QObject
{
    Q_OBJECT

public:
    explicit TLineFilter(TTextDocument &Document, QObject *Parent = nullptr);
    ~TLineFilter() override;

    // Starts filtering the whole document; false (and ErrorText()) for an
    // empty pattern, a pattern with a line end, or a broken expression.
    bool Start(const TFilterOptions &Options);
    // Stops the pass; the lines found so far stay.
    void Cancel();
    // Forgets the pattern and the lines.
    void Clear();

    bool IsRunning() const noexcept { return FTask.IsRunning(); }
    bool IsActive() const noexcept { return FActive; }
    const TFilterOptions &Options() const noexcept { return FOptions; }
    QString ErrorText() const { return FError; }

    // Matching lines found so far, the Index-th of them (its number, or
    // where in the file its first hit lies), and the position of the first
    // one at or after Line.
    std::int64_t Count() const;
    std::int64_t Line(std::int64_t Index) const;
    std::int64_t Offset(std::int64_t Index) const;
    std::int64_t IndexOf(std::int64_t Line) const;
    std::size_t MemoryBytes() const { return FHits.MemoryBytes(); }

    // The text a regular expression must find in every match (UTF-8), or
    // empty when there is none to rely on.
    static QString RequiredText(const QString &Expression);

    // Which of Lines (held in memory, without their line ends) match
    // Options by the same rules as a pass, by their indexes; none for
    // options a pass refuses. For a few lines: each call compiles anew.
    static std::vector<std::int64_t> Matching(const TFilterOptions &Options,
                                              const std::vector<std::string_view> &Lines);

    // The literal search (or the expression's required text) and the
    // expression for Options; false with Error for options refused.
    static bool Compile(const TFilterOptions &Options, std::unique_ptr<TTextSearch> &Search,
                        QRegularExpression &Expression, QString &Error);

Q_SIGNALS:
    void Progress(qint64 Matches, qint64 Done, qint64 Total);
    void Finished(qint64 Matches, bool Cancelled);
    // The lines found were thrown away (the file was reloaded); a new pass
    // has started.
    void Restarted();

private:
    // Starts a pass over what is new; false when there is nothing to do.
    bool Launch(bool Quiet);
    void OnGrown();
    void OnReloaded();
    // Filters the complete lines in [FPosition, Limit) and, when Tail lies
    // past Limit, the unfinished line [Limit, Tail) apart (worker thread).
    void Work(std::int64_t Limit, std::int64_t Tail);
    void WorkLines(std::int64_t Limit);
    bool LineMatches(const unsigned char *Data, std::size_t Start, std::size_t End);
    void Flush();

    TTextDocument &FDocument;
    TSearchTask FTask;
    TFilterOptions FOptions;
    QString FError;
    bool FActive = false;
    bool FPending = false;
    std::unique_ptr<TTextSearch> FSearch; // the literal, or the expression's required text
    QRegularExpression FExpression;
    TLineList FHits; // the first hit of each matching line, by file offset
    std::vector<std::int64_t> FBatch;
    std::vector<unsigned char> FScratch;
    // Where the pass stands: lines before FPosition are done.
    std::int64_t FPosition = 0;
    // The unfinished last line (its start), when it matches: kept apart from
    // FHits, as it is filtered again once it has its end.
    std::atomic<std::int64_t> FTailHit{-1};
    std::int64_t FTailChecked = 0; // the end of the tail last looked at
};

} // namespace Orbalog
