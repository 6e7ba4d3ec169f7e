#pragma once
// The events of a tracer and its Qt signals, in the order they came, so that
// a test can see each signal right beside its event.

#include <QMetaProperty>
#include <QObject>
#include <QStringList>

#include <utility>

template<class Tracer>
class SignalTrail
{
public:
    explicit SignalTrail(Tracer &T)
    {
        T.OnStart = [this](QObject *) { FSeen << QStringLiteral("OnStart"); };
        T.OnLevelChange = [this](QObject *) { FSeen << QStringLiteral("OnLevelChange"); };
        T.OnTraceError = [this](QObject *) { FSeen << QStringLiteral("OnTraceError"); };
        T.OnTrace = [this](QObject *) { FSeen << QStringLiteral("OnTrace"); };
        Note(T, &Tracer::Starting, "Starting");
        Note(T, &Tracer::LevelChanged, "LevelChanged");
        Note(T, &Tracer::ErrorTraced, "ErrorTraced");
        Note(T, &Tracer::Traced, "Traced");
        NoteValue(T, &Tracer::TraceLevelChanged, "TraceLevelChanged");
        NoteValue(T, &Tracer::DisableOnDateChanged, "DisableOnDateChanged");
        if constexpr (requires { &Tracer::WatchLevelChanged; }) {
            NoteValue(T, &Tracer::WatchLevelChanged, "WatchLevelChanged");
            NoteValue(T, &Tracer::AutoScrollChanged, "AutoScrollChanged");
        }
    }

    // What came since the last call.
    QStringList Take() { return std::exchange(FSeen, {}); }

    // Each event with its signal: "OnTrace Traced" and so on.
    static QStringList Pairs(std::initializer_list<const char *> Events)
    {
        QStringList out;
        for (const char *event : Events) {
            const QString name = QString::fromLatin1(event);
            out << name;
            if (name == u"OnStart")
                out << QStringLiteral("Starting");
            else if (name == u"OnLevelChange")
                out << QStringLiteral("LevelChanged");
            else if (name == u"OnTraceError")
                out << QStringLiteral("ErrorTraced");
            else if (name == u"OnTrace")
                out << QStringLiteral("Traced");
        }
        return out;
    }

private:
    template<class Signal>
    void Note(Tracer &T, Signal S, const char *Name)
    {
        QObject::connect(&T, S, &FContext, [this, Name] { FSeen << QString::fromLatin1(Name); });
    }
    template<class Signal>
    void NoteValue(Tracer &T, Signal S, const char *Name)
    {
        QObject::connect(&T, S, &FContext, [this, Name](const auto &Value) {
            FSeen << QString::fromLatin1(Name) + u' ' + QVariant::fromValue(Value).toString();
        });
    }

    QObject FContext;
    QStringList FSeen;
};

// The name of the NOTIFY signal of Object's property Name, or empty.
inline QByteArray NotifySignalOf(const QObject &Object, const char *Name)
{
    const QMetaObject *meta = Object.metaObject();
    const QMetaProperty property = meta->property(meta->indexOfProperty(Name));
    return property.hasNotifySignal() ? property.notifySignal().name() : QByteArray();
}
