#pragma once
// The lines a view shows under a set of filters that keep or hide lines:
// a line is shown when no enabled hiding rule matches it and, if any
// enabled keeping rule exists, at least one keeping rule matches. The rules
// match as the matching-lines filter does (literal with match case and
// whole word, or a regular expression).
//
// The lines are found on a worker thread, as far as the document has
// indexed, and keep up with it: lines that arrive are filtered as they
// come, and a reload starts over. The shown lines are kept as their file
// line numbers, four bytes each; a last line without its end yet is looked
// at apart and again once it is complete.

#include <Orbalog/OrbalogCoreExport.h>
#include <Orbalog/TLineFilterRule.h>
#include <Orbalog/private/TSearchTask.h>

#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Orbalog {

class TTextDocument;
class TTextSearch;

class ORBALOG_CORE_EXPORT TShownLines : public QObject
{
    Q_OBJECT

public:
    explicit TShownLines(TTextDocument &Document, QObject *Parent = nullptr);
    ~TShownLines() override;

    // Takes a new set of rules and starts over. Rules that are off, empty,
    // hold a line end or are broken expressions take no part (ErrorText
    // says why for the first refused one that is on); with none left, every
    // line is shown and IsActive() is false.
    void SetRules(const QList<TLineFilterRule> &Rules);
    const QList<TLineFilterRule> &Rules() const noexcept { return FRules; }
    // Starts over with the same rules (the document opened another file).
    void Restart();
    QString ErrorText() const { return FError; }

    bool IsActive() const noexcept { return FActive; }
    bool IsRunning() const noexcept { return FTask.IsRunning(); }
    // Whether every line the document has is filtered (and the document counted).
    bool IsSettled() const noexcept { return FSettled; }

    // The shown lines found so far, the Index-th one's file line (-1 past
    // them), and the position of the first shown line at or after Line.
    // Inactive, these are the document's own lines.
    std::int64_t Count() const noexcept;
    std::int64_t FileLine(std::int64_t Index) const noexcept;
    std::int64_t IndexOf(std::int64_t Line) const noexcept;
    std::size_t MemoryBytes() const noexcept { return FShown.capacity() * sizeof(std::uint32_t); }

Q_SIGNALS:
    // Shown lines were added (or, with Reset, the list started over).
    void Changed(bool Reset);
    // The filters have gone through the whole (counted) document.
    void Settled();

private:
    struct TRule
    {
        std::unique_ptr<TTextSearch> Search;
        QRegularExpression Expression;
        bool RegularExpression = false;
        bool Hide = false;
    };

    bool Launch();
    void OnGrown();
    // Moves what the worker found into the list (GUI thread).
    bool Take();
    bool LineShown(const unsigned char *Data, std::size_t Length);
    void Work(std::int64_t Limit, std::int64_t Tail);

    TTextDocument &FDocument;
    TSearchTask FTask;
    QList<TLineFilterRule> FRules;
    QString FError;
    std::vector<TRule> FCompiled;
    bool FHasKeeping = false;
    bool FActive = false;
    bool FPending = false;
    bool FSettled = false;
    std::vector<std::uint32_t> FShown; // GUI thread
    bool FTailShown = false; // the unfinished last line, GUI thread
    std::int64_t FTailLine = -1;
    // Handed over by the worker.
    std::mutex FLock;
    std::vector<std::uint32_t> FFound;
    int FFoundTail = -1; // -1: no word on the tail; 0, 1: hidden, shown
    // Where the worker stands: lines before FPosition (FLine of them) are done.
    std::int64_t FPosition = 0;
    std::int64_t FLine = 0;
    std::int64_t FTailChecked = 0;
};

} // namespace Orbalog
