/*
 * Finds, in the background, the log record that one line of an error file names. Start parses the
 * line through RecordOf and runs TErrorRecordLink::Locate on FTask's worker. When that finishes,
 * it emits RunningChanged(false) and then Found or NotFound. FTarget carries the result from the
 * worker to the finishing callback.
 */
#include <Orbalog/private/TErrorRecordCommand.h>

#include <Orbalog/private/TTextDocument.h>

#include <QFileInfo>

#include <algorithm>

namespace Orbalog {

TErrorRecordCommand::TErrorRecordCommand(QObject *Parent)
    : QObject(Parent)
{}

TErrorRecordCommand::~TErrorRecordCommand()
{
    // Cancels any lookup still running, since both of its callbacks capture this.
    FTask.Cancel();
}

bool TErrorRecordCommand::IsErrorFile(const QString &Path)
{
    // Only the suffix decides, in any case: "x.ERR" counts, "x.err.log" does not.
    return QFileInfo(Path).suffix().compare(QStringLiteral("err"), Qt::CaseInsensitive) == 0;
}

// Reads no more than MaxLineBytes from the line's start. The buffer is shrunk to the byte count
// ReadAt returns. Gives nullopt when no document is open, the line is negative, or it has no
// range.
std::optional<TErrorRecordLink::TErrorLine> TErrorRecordCommand::RecordOf(TTextDocument &Document, std::int64_t Line)
{
    std::int64_t start = 0, end = 0;
    if (!Document.IsOpen() || Line < 0 || !Document.ContentRange(Line, start, end))
        return std::nullopt;
    QByteArray bytes(qsizetype(std::min(end - start, MaxLineBytes)), '\0');
    bytes.resize(qsizetype(Document.Reader().ReadAt(start, bytes.data(), std::size_t(bytes.size()))));
    return TErrorRecordLink::Parse(bytes);
}

bool TErrorRecordCommand::Start(TTextDocument &Document, std::int64_t Line)
{
    const std::optional<TErrorRecordLink::TErrorLine> error = RecordOf(Document, Line);
    if (!error)
        return false;
    const QString errorPath = Document.FileName();
    const TErrorRecordLink::TErrorLine record = *error;
    // The task captures copies of the path and the parsed record rather than the document.
    FTask.Run(
        0, [this, errorPath, record] { FTarget = TErrorRecordLink::Locate(errorPath, record, &FTask.CancelFlag()); },
        [this, errorPath, record] {
            Q_EMIT RunningChanged(false);
            if (FTarget.Path.isEmpty())
                Q_EMIT NotFound(record.Record, TErrorRecordLink::LogFor(errorPath));
            else
                Q_EMIT Found(FTarget.Path, FTarget.Offset);
        });
    Q_EMIT RunningChanged(true);
    return true;
}

void TErrorRecordCommand::Cancel()
{
    // Idle cancels emit nothing, so RunningChanged(false) is not sent twice.
    if (!FTask.IsRunning())
        return;
    FTask.Cancel();
    Q_EMIT RunningChanged(false);
}

} // namespace Orbalog
