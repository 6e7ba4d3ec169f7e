// A form designed in Qt Designer with the palette's four components,
// compiled by uic against the installed headers: it builds, keeps the
// non-visual components out of sight, and its file tracer and window tracer
// write their logs into FOLDER.
#include "ui_DesignedForm.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2 || !QDir::setCurrent(QString::fromLocal8Bit(argv[1])))
        return 2;
    QWidget form;
    Ui::DesignedForm ui;
    ui.setupUi(&form);
    form.show();
    if (ui.tracing->isVisible() || ui.orbalog->isVisible() || ui.fileViewer->isVisible()
        || !ui.watchTracing->isVisible())
        return 3;
    Orbalog::TTracing &tracing = *ui.tracing->Component();
    tracing.StartTrace();
    tracing.Trace(2, "designed record %d", 7);
    tracing.StopTrace();
    Orbalog::TOrbalog &orbalog = *ui.orbalog->Component();
    orbalog.StartTrace();
    orbalog.Trace(1, "window record %d", 8);
    orbalog.StopTrace();
    return 0;
}
