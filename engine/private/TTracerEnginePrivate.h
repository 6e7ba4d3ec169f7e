#pragma once
// The private part of a tracer engine: the files and the state of a run, the
// record and dump writers, the runtime policies, and the hand-over of records
// traced on other threads.

#include <Orbalog/TTracerEngine.h>
#include <Orbalog/private/TTextFile.h>
#include <Orbalog/private/TTracerVariation.h>

#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Orbalog {

class TTraceDisplay;
class TTraceObserver;
struct TTraceSetting;

// Whether the starts that follow give the log a journal (they do unless this
// switched them off); a journal left by a killed run is applied either way.
// For measuring what the journal costs and what it saves.
void SetLogJournals(bool On) noexcept;

// An address that tells one thread from another at the cost of reading the
// thread pointer.
inline const void *CurrentThreadTag() noexcept
{
    static thread_local const char tag __attribute__((tls_model("initial-exec"))) = 0;
    return &tag;
}

class TTracerEnginePrivate
{
public:
    TTracerEnginePrivate(TTracerEngine &Public, QObject *Sender, const TTracerVariation &Variation,
                         TTraceDisplay *Display);
    ~TTracerEnginePrivate();

    static TTracerEnginePrivate &Of(TTracerEngine &Engine) { return *Engine.d; }

    struct Scratch;
    class RecordText;
    class ScratchScope;
    struct HandedRecord;
    class Agent;

    // Where an auto reset stands; a step that failed is taken again by the
    // next record.
    enum class ResetStage { None, Closing, Keeping, Starting };

    // Events, each followed by its signal (none while the engine goes).
    void Signal(TTracerSignal Which)
    {
        if (!FQuiet)
            FVariation.Emit(FSender, Which);
    }
    void FireTrace()
    {
        q.OnTrace(FSender);
        Signal(TTracerSignal::Traced);
    }
    void FireTraceError()
    {
        q.OnTraceError(FSender);
        Signal(TTracerSignal::ErrorTraced);
    }

    // Whether this tracer class loads and saves Setting (Settings.cpp).
    bool Keeps(const TTraceSetting &Setting) const;

    // Lifecycle
    void SetFileName(const QString &Value);
    void StartTracing(quint16 Level);
    void RestartTracing(quint16 Level);
    void CloseTrace();
    void CloseOpenFiles();
    void Commit();
    void AssignFiles();
    // The log's journal (Journal.cpp): a journal left by a run that ended
    // without stopping is applied, then this run's is made.
    void PrepareJournal(int Level);
    std::string RecoveredText(const TJournalContents &Found, int Level);
    void CloseJournal();
    void OpenJournal();
    void TraceJournalNotes();

    // Records and dumps, on the tracer's thread
    bool Begin(int Level);
    void Trace(int Level, std::string_view Fmt, FormatArgs Args);
    void TraceMessage(int Level, RecordText &Text);
    void TraceBuffer(int Level, std::string_view Caption, std::string_view BufferName, const unsigned char *Bytes,
                     const void *Address, qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex);
    void ShowRecord(RecordText &Text);
    void TraceErrorRecord(int Level, RecordText &Text);
    void CopyRecordToErrorFile(RecordText &Text);
    void LogRecord(int Level, RecordText &Text);
    void AfterLogged();
    void DumpBuffer(int Level, std::string_view Caption, std::string_view BufferName, const unsigned char *Bytes,
                    const void *Address, qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex);
    void CopyDumpToErrorFile(std::string_view Caption, std::string_view BufferName, const void *Address);
    void DumpLine(std::string_view Line, bool ToLog, bool ToDisplay, bool ShowFirst);
    void DumpRows(const unsigned char *Bytes, qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex, bool ToLog,
                  bool ToDisplay);
    void Logged(int Level);
    // The backtrace ring (Backtrace.cpp).
    bool KeepsForBacktrace(int Level) const
    {
        return Level <= static_cast<int>(q.BacktraceLevel) && q.BacktraceLines != 0;
    }
    void KeepForBacktrace(RecordText &Text);
    void SizeBacktrace();
    void PlaceBacktrace();
    std::string_view KeptLine(std::size_t Index) const noexcept; // Index from the oldest
    void EmptyBacktrace();
    void WriteBacktrace();
    static void WriteBacktraceAtCrash(void *Engine, TTextFile &File) noexcept;
    bool SeparatorDue(TTraceTimeText &Last, std::string &Line, std::string_view Prefix);
    void WriteSeparator(TTextFile &File, TTraceTimeText &Last, std::string_view Prefix, bool Count);
    void ShowSeparator(TTraceTimeText &Last, bool Held);
    Scratch &CurrentScratch();
    // The separator texts of the tracer's thread, looked up once per thread.
    TTraceTimeTexts &Times()
    {
        if (FTimes == nullptr) [[unlikely]]
            FTimes = &FVariation.TimeTexts();
        return *FTimes;
    }

    // Policies (Policies.cpp). The tests every record makes are here, inline;
    // what a policy does once it acts is not.
    bool CheckDisableDate() { return q.AutoDisabling && DisableDateReached(); }
    void CheckAutoRestart(int Level)
    {
        if (Level == 0 && q.AutoRestart)
            q.SetTraceLevel(q.RestartLevel);
    }
    void CheckAutoReset()
    {
        if (q.AutoReset && FEstimatedSize > q.MaxSizeTrace && !FStartingFresh)
            StartReset();
    }
    void CheckAutoStop()
    {
        if (q.AutoFallBack)
            FallBackWhenDue();
    }
    void AddFallBackLines(quint32 Count)
    {
        FLinesSinceFallBack += Count; // wraps like the counter it models
        if (FVariation.NarrowFallBackCounter)
            FLinesSinceFallBack &= 0xFFFFu;
    }
    void Grow(qint64 Bytes)
    {
        FEstimatedSize = static_cast<qint32>(static_cast<quint32>(FEstimatedSize) + static_cast<quint32>(Bytes));
    }
    bool DisableDateReached();
    void StartReset();
    void ContinueReset();
    bool SaveTraceFile();
    void FallBackWhenDue();

