#pragma once
// The system's side of reading and saving an INI file (TIniFile): whole-file
// reads, folders, the lock every process takes before it saves, and the
// replacing rename. The system's implementation lives in
// platform/posix/IniFileSave.cpp. Failures of a save raise EInOutError
// through SaveFailed.

#include <QByteArray>
#include <QString>

namespace Orbalog::IniSave {

[[noreturn]] void SaveFailed(const QString &FileName, const char *Step, int Error);

// Reads the whole file; a missing file reads as empty. Answers errno or 0.
int ReadAll(const QString &Path, QByteArray &Data);
// Creates Folder and the folders above it as needed. Answers errno or 0.
int MakeFolder(const QString &Folder);

// Removes what a save killed halfway left behind. Called under the lock, when
// no other save of the file can be under way.
void RemoveLeftovers(const QString &Target);
// A file that nobody may write (no write permission at all, or none for us)
// is not replaced behind its owner's back: the rename would ignore its mode.
void RefuseReadOnly(const QString &FileName, const QString &Target);
// Writes Data into a new file beside Target and renames it over Target.
void ReplaceFile(const QString &FileName, const QString &Target, const QByteArray &Data);
// Puts the rename onto the disk.
void SyncFolder(const QString &FileName, const QString &Folder);

// Holds the lock every process takes before it saves the file. The lock
// belongs to the real file, whatever name the file was reached by.
class TSaveLock
{
public:
    TSaveLock(const QString &FileName, const QString &Target);
    ~TSaveLock();
    TSaveLock(const TSaveLock &) = delete;
    TSaveLock &operator=(const TSaveLock &) = delete;

private:
    int FHandle = -1;
};

} // namespace Orbalog::IniSave
