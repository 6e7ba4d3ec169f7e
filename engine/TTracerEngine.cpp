#include <Orbalog/TTracerEngine.h>
#include "MessageRoute.h"
#include "TraceScratch.h"
#include "TracerAgent.h"

#include <Orbalog/TComponent.h>
#include <Orbalog/private/FileNames.h>
#include <Orbalog/private/TTraceDisplay.h>

#include <limits>

namespace Orbalog {

namespace {

constexpr std::string_view StartMarker = "<<<<<< Start Tracing >>>>>>";
constexpr std::string_view RestartMarker = "<<<<<< Restart Tracing >>>>>>";
constexpr std::string_view EndMarker = "<<<<<< End Tracing >>>>>>";

constexpr std::string_view BannerText
    = "=========== Orbalog Tracer  -  by the Orbalog developers  -  Version 1.0 =======";
static_assert(BannerText.size() == 80, "the banner is one line of 80 characters");

// Sets a flag for the life of a scope, restoring the previous value.
class FlagScope
{
public:
    explicit FlagScope(bool &Flag)
        : FFlag(Flag)
        , FPrevious(Flag)
    {
        FFlag = true;
    }
    ~FlagScope() { FFlag = FPrevious; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &FFlag;
    bool FPrevious;
};

} // namespace

const std::string_view TTracerEngine::Banner = BannerText;

TTracerEngine::TTracerEngine(QObject *Sender, const TTracerVariation &Variation, TTraceDisplay *Display)
    : d(std::make_unique<TTracerEnginePrivate>(*this, Sender, Variation, Display))
{}

// Qt's messages stop coming first, when the tracer takes them (see
// MessageHandler.h). Records other threads handed over are written, quietly: the
// component around the engine is half gone, so no event fires and nothing is
// shown. Then the text files flush and close themselves: no buffered record of
// a run still active is lost, and no end marker is written.
TTracerEngine::~TTracerEngine()
{
    ForgetMessageTracer(this);
    OnTrace.Clear();
    OnTraceError.Clear();
    OnLevelChange.Clear();
    OnStart.Clear();
    d->FQuiet = true;
    d->FDisplay = nullptr;
    d->TakeHandedOver();
    d->NotifyEngineGone();
}

TTracerEnginePrivate::TTracerEnginePrivate(TTracerEngine &Public, QObject *Sender, const TTracerVariation &Variation,
                                           TTraceDisplay *Display)
    : q(Public)
    , FSender(Sender)
    , FVariation(Variation)
    , FDisplay(Display)
    , FOwnerTag(CurrentThreadTag())
    , FFastTag(CurrentThreadTag())
    , FAgent(std::make_unique<Agent>(*this, Sender))
{
    FTraceFile.SetCrashTail(&TTracerEnginePrivate::WriteBacktraceAtCrash, this);
}

TTracerEnginePrivate::~TTracerEnginePrivate()
{
    FTraceFile.SetCrashTail(nullptr, nullptr);
}

void TTracerEngine::SetVariationParts(TTraceDisplay *Display)
{
    d->FDisplay = Display;
}

void TTracerEngine::StartTrace()
{
    if (IsDesigning(d->FSender))
        return; // a component on a form in the designer only holds its values
    d->TakeHandedOver(); // they belong to the run before
    if (d->FVariation.LoadOnStart)
        Load();
    d->SetFileName(FileName);
    d->FResetStage = TTracerEnginePrivate::ResetStage::None;
    d->FLogKept = false;
    d->FLogHoldsErrors = false;
    d->StartTracing(FTraceLevel);
}

void TTracerEngine::RestartTrace()
{
    if (IsDesigning(d->FSender))
        return;
    d->TakeHandedOver();
    if (d->FVariation.LoadOnStart)
        Load();
    d->SetFileName(FileName);
    d->FResetStage = TTracerEnginePrivate::ResetStage::None;
    d->FLogKept = false;
    if (FileExists(d->FTracePath))
        d->RestartTracing(FTraceLevel);
    else
        d->StartTracing(FTraceLevel);
}

void TTracerEngine::StopTrace()
{
    d->TakeHandedOver();
    if (!d->FFilesOpen)
        return;
    Trace(-1, "%s", EndMarker);
    d->Commit();
    // The end marker may have met the disable date, which closed both files.
    if (d->FFilesOpen)
        d->CloseTrace();
    d->FTracePath.clear();
}

// Writes what other threads handed over, reports a failure met while doing so
// earlier, takes up an auto reset a failure left unfinished, and flushes.
void TTracerEngine::CommitTrace()
{
    d->CatchUp();
    if (!d->FFilesOpen)
        return;
    if (d->FResetStage != TTracerEnginePrivate::ResetStage::None)
        d->ContinueReset();
    d->Commit();
}

void TTracerEngine::DumpBacktrace()
{
    d->CatchUp();
    if (!d->FFilesOpen)
        return;
    TTracerEnginePrivate::ScratchScope scope(*d);
    d->WriteBacktrace();
    d->ScheduleFlush();
}

void TTracerEnginePrivate::Commit()
{
    if (!FFilesOpen)
        return;
    if (Observed()) [[unlikely]]
        NotifyFlushed();
    FTraceFile.Flush();
    FErrorFile.Flush();
}

void TTracerEnginePrivate::SetFileName(const QString &Value)
{
    QString name = Value;
    if (ExtractFileName(name).isEmpty())
        name = QStringLiteral("trace.log");
    if (ExtractFileExt(name).isEmpty())
        name = ChangeFileExt(name, QStringLiteral(".LOG"));
    FTracePath = ExpandFileName(name);
    FErrorPath = ExpandFileName(ChangeFileExt(name, QStringLiteral(".ERR")));
    q.OnStart(FSender);
    Signal(TTracerSignal::Starting);
}

void TTracerEnginePrivate::AssignFiles()
{
    FTraceFile.Assign(FTracePath);
    FErrorFile.Assign(FErrorPath);
    FFilesOpen = true;
    FActive.store(true, std::memory_order_release);
}

void TTracerEnginePrivate::StartTracing(quint16 Level)
{
    if (!FFilesOpen)
        AssignFiles();
    if (Observed()) [[unlikely]]
        NotifyLogEnding();
    EmptyBacktrace(); // what a run before kept is not this log's
    PrepareJournal(Level);
    if (FLogKept)
        FTraceFile.Append();
    else
        FTraceFile.Rewrite();
    OpenJournal();
    if (Observed()) [[unlikely]]
        NotifyRunStarted(0);
    FErrorFile.Rewrite();
    FLogHoldsErrors = FLogKept;
    FLogKept = false;
    FResetStage = ResetStage::None;
    FRecordCount = 0;
    FErrorLineCount = 0;
    FErrorCount = 0;
    FEstimatedSize = 0;
    if (FDisplay)
        FDisplay->ClearShown();
    {
        // However small MaxSizeTrace is, a fresh start never resets itself.
        FlagScope fresh(FStartingFresh);
        TraceJournalNotes();
        q.Trace(-1, "%s", TTracerEngine::Banner);
        q.Trace(-1, "%s", StartMarker);
    }
    q.SetTraceLevel(Level);
}

void TTracerEnginePrivate::RestartTracing(quint16 Level)
{
    if (!FFilesOpen) {
        FEstimatedSize = q.GetTraceSize();
        AssignFiles();
    }
    EmptyBacktrace();
    PrepareJournal(Level);
    FTraceFile.Append();
    OpenJournal();
    if (Observed()) [[unlikely]]
        NotifyRunStarted(FRecordCount);
    FErrorFile.Append();
    TraceJournalNotes();
    q.Trace(-1, "%s", TTracerEngine::Banner);
    q.Trace(-1, "%s", RestartMarker);
    q.SetTraceLevel(Level);
}

// Ends the run. A file that a failure already closed is not closed again.
void TTracerEnginePrivate::CloseTrace()
{
    CloseOpenFiles();
    CloseJournal();
    FFilesOpen = false;
    FActive.store(false, std::memory_order_release);
    FResetStage = ResetStage::None;
    FLogKept = false;
}

void TTracerEnginePrivate::CloseOpenFiles()
{
    if (Observed()) [[unlikely]]
        NotifyFlushed();
    if (FTraceFile.IsOpen())
        FTraceFile.Close();
    if (FErrorFile.IsOpen())
        FErrorFile.Close();
}

void TTracerEngine::SetTraceLevel(quint16 Value)
{
    const bool changed = Value != FTraceLevel;
    FTraceLevel = Value;
    OnLevelChange(d->FSender);
    d->Signal(TTracerSignal::LevelChanged);
    if (changed)
        d->Signal(TTracerSignal::TraceLevelChanged);
}

QString TTracerEngine::GetTraceFileSize() const
{
    return QString::number(d->FEstimatedSize);
}

qint32 TTracerEngine::GetTraceSize() const
{
    if (d->FTracePath.isEmpty())
        return 0;
    const std::int64_t size = FileSizeBySearch(d->FTracePath);
    if (size < 0)
        return 0;
    // A log past 2 GiB reads as the largest size the estimate can hold
    // rather than as a wrapped, negative one.
    return static_cast<qint32>(std::min<std::int64_t>(size, std::numeric_limits<qint32>::max()));
}

QString TTracerEngine::GetFileName() const
{
    return d->FTracePath.isEmpty() ? QString() : ExpandFileName(d->FTracePath);
}

QString TTracerEngine::GetDiskSpace() const
{
    // The path is already a full one; no path asks for the current folder.
    const QString folder = d->FTracePath.isEmpty() ? QString() : ExtractFileDir(d->FTracePath);
    return QString::number(DiskFree(folder));
}

QString TTracerEngine::DisableOnDate() const
{
    return d->FDisableOnDate;
}
bool TTracerEngine::FilesOpen() const
{
    return d->FFilesOpen;
}
const QString &TTracerEngine::TracePath() const
{
    return d->FTracePath;
}
const QString &TTracerEngine::ErrorPath() const
{
    return d->FErrorPath;
}
qint32 TTracerEngine::RecordCount() const
{
    return d->FRecordCount;
}
qint32 TTracerEngine::ErrorLineCount() const
{
    return d->FErrorLineCount;
}
qint32 TTracerEngine::ErrorCount() const
{
    return d->FErrorCount;
}
qint32 TTracerEngine::EstimatedSize() const
{
    return d->FEstimatedSize;
}
TDateTime TTracerEngine::DisableDate() const
{
    return d->FDisableDate;
}
const QString &TTracerEngine::AppTitle() const
{
    return d->FAppTitle;
}
void TTracerEngine::SetAppTitle(const QString &Title)
{
    d->FAppTitle = Title;
}

} // namespace Orbalog
