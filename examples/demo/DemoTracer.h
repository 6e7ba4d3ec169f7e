#pragma once
// How the demo sets up its window tracer: values a program gives in code,
// which the settings saved from the options dialog replace at every start.

#include <Orbalog/TOrbalog.h>

inline void ConfigureTracer(Orbalog::TOrbalog &Tracer)
{
    Tracer.SetLogFileName(QStringLiteral("demo.log")); // and demo.ERR beside it
    Tracer.SetShowOnStart(true);
    Tracer.SetTraceLevel(2);
    Tracer.SetWatchLevel(2);
    Tracer.SetLinesStored(500);
    Tracer.SetAutoReset(true); // a fresh log past 24 KB...
    Tracer.SetMaxSizeTrace(24000);
    Tracer.SetSaveOnError(true); // ...keeping the old one when it held errors
    Tracer.SetAutoRestart(true); // an error raises the level to see what follows
    Tracer.SetRestartLevel(3);
    Tracer.SetAutoStop(true); // and it falls back after a while
    Tracer.SetDefaultTraceLevel(2);
    Tracer.SetMaxLine(60);
}
