/*
 * Keeps a fixed table of the tracer's settings, each giving its key, kind, range, default text, a
 * flag, the dialog control's name and optional accessors. Callers fetch the whole table with
 * TraceSettings() or one entry by key with TraceSetting(). ReadSetting and WriteSetting use an
 * entry's own Get or Set when it has one; otherwise they go through the Qt property of the sender
 * object named by the key. Every write first converts the value to the type that its kind calls
 * for.
 */
#include <Orbalog/private/TraceSettings.h>

#include <Orbalog/private/TTracerEnginePrivate.h>

#include <QObject>

#include <limits>

namespace Orbalog {

namespace {

using enum TSettingKind;

// The accessors of a plain member of the engine.
template<auto Member>
QVariant GetMember(const TTracerEngine &Engine)
{
    return QVariant::fromValue(Engine.*Member);
}
template<auto Member>
void SetMember(TTracerEngine &Engine, const QVariant &Value)
{
    // The variant is converted to the member's own type, with the reference taken off the member
    // access's decltype, so no table entry needs to name a type.
    Engine.*Member = Value.value<std::remove_reference_t<decltype(Engine.*Member)>>();
}

QVariant GetTraceLevel(const TTracerEngine &Engine)
{
    return QVariant::fromValue(Engine.TraceLevel());
}
void SetTraceLevel(TTracerEngine &Engine, const QVariant &Value)
{
    Engine.SetTraceLevel(Value.value<quint16>());
}
QVariant GetDisableOnDate(const TTracerEngine &Engine)
{
    return Engine.DisableOnDate();
}
void SetDisableOnDate(TTracerEngine &Engine, const QVariant &Value)
{
    Engine.SetDisableDate(Value.toString());
}

// Plain always sets the flag to false and builds both accessors from Member. Entries written out
// by hand choose their own flag and may leave the accessors null.
template<auto Member>
constexpr TTraceSetting Plain(const char *Key, TSettingKind Kind, int Min, int Max, const char *Default,
                              const char *Field)
{
    return {Key, Kind, Min, Max, Default, false, Field, GetMember<Member>, SetMember<Member>};
}

constexpr int Largest = std::numeric_limits<qint32>::max();

using E = TTracerEngine;

// Key, kind, the options dialog's range, default, the dialog's control.
constexpr TTraceSetting Settings[] = {
    Plain<&E::FileName>("FileName", Text, 0, 0, "Trace.log", nullptr),
    {"ShowOnStart", Flag, 0, 0, "false", true, "ShowStartup"},
    Plain<&E::AutoReset>("AutoReset", Flag, 0, 0, "false", "AutoReset"),
    Plain<&E::SaveOnError>("SaveOnError", Flag, 0, 0, "false", "SaveOnError"),
    Plain<&E::AutoFallBack>("AutoFallBack", Flag, 0, 0, "false", "AutoFallBack"),
    Plain<&E::AutoRestart>("AutoRestart", Flag, 0, 0, "false", "AutoRestart"),
    Plain<&E::AutoDisabling>("AutoDisabling", Flag, 0, 0, "false", "DisableTracing"),
    Plain<&E::AlwaysCommit>("AlwaysCommit", Flag, 0, 0, "false", "CommitAlways"),
    Plain<&E::FallBackLevel>("FallBackLevel", Level, 0, 255, "1", "FallBackLevel"),
    Plain<&E::MaxSizeTrace>("MaxSizeTrace", Size, 1, Largest, "1000000", "MaxSizeTrace"),
    Plain<&E::FallBackAfterLine>("FallBackAfterLine", Level, 1, 65535, "100", "FallBackLine"),
    Plain<&E::RestartLevel>("RestartLevel", Level, 0, 255, "1", "RestartLevel"),
    // Not offered by the options dialog: a program asks for a backtrace.
    Plain<&E::BacktraceLevel>("BacktraceLevel", Level, 0, 255, "0", nullptr),
    Plain<&E::BacktraceLines>("BacktraceLines", Level, 0, 65535, "0", nullptr),
    // The watch tracer starts at 0: errors and system records only.
    {"TraceLevel", Level, 0, 255, "1", false, "TraceLevel", GetTraceLevel, SetTraceLevel},
    {"WatchLevel", Level, 0, 255, "0", true, "WatchLevel"},
    {"DisableOnDate", Date, 0, 0, "", false, "DisableDate", GetDisableOnDate, SetDisableOnDate},
};

// The value as the property of Setting holds it.
QVariant Typed(const TTraceSetting &Setting, const QVariant &Value)
{
    switch (Setting.Kind) {
    case Flag:
        return Value.toBool();
    case Level:
        // Level values reach the property or setter only through Low16Bits of their int.
        return QVariant::fromValue(Low16Bits(Value.toInt()));
    case Size:
        return QVariant::fromValue(qint32(Value.toInt()));
    case Text:
    case Date:
        break;
    }
    // Text and Date, and any kind not listed, end here as a string.
    return Value.toString();
}

} // namespace

std::span<const TTraceSetting> TraceSettings()
{
    return Settings;
}

const TTraceSetting &TraceSetting(std::string_view Key)
{
    for (const TTraceSetting &setting : Settings) {
        // A linear search that compares the view with the entry's C string; the first matching
        // entry wins.
        if (Key == setting.Key)
            return setting;
    }
    // An unknown key ends the program here, so callers must pass a key that the table holds.
    qFatal("no tracer setting %.*s", int(Key.size()), Key.data());
}

QVariant ReadSetting(const TTracerEngine &Engine, const TTraceSetting &Setting)
{
    if (Setting.Get)
        return Setting.Get(Engine);
    // A setting with no Get is read as the sender's Qt property named by its key. Of takes a
    // non-const engine, so the const is cast away.
    return TTracerEnginePrivate::Of(const_cast<TTracerEngine &>(Engine)).FSender->property(Setting.Key);
}

void WriteSetting(TTracerEngine &Engine, const TTraceSetting &Setting, const QVariant &Value)
{
    // The conversion comes before either path, so the setter and the property both get the kind's
    // type.
    const QVariant typed = Typed(Setting, Value);
    if (Setting.Set)
        Setting.Set(Engine, typed);
    else
        TTracerEnginePrivate::Of(Engine).FSender->setProperty(Setting.Key, typed);
}

} // namespace Orbalog
