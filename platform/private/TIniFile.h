#pragma once
// Settings in INI form: [Section] headers and Key=Value lines, readable and
// editable by a person. Sections and keys are looked up ignoring case.
//
// A TIniFile reads the whole file when it is created. Writes are collected and
// reach the file at UpdateFile (or, without a report, at destruction): under a
// lock shared by every process, the file is read afresh, the writes are merged
// into it and a complete new file replaces the old one by a rename. A save thus
// never leaves a half-written file, and two processes saving their sections at
// the same moment both keep them.
//
// The lock belongs to the real file: a symbolic link to it and its own name
// take the same one. A save gives up with EInOutError when another process has
// held the lock for 3 seconds with no save completing meanwhile, and when the
// file is read-only (the rename would replace it regardless of its mode). It
// removes what a save killed halfway left behind.

#include <Orbalog/OrbalogCoreExport.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace Orbalog {

// Exported for the widgets library (the watch tracer keeps keys of its own);
// the header is not installed.
class ORBALOG_CORE_EXPORT TIniFile
{
public:
    // A bare name (no '/') is placed in IniDirectory().
    explicit TIniFile(const QString &FileName);
    ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    const QString &FileName() const { return FFileName; }

    QString ReadString(const QString &Section, const QString &Ident, const QString &Default) const;
    // A value that does not read as a flag (1/0, true/false, yes/no, on/off)
    // or as a 32-bit integer (decimal, or hexadecimal after $ or 0x) counts as
    // missing: the default is answered.
    bool ReadBool(const QString &Section, const QString &Ident, bool Default) const;
    int ReadInteger(const QString &Section, const QString &Ident, int Default) const;

    void WriteString(const QString &Section, const QString &Ident, const QString &Value);
    void WriteBool(const QString &Section, const QString &Ident, bool Value);
    void WriteInteger(const QString &Section, const QString &Ident, int Value);

    // Writes the collected changes; raises EInOutError when the file cannot be
    // replaced (the old file then stays as it was).
    void UpdateFile();

private:
    struct Change
    {
        QString Section, Ident, Value;
    };
    const QString *Find(const QString &Section, const QString &Ident) const;

    QString FFileName;
    QStringList FLines;
    std::vector<Change> FChanges;
};

// Where bare INI names live: the user's generic configuration folder unless an
// application or a test has chosen another.
QString IniDirectory();
void SetIniDirectory(const QString &Directory); // empty restores the default

} // namespace Orbalog
