/*
 * Loads and saves the tracer's settings in ORBALOG.INI, under a section named by the application
 * title. Both walk the TraceSettings table, skip watch-only entries unless the variation keeps
 * watch settings, and convert each value by its kind: flags as booleans, levels and sizes as
 * integers, texts and dates as strings.
 */
#include <Orbalog/private/TTracerEnginePrivate.h>

#include <Orbalog/private/Application.h>
#include <Orbalog/private/TIniFile.h>
#include <Orbalog/private/TraceSettings.h>

namespace Orbalog {

namespace {

const QString SettingsFile = QStringLiteral("ORBALOG.INI");

QVariant ReadValue(const TIniFile &Ini, const QString &Section, const TTraceSetting &Setting, const QVariant &Current)
{
    const QString key = QString::fromLatin1(Setting.Key);
    switch (Setting.Kind) {
    case TSettingKind::Flag:
        return Ini.ReadBool(Section, key, Current.toBool());
    case TSettingKind::Level:
    case TSettingKind::Size:
        return Ini.ReadInteger(Section, key, Current.toInt());
    case TSettingKind::Text:
    // Text and Date leave the switch and fall through to the string read below.
    case TSettingKind::Date:
        break;
    }
    return Ini.ReadString(Section, key, Current.toString());
}

void WriteValue(TIniFile &Ini, const QString &Section, const TTraceSetting &Setting, const QVariant &Value)
{
    const QString key = QString::fromLatin1(Setting.Key);
    switch (Setting.Kind) {
    case TSettingKind::Flag:
        Ini.WriteBool(Section, key, Value.toBool());
        return;
    case TSettingKind::Level:
    case TSettingKind::Size:
        Ini.WriteInteger(Section, key, Value.toInt());
        return;
    case TSettingKind::Text:
    case TSettingKind::Date:
        break;
    }
    Ini.WriteString(Section, key, Value.toString());
}

} // namespace

bool TTracerEnginePrivate::Keeps(const TTraceSetting &Setting) const
{
    // An entry marked WatchOnly is kept only when the variation has WatchSettings.
    return !Setting.WatchOnly || FVariation.WatchSettings;
}

// Every read takes the current value as its default, so whatever the file
// lacks stays as it is (the table's order: see TraceSettings).
void TTracerEngine::Load()
{
    // The title names the section, so a title changed since the last load moves where this load
    // and later saves read and write.
    if (d->FVariation.TitleOnLoad)
        d->FAppTitle = ApplicationTitle();
    const TIniFile ini(SettingsFile);
    for (const TTraceSetting &setting : TraceSettings()) {
        if (d->Keeps(setting))
            WriteSetting(*this, setting, ReadValue(ini, d->FAppTitle, setting, ReadSetting(*this, setting)));
    }
}

void TTracerEngine::Save()
{
    TIniFile ini(SettingsFile);
    for (const TTraceSetting &setting : TraceSettings()) {
        if (d->Keeps(setting))
            WriteValue(ini, d->FAppTitle, setting, ReadSetting(*this, setting));
    }
    // The file is updated once, after every kept setting has been written to the ini object.
    ini.UpdateFile();
}

} // namespace Orbalog
