#include <Orbalog/private/TComponentWindow.h>

#include <Orbalog/private/Application.h>

#include <QDialog>
#include <QVariant>
#include <QWidget>

namespace Orbalog {

namespace {

// The modal dialogs of Window that are up: each one's exec() (or the
// message box's) holds a command of the window below on the stack.
QList<QDialog *> ModalDialogs(QWidget *Window)
{
    QList<QDialog *> running;
    for (QDialog *dialog : Window->findChildren<QDialog *>())
        if (dialog->isVisible() && dialog->isModal())
            running.append(dialog);
    return running;
}

} // namespace

QMetaObject::Connection TieWindowToOwner(QWidget *Window, QObject *Owner)
{
    // At the application's end no command waits below: the loops have
    // returned, and the window is deleted at once.
    AtApplicationEnd(Window, [Window] { delete Window; });
    return QObject::connect(Owner, &QObject::destroyed, Window, [Window] { DisposeWindow(Window); });
}

void DisposeWindow(QWidget *Window)
{
    // The owner's destructor and its destroyed signal may both ask.
    static const char *const Disposing = "orbalogDisposing";
    if (Window->property(Disposing).toBool())
        return;
    const QList<QDialog *> running = ModalDialogs(Window);
    if (running.isEmpty()) {
        delete Window;
        return;
    }
    Window->setProperty(Disposing, true);
    Window->hide();
    for (QDialog *dialog : running)
        dialog->reject();
    Window->deleteLater();
}

} // namespace Orbalog
