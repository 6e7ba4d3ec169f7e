// The log's journal: at every start, what a run that ended without stopping
// its tracer left in one goes into the log first; then this run keeps its
// own (see TextJournal.h).
//
// The error file has none: every line it takes reaches the system before
// the record that wrote it returns.

#include <Orbalog/private/TTracerEnginePrivate.h>

#include <Orbalog/private/FileNames.h>
#include <Orbalog/private/TextJournal.h>
#include <Orbalog/private/TraceFormat.h>

#include <QFile>

#include <atomic>
#include <cstring>

namespace Orbalog {

namespace {
std::atomic<bool> LogJournals{true};
} // namespace

void SetLogJournals(bool On) noexcept
{
    LogJournals.store(On, std::memory_order_relaxed);
}

void TTracerEnginePrivate::PrepareJournal()
{
    FJournalDue = false;
    const QString &path = FTraceFile.Path();
    const QByteArray journalName = QFile::encodeName(TraceFormat::JournalName(path));
    // Named in the records without its folder: it lies beside the log.
    const QString journal = TraceFormat::JournalName(ExtractFileName(path));
    if (FTraceFile.HasJournal()) {
        if (FTraceFile.JournalPath() == journalName)
            return; // our own, from the start before
        FTraceFile.CloseJournal();
    }
    const TJournalRecovery found = RecoverJournal(journalName, QFile::encodeName(path),
                                                  QFile::encodeName(TraceFormat::SetAsideJournalName(path)));
    switch (found.Result) {
    case TJournalRecovery::None:
        break;
    case TJournalRecovery::Applied:
        if (found.Appended > 0) {
            FJournalNotes.push_back(TraceFormat::RecoveredText(TraceFormat::CountRecordLines(found.Lines)));
            // Recovered only to be emptied would be no use: the start goes
            // on at the log's end.
            FLogKept = true;
        }
        break;
    case TJournalRecovery::Live:
        FJournalNotes.push_back(TraceFormat::JournalInUseText(journal, found.Pid));
        return;
    case TJournalRecovery::Damaged:
    case TJournalRecovery::Foreign:
        FJournalNotes.push_back(TraceFormat::JournalSetAsideText(journal, found.Reason));
        break;
    case TJournalRecovery::Failed:
        FJournalNotes.push_back(TraceFormat::JournalNotAppliedText(journal, found.Reason));
        return;
    }
    FJournalDue = LogJournals.load(std::memory_order_relaxed);
}

// Once the log is open: this run's journal, where PrepareJournal found room
// for one.
void TTracerEnginePrivate::OpenJournal()
{
    if (!FJournalDue)
        return;
    FJournalDue = false;
    const QString &path = FTraceFile.Path();
    if (const int code = FTraceFile.OpenJournal(QFile::encodeName(TraceFormat::JournalName(path))); code != 0)
        FJournalNotes.push_back(
            TraceFormat::NoJournalText(TraceFormat::JournalName(ExtractFileName(path)), std::strerror(code)));
}

// The system records about what PrepareJournal found, once the log is open.
void TTracerEnginePrivate::TraceJournalNotes()
{
    std::vector<std::string> notes;
    notes.swap(FJournalNotes);
    for (const std::string &note : notes)
        q.Trace(-1, "%s", note);
}

} // namespace Orbalog
