#pragma once
// File-name functions and the few file-system questions the tracers ask.
// Names use '/' as the path delimiter.

#include <Orbalog/OrbalogCoreExport.h>

#include <QString>

#include <cstdint>

namespace Orbalog {

QString ExpandFileName(const QString &FileName); // absolute, against the current folder
QString ExtractFileName(const QString &FileName); // what follows the last '/'
QString ExtractFilePath(const QString &FileName); // up to and including the last '/'
QString ExtractFileDir(const QString &FileName); // the same without the final '/'
QString ExtractFileExt(const QString &FileName); // from the last '.' of the name part
QString ChangeFileExt(const QString &FileName, const QString &Extension);

bool FileExists(const QString &FileName);
// Length in bytes of the file a directory search finds at FileName (any
// attributes admitted), or -1 when there is none.
std::int64_t FileSizeBySearch(const QString &FileName);
// Renames (replacing a file at NewName), moving the file's contents to
// another volume when it must.
bool RenameFile(const QString &OldName, const QString &NewName);
bool DeleteFile(const QString &FileName);
// Free bytes available to the user on the volume that holds Directory, or -1
// when that cannot be determined.
std::int64_t DiskFree(const QString &Directory);

} // namespace Orbalog
