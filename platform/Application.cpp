#include <Orbalog/private/Application.h>

#include <QCoreApplication>
#include <QThread>
#include <QVariant>

#include <utility>
#include <vector>

namespace Orbalog {

QString ApplicationTitle()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return QCoreApplication::applicationName();
    // A GUI application publishes its display name as a property; reading it
    // here keeps this layer on Qt Core.
    const QVariant display = app->property("applicationDisplayName");
    if (display.isValid() && !display.toString().isEmpty())
        return display.toString();
    return QCoreApplication::applicationName();
}

namespace {

struct TEnd
{
    QObject *Context;
    std::function<void()> Call;
    QMetaObject::Connection Gone;
};

// On the application's thread only, like the objects they end. Never
// destroyed: a function-static context may go after the statics of this
// file, and still asks to be forgotten.
std::vector<TEnd> &Ends()
{
    static auto *const ends = new std::vector<TEnd>;
    return *ends;
}

// A post routine: Qt calls it at the very start of the application's
// destructor (QApplication and QGuiApplication call them first, then
// QCoreApplication), once, and forgets it. Registered only while there is
// something to end, so that a library unloaded meanwhile leaves no routine
// behind.
void RunEnds()
{
    // An end may destroy contexts of later ones, or add new ends.
    while (!Ends().empty()) {
        TEnd end = std::move(Ends().front());
        Ends().erase(Ends().begin());
        QObject::disconnect(end.Gone);
        end.Call();
    }
}

void Forget(QObject *Context)
{
    std::erase_if(Ends(), [Context](const TEnd &End) { return End.Context == Context; });
    if (Ends().empty())
        qRemovePostRoutine(RunEnds);
}

} // namespace

void AtApplicationEnd(QObject *Context, std::function<void()> End)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || Context == nullptr || QThread::currentThread() != app->thread())
        return;
    // Asked again for the same context: the newest end replaces the other.
    for (TEnd &known : Ends()) {
        if (known.Context == Context) {
            known.Call = std::move(End);
            return;
        }
    }
    if (Ends().empty())
        qAddPostRoutine(RunEnds);
    Ends().push_back(
        {Context, std::move(End), QObject::connect(Context, &QObject::destroyed, [Context] { Forget(Context); })});
}

} // namespace Orbalog