    // Observers (Observers.cpp): a test of a pointer when none is attached.
    bool Observed() const { return !FObservers.empty(); }
    void NotifyLogEnding();
    void NotifyRunStarted(qint32 FirstNumber);
    void NotifyLogged(int Level, std::string_view Text, bool Dump);
    void NotifyFlushed();
    void NotifyEngineGone();
    // A backtrace block's lines go to the display as to the log, where it
    // shows records at all; once the block is whole, observers are told.
    void WriteBacktraceLine(std::string_view Line);
    void BacktraceWritten();

    // Threads (HandOver.cpp)
    bool OnOwnThreadFast() const noexcept { return FFastTag.load(std::memory_order_relaxed) == CurrentThreadTag(); }
    bool OnOwnThread();
    void TraceFromAnywhere(int Level, std::string_view Fmt, FormatArgs Args);
    void TraceBufferFromAnywhere(int Level, std::string_view Caption, std::string_view BufferName, const void *Buffer,
                                 qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex);
    void HandOver(HandedRecord &Record);
    void TakeHandedOver();
    void WriteHandedOver(HandedRecord &Record);
    void CatchUp();
    void KeepFailure(std::exception_ptr Failure);
    void ResumeFastPath();
    void ScheduleFlush()
    {
        if (!FWorkPosted.load(std::memory_order_relaxed))
            PostWork();
    }
    void PostWork();
    void DoPostedWork();
    void ThreadChanging();

    TTracerEngine &q;
    QObject *FSender;
    TTracerVariation FVariation;
    TTraceDisplay *FDisplay;
    TTraceTimeTexts *FTimes = nullptr;
    bool FQuiet = false; // the component around the engine is being destroyed

    TTextFile FTraceFile;
    TTextFile FErrorFile;
    QString FTracePath;
    QString FErrorPath;
    bool FFilesOpen = false;
    bool FStartingFresh = false;
    qint32 FRecordCount = 0;
    // The system clock's reading taken when the record under way looked at
    // its time line (UTC microseconds), for the observers; -1 when none was.
    std::int64_t FRecordMicros = -1;
    qint32 FErrorLineCount = 0;
    qint32 FErrorCount = 0;
    quint32 FLinesSinceFallBack = 0;
    qint32 FEstimatedSize = 0;
    TDateTime FDisableDate = 0;
    QString FDisableOnDate;
    QString FAppTitle;

    // Auto reset in progress, and a log left in place because its numbered
    // copy could not be made (it still holds the errors that asked for one).
    ResetStage FResetStage = ResetStage::None;
    bool FLogKept = false;
    bool FLogHoldsErrors = false;

    // What PrepareJournal found, for the system records of the start.
    std::vector<std::string> FJournalNotes;
    bool FJournalDue = false;

    std::vector<TTraceObserver *> FObservers;

    // The backtrace ring: BacktraceLines lines, each with room for the
    // longest kept line, FBacktraceCount of them in use, the oldest at
    // FBacktraceFirst.
    char *FBacktraceSlots = nullptr;
    std::size_t FBacktraceSize = 0;
    std::size_t FBacktraceFirst = 0;
    std::size_t FBacktraceCount = 0;
    std::unique_ptr<char[]> FBacktraceHeap; // the slots while the journal has none
    // The journal's word for the first slot and the count, or one of our own.
    std::atomic<std::uint64_t> FBacktraceNoMirror{0};
    std::atomic<std::uint64_t> *FBacktraceMirror = &FBacktraceNoMirror;

    // Working texts, one set per nesting level (a handler or a reset may
    // trace while a record is under way), kept for reuse.
    std::vector<std::unique_ptr<Scratch>> FScratch;
    std::size_t FDepth = 0;

    // Threads. FOwnerTag names the tracer's thread; FFastTag equals it while
    // the tracer's own calls may go straight to work, and is cleared while
    // records from other threads wait or a failure waits to be reported.
    std::atomic<const void *> FOwnerTag{nullptr};
    std::atomic<const void *> FFastTag{nullptr};
    std::atomic<bool> FActive{false}; // FFilesOpen, for other threads
    std::atomic<bool> FWorkPosted{false};
    std::unique_ptr<Agent> FAgent;
    std::mutex FQueueMutex;
    std::vector<HandedRecord> FIncoming; // FIncomingCount records, under FQueueMutex
    std::size_t FIncomingCount = 0;
    std::uint64_t FHandedSequence = 0; // under FQueueMutex
    std::vector<HandedRecord> FTaken; // being written, on the tracer's thread
    bool FTaking = false;
    std::exception_ptr FFailure; // raised to the tracer's thread's next record
};

// A record traced on another thread: its message formatted there (for a dump,
// a copy of the bytes), waiting for the tracer's thread to write it.
struct TTracerEnginePrivate::HandedRecord
{
    std::uint64_t Sequence = 0; // in the order handed over, for the journal
    double Time = 0; // when it was handed over
    int Level = 0;
    bool Dump = false;
    std::string Message; // a dump's caption
    std::string Name; // a dump's buffer name
    std::string Bytes; // a dump's bytes 0..ToIndex
    const void *Address = nullptr;
    qint32 FromIndex = 0;
    qint32 ToIndex = 0;
    qint32 MarkIndex = 0;
};

} // namespace Orbalog
