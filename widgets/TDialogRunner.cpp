/*
 * Runs dialogs modally or modelessly and shows message boxes whose title and icon follow the type.
 * Guard runs a handler and turns any exception it throws into an error message.
 */
#include <Orbalog/private/TDialogRunner.h>

#include <QDialog>

#include <exception>

namespace Orbalog {

TDialogRunner::~TDialogRunner() = default;

bool TDialogRunner::Execute(QDialog &Dialog)
{
    // True only for Accepted; a rejected or closed dialog gives false.
    return Dialog.exec() == QDialog::Accepted;
}

void TDialogRunner::Show(QDialog &Dialog)
{
    Dialog.show();
    Dialog.raise();
    Dialog.activateWindow();
}

QString TDialogRunner::MessageTitle(TMessageType Type)
{
    return Type == TMessageType::Error ? QStringLiteral("Error") : QStringLiteral("Information");
}

void TDialogRunner::Message(QWidget *Owner, TMessageType Type, const QString &Text)
{
    Message(Owner, Type, Text, QString());
}

void TDialogRunner::Message(QWidget *Owner, TMessageType Type, const QString &Text, const QString &Detail)
{
    const QMessageBox::Icon icon = Type == TMessageType::Error ? QMessageBox::Critical : QMessageBox::Information;
    QMessageBox box(icon, MessageTitle(Type), Text, QMessageBox::Ok, Owner);
    // An empty Detail, as the three-argument overload passes, adds no details section.
    if (!Detail.isEmpty())
        box.setDetailedText(Detail);
    Execute(box);
}

void TDialogRunner::Guard(QWidget *Owner, const std::function<void()> &Handler)
{
    QString failure;
    try {
        Handler();
        return;
    } catch (const std::exception &error) {
        // The exception's text is read as UTF-8; anything not derived from std::exception gets a
        // fixed text.
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("An unknown error occurred.");
    }
    Message(Owner, TMessageType::Error, failure);
}

} // namespace Orbalog
