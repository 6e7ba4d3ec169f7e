#pragma once
// Working texts of one record, and the message formatted on first use.
// Internal to the engine.

#include <Orbalog/Format.h>
#include <Orbalog/private/TTraceDisplay.h>
#include <Orbalog/private/TTracerEnginePrivate.h>

#include <string>
#include <string_view>

namespace Orbalog {

struct TTracerEnginePrivate::Scratch
{
    std::string Message;
    std::string Line;
    std::string Part; // hex part of a dump row
    std::string Text; // text part of a dump row
    std::string Dump; // a dump's logged lines, for observers
};

// The message of one Trace call, formatted when first needed: a format that
// does not fit its arguments fails at the first output that uses it. A record
// handed over from another thread comes with its message formatted there.
class TTracerEnginePrivate::RecordText
{
public:
    RecordText(Scratch &Work, std::string_view Fmt, FormatArgs Args)
        : FWork(Work)
        , FFmt(Fmt)
        , FArgs(Args)
    {}
    RecordText(Scratch &Work, std::string_view Message)
        : FWork(Work)
        , FMessage(Message)
        , FFormatted(true)
    {}

    std::string_view Message()
    {
        if (!FFormatted) {
            FWork.Message.clear();
            FormatTo(FWork.Message, FFmt, FArgs);
            FMessage = FWork.Message;
            FFormatted = true;
        }
        return FMessage;
    }
    std::string &Line() { return FWork.Line; }

private:
    Scratch &FWork;
    std::string_view FFmt;
    FormatArgs FArgs;
    std::string_view FMessage;
    bool FFormatted = false;
};

// Takes the working texts of the next nesting level for one call and gives
// them back however the call ends.
class TTracerEnginePrivate::ScratchScope
{
public:
    explicit ScratchScope(TTracerEnginePrivate &Engine)
        : FEngine(Engine)
    {
        if (FEngine.FDepth == FEngine.FScratch.size())
            FEngine.FScratch.push_back(std::make_unique<Scratch>());
        ++FEngine.FDepth;
    }
    ~ScratchScope() { --FEngine.FDepth; }
    ScratchScope(const ScratchScope &) = delete;
    ScratchScope &operator=(const ScratchScope &) = delete;

private:
    TTracerEnginePrivate &FEngine;
};

// A record of a run, its message at hand: shown, copied, logged.
inline void TTracerEnginePrivate::TraceMessage(int Level, RecordText &Text)
{
    if (Level < 1) {
        TraceErrorRecord(Level, Text); // shown there, after what the record brings into the log before it
        return;
    }
    if (FDisplay && FDisplay->Shows(Level))
        ShowRecord(Text);
    if (Level > static_cast<int>(q.FTraceLevel)) {
        if (KeepsForBacktrace(Level)) [[unlikely]]
            KeepForBacktrace(Text);
        return;
    }
    LogRecord(Level, Text);
}

inline TTracerEnginePrivate::Scratch &TTracerEnginePrivate::CurrentScratch()
{
    return *FScratch[FDepth - 1];
}

} // namespace Orbalog
