#pragma once
// What sets one tracer class apart from another while both run the same engine.

#include <Orbalog/OrbalogCoreExport.h>

#include <cstdint>
#include <string>

class QObject;

namespace Orbalog {

// The Qt signals of a tracer component: one beside each event, emitted right
// after it, and the change signals of the properties the engine sets.
enum class TTracerSignal {
    Traced, // beside OnTrace
    ErrorTraced, // beside OnTraceError
    LevelChanged, // beside OnLevelChange
    Starting, // beside OnStart
    TraceLevelChanged, // TraceLevel took another value
    DisableOnDateChanged, // DisableOnDate took another value
};

// Date-and-time texts of the last time separator line produced for each
// output. One set is shared by every tracer of a class that lives on one
// thread, so tracers of that class writing in the same second share one
// separator line; tracers on different threads never race for them.
struct TTraceTimeText
{
    std::string Text;
    std::uint64_t Serial = 0; // of the thread's current text when last compared with it
};

struct TTraceTimeTexts
{
    TTraceTimeText Trace; // log file, by Trace
    TTraceTimeText Error; // error file, by Trace
    TTraceTimeText BufferTrace; // log file, by TraceBuffer
    TTraceTimeText BufferError; // error file, by TraceBuffer
    TTraceTimeText Watch; // display, by Trace
    TTraceTimeText BufferWatch; // display, by TraceBuffer
};

struct TTracerVariation
{
    // The set of the calling thread.
    TTraceTimeTexts &(*TimeTexts)();
    // The fall-back line counter is 16 bits wide and wraps from 65535 to 0;
    // otherwise it is a 32-bit signed count.
    bool NarrowFallBackCounter;
    // StartTrace and RestartTrace load the settings file as their first step.
    bool LoadOnStart;
    // Load fetches the application title afresh; otherwise the title is taken
    // once, when the tracer is created.
    bool TitleOnLoad;
    // Loads and saves the settings only the watch tracer keeps (private/TraceSettings.h).
    bool WatchSettings;
    // Emits Signal of the component Sender.
    void (*Emit)(QObject *Sender, TTracerSignal Signal);
};

} // namespace Orbalog
