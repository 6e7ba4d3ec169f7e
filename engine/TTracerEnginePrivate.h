#pragma once
// The private part of a tracer engine: the files and the state of a run, the
// record and dump writers, and the runtime policies.

#include <Orbalog/TTracerEngine.h>
#include <Orbalog/private/TTextFile.h>
#include <Orbalog/private/TTracerVariation.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Orbalog {

class TTraceDisplay;
class TTracerExtraKeys;

class TTracerEnginePrivate
{
public:
    TTracerEnginePrivate(TTracerEngine &Public, QObject *Sender, const TTracerVariation &Variation,
                         TTraceDisplay *Display, TTracerExtraKeys *ExtraKeys);
    ~TTracerEnginePrivate();

    struct Scratch;
    class RecordText;
    class ScratchScope;

    // Lifecycle
    void SetFileName(const QString &Value);
    void StartTracing(quint16 Level);
    void RestartTracing(quint16 Level);
    void CloseTrace();
    void AssignFiles();

    // Records and dumps
    void Trace(int Level, std::string_view Fmt, FormatArgs Args);
    void ShowRecord(RecordText &Text);
    void CopyRecordToErrorFile(int Level, RecordText &Text);
    void LogRecord(RecordText &Text);
    void AfterLogged();
    void DumpBuffer(int Level, std::string_view Caption, std::string_view BufferName, const unsigned char *Buffer,
                    qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex);
    void CopyDumpToErrorFile(std::string_view Caption, std::string_view BufferName, const void *Buffer);
    void DumpLine(std::string_view Line, bool ToLog, bool ToDisplay, bool ShowFirst);
    void DumpRows(const unsigned char *Buffer, qint32 FromIndex, qint32 ToIndex, qint32 MarkIndex, bool ToLog,
                  bool ToDisplay);
    bool SeparatorDue(std::string &Last, std::string &Line, std::string_view Prefix);
    void WriteSeparator(TTextFile &File, std::string &Last, std::string_view Prefix, bool Count);
    void ShowSeparator(std::string &Last, bool Held);
    Scratch &CurrentScratch();

    // Policies
    bool CheckDisableDate();
    void CheckAutoRestart(int Level);
    void CheckAutoReset();
    void SaveTraceFile();
    void CheckAutoStop();
    void AddFallBackLines(quint32 Count);
    void Grow(qint64 Bytes);

    TTracerEngine &q;
    QObject *FSender;
    TTracerVariation FVariation;
    TTraceDisplay *FDisplay;
    TTracerExtraKeys *FExtraKeys;

    TTextFile FTraceFile;
    TTextFile FErrorFile;
    QString FTracePath;
    QString FErrorPath;
    bool FFilesOpen = false;
    bool FStartingFresh = false;
    qint32 FRecordCount = 0;
    qint32 FErrorLineCount = 0;
    qint32 FErrorCount = 0;
    quint32 FLinesSinceFallBack = 0;
    qint32 FEstimatedSize = 0;
    TDateTime FDisableDate = 0;
    QString FDisableOnDate;
    QString FAppTitle;

    // Working texts, one set per nesting level (a handler or a reset may
    // trace while a record is under way), kept for reuse.
    std::vector<std::unique_ptr<Scratch>> FScratch;
    std::size_t FDepth = 0;
};

} // namespace Orbalog
