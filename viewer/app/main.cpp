// orbalog-viewer [FILE...]: the trace file viewer as an application of its own.

#include "ViewerApp.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orbalog-viewer"));
    QApplication::setApplicationVersion(QStringLiteral("1.01"));
    // Ties the windows to the installed desktop entry (its name and icon in
    // the task bar; the application id on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("orbalog-viewer"));
    const auto viewers = Orbalog::StartViewer(QApplication::arguments());
    if (viewers.empty())
        return 0;
    return app.exec();
}
