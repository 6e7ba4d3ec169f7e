#pragma once
// The lifetime of a window that a non-visual component owns (the tracing
// window of TOrbalog, the viewer window of TFileViewer).
//
// Such a window is a top-level widget whose owner is no widget, so Qt does
// not take it down with a parent. It goes with its owner, or when the
// application object starts to go, whichever comes first: an owner that is
// the application object itself, or a function-static, goes after the
// application, when no widget can be destroyed any more.
//
// Its owner may also go while a modal dialog of the window runs (from a
// timer, a signal or another window of the program): the command that opened
// the dialog still waits in exec() below on the stack and goes on with the
// window once it returns. The window then hides, the dialog is rejected, and
// the window is deleted when that command has returned.

#include <QMetaObject>

class QObject;
class QWidget;

namespace Orbalog {

// Ties Window to Owner (neither a widget) and to the application's end;
// returns the connection to Owner, to be cut when the window changes owner.
QMetaObject::Connection TieWindowToOwner(QWidget *Window, QObject *Owner);
// Deletes Window now, or as above while a modal dialog of its runs.
void DisposeWindow(QWidget *Window);

} // namespace Orbalog
