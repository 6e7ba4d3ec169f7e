#pragma once
// The demo without a person: the client runs a fixed number of steps, the
// tracing window's menus are used from code, and the tracing window, each
// page of the options dialog, the viewer window showing the log and the
// about box are saved as screenshots into Folder/screenshots, then again in a
// dark theme (NAME-dark.png). At a scale of 2 (QT_SCALE_FACTOR=2, or the
// demo's --scale 2) the names end in -2x (NAME-2x.png, NAME-2x-dark.png).

#include <QString>
#include <QStringList>

namespace Orbalog {
class TOrbalog;
}
class TransferStream;

// Returns the screenshots saved; raises what the tracer raises, and a
// std::runtime_error when a screenshot could not be saved or a command
// reported an error.
QStringList RunScriptedSession(Orbalog::TOrbalog &Tracer, TransferStream &Stream, const QString &Folder);
