#pragma once
// A dialog runner for the window tests. Message boxes are recorded and
// confirmed without being shown; every other dialog runs its real modal
// loop, and the next queued answer drives it once it is up (clicks, keys,
// the close box) and must close it. A dialog nobody expected is cancelled
// and counted, and so is an answer that left its dialog open.

#include <Orbalog/private/TDialogRunner.h>

#include <QDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

struct TAnsweringRunner : Orbalog::TDialogRunner
{
    using TAnswer = std::function<void(QDialog &)>;

    std::deque<TAnswer> Answers;
    QStringList Messages;
    int Unexpected = 0;
    int LeftOpen = 0;

    bool Execute(QDialog &Dialog) override
    {
        if (auto *box = qobject_cast<QMessageBox *>(&Dialog)) {
            Messages << box->text();
            return true;
        }
        TAnswer answer;
        if (Answers.empty()) {
            ++Unexpected;
            answer = [](QDialog &Shown) { Shown.reject(); };
        } else {
            answer = std::move(Answers.front());
            Answers.pop_front();
        }
        QTimer::singleShot(0, &Dialog, [this, &Dialog, answer] {
            answer(Dialog);
            if (Dialog.isVisible()) {
                ++LeftOpen;
                Dialog.reject();
            }
        });
        return TDialogRunner::Execute(Dialog);
    }
};
