#pragma once
// The error file's jump to the log: the line under the caret names a record
// of the log ("%6d:%6d " and the message); the log beside the error file,
// or the kept copy that still holds the record, is searched for it off the
// GUI thread (TErrorRecordLink), and Found says where it is.

#include <Orbalog/private/TErrorRecordLink.h>
#include <Orbalog/private/TSearchTask.h>

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace Orbalog {

class TTextDocument;

class TErrorRecordCommand : public QObject
{
    Q_OBJECT

public:
    // Bytes of a line looked at for its record (error-file lines are short).
    static constexpr std::int64_t MaxLineBytes = 64 * 1024;

    explicit TErrorRecordCommand(QObject *Parent = nullptr);
    ~TErrorRecordCommand() override;

    // The record Line of the document names, when it is an error-file line.
    static std::optional<TErrorRecordLink::TErrorLine> RecordOf(TTextDocument &Document, std::int64_t Line);
    // Whether a file is an error file by its name (extension .err, any case).
    static bool IsErrorFile(const QString &Path);

    // Starts looking for the record of Line in the logs of the error file
    // the document shows; false when the line names none.
    bool Start(TTextDocument &Document, std::int64_t Line);
    void Cancel();
    bool IsRunning() const noexcept { return FTask.IsRunning(); }

Q_SIGNALS:
    void Found(const QString &Path, qint64 Offset);
    void NotFound(qint64 Record, const QString &LogPath);
    void RunningChanged(bool Running);

private:
    TSearchTask FTask;
    TErrorRecordLink::TTarget FTarget;
};

} // namespace Orbalog
