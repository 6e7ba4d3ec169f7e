#include <Orbalog/private/TTracerEnginePrivate.h>

#include <Orbalog/Exception.h>
#include <Orbalog/private/FileNames.h>
#include <Orbalog/private/TraceFormat.h>

namespace Orbalog {

// CheckDisableDate, once AutoDisabling is on.
bool TTracerEnginePrivate::DisableDateReached()
{
    if (Date() < FDisableDate)
        return false;
    CloseTrace();
    return true;
}

// CheckAutoReset, once the estimate has passed MaxSizeTrace.
void TTracerEnginePrivate::StartReset()
{
    FResetStage = ResetStage::Closing;
    ContinueReset();
}

// An auto reset closes both files, keeps a numbered copy of a log that holds
// errors, and starts afresh. A step that fails raises to the record that
// triggered it, and the run stays where that step left it: the next record
// takes the reset up again at the step that failed, so a file already closed
// is not closed twice, a copy already made is not made again, and the fresh
// start follows once its cause is gone (each record raising until then).
void TTracerEnginePrivate::ContinueReset()
{
    if (FResetStage == ResetStage::Closing) {
        CloseOpenFiles();
        FResetStage = ResetStage::Keeping;
    }
    if (FResetStage == ResetStage::Keeping) {
        // A log whose copy cannot be made (a read-only folder) is not emptied:
        // the fresh start goes on at its end, and the next reset tries the
        // copy again. A log removed from outside has nothing left to keep: the
        // fresh start creates it anew, and no older copy makes way for it.
        const bool holdsErrors = FErrorCount > 0 || FLogHoldsErrors;
        FLogKept = q.SaveOnError && holdsErrors && FileExists(FTracePath) && !SaveTraceFile();
        FResetStage = ResetStage::Starting;
    }
    // The fresh start opens the files the current name gives: a FileName
    // changed by a restart during the run takes effect here.
    AssignFiles();
    StartTracing(q.FTraceLevel);
}

// Answers whether the copy was made.
bool TTracerEnginePrivate::SaveTraceFile()
{
    // A bare name, expanded against the current folder: where the log lies
    // when FileName names no folder.
    const QString name = ExtractFileName(FTracePath);
    QString candidate;
    for (int n = 0; n <= TraceFormat::LastCopy; ++n) {
        candidate = ExpandFileName(TraceFormat::CopyName(name, n));
        if (!FileExists(candidate))
            break;
    }
    DeleteFile(candidate);
    return RenameFile(FTracePath, candidate);
}

// CheckAutoStop, once AutoFallBack is on.
void TTracerEnginePrivate::FallBackWhenDue()
{
    const bool due = FVariation.NarrowFallBackCounter
                         ? static_cast<quint16>(FLinesSinceFallBack) > q.FallBackAfterLine
                         : static_cast<qint32>(FLinesSinceFallBack) > static_cast<qint32>(q.FallBackAfterLine);
    if (!due)
        return;
    q.SetTraceLevel(q.FallBackLevel);
    FLinesSinceFallBack = 0;
}

qint64 TTracerEngine::LinesSinceFallBack() const
{
    if (d->FVariation.NarrowFallBackCounter)
        return static_cast<quint16>(d->FLinesSinceFallBack);
    return static_cast<qint32>(d->FLinesSinceFallBack);
}

void TTracerEngine::SetDisableDate(const QString &Value)
{
    if (!AutoDisabling)
        return;
    d->FDisableDate = StrToDate(Value.toStdString());
    if (Date() > d->FDisableDate)
        throw EConvertError(Value.toStdString() + " is not a valid Date");
    const QString text = QString::fromStdString(DateToStr(d->FDisableDate));
    if (text == d->FDisableOnDate)
        return;
    d->FDisableOnDate = text;
    d->Signal(TTracerSignal::DisableOnDateChanged);
}

} // namespace Orbalog
