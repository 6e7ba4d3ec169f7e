#pragma once
// The tracer's settings, one line each in a table (TraceSettings.cpp): the
// key a setting is stored under in ORBALOG.INI, which is also the name of the
// Qt property every tracer component and host publishes it as; how it is
// stored; the range the options dialog offers; its default; the options
// dialog's control; where the value lives. Loading, saving, the options
// dialog's exchange and the hosts' accessors all go through the table, so a
// new setting is a line there plus its property lines, which moc needs
// written out in each class.

#include <Orbalog/OrbalogCoreExport.h>

#include <QVariant>

#include <span>
#include <string_view>

namespace Orbalog {

class TIniFile;
class TTracerEngine;

// Levels and line counts keep the low 16 bits of what the settings file holds.
inline quint16 Low16Bits(int Value)
{
    return static_cast<quint16>(static_cast<unsigned>(Value) & 0xFFFFu);
}

enum class TSettingKind {
    Text, // a string, taken as it stands
    Flag, // a Boolean
    Level, // 16 bits unsigned: a value read keeps its low 16 bits
    Size, // 32 bits signed
    Date, // the disable date, as text; taken through SetDisableDate, which may refuse it
};

struct TTraceSetting
{
    const char *Key;
    TSettingKind Kind;
    int Min = 0; // the options dialog's range, for a Level or a Size
    int Max = 0;
    const char *Default = ""; // as the settings file would hold it
    bool WatchOnly = false; // kept by the watch tracer (and through it the window's) alone
    const char *Field = nullptr; // the options dialog's control, when it offers the setting
    // The engine's member; a setting only the watch tracer keeps has none and
    // is reached through the component's property of the same name.
    QVariant (*Get)(const TTracerEngine &Engine) = nullptr;
    void (*Set)(TTracerEngine &Engine, const QVariant &Value) = nullptr;
};

// Every setting, in the order the settings file holds them. Load reads them
// in this order too: the plain values first, then the levels, whose setters
// fire OnLevelChange with the other values in place, and the disable date
// last, judged with the AutoDisabling just read.
ORBALOG_CORE_EXPORT std::span<const TTraceSetting> TraceSettings();
// The setting stored under Key; a key the table lacks is a programming error.
ORBALOG_CORE_EXPORT const TTraceSetting &TraceSetting(std::string_view Key);

// The setting's value in Engine's tracer, typed as the component's property.
ORBALOG_CORE_EXPORT QVariant ReadSetting(const TTracerEngine &Engine, const TTraceSetting &Setting);
// Sets it: a Level keeps the low 16 bits of Value, a Date goes through
// SetDisableDate (raising EConvertError as it does), a level through its
// setter (OnLevelChange fires).
ORBALOG_CORE_EXPORT void WriteSetting(TTracerEngine &Engine, const TTraceSetting &Setting, const QVariant &Value);

} // namespace Orbalog
