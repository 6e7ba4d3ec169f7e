/*
 * Splits and tests '/'-separated path names: each split starts from the index after the last '/',
 * and an extension counts only when its dot lies in the name part. Existence and size come from
 * PathFacts with directories left out, and renames go through the installable file calls, falling
 * back to QFile when the rename crosses volumes.
 */
#include <Orbalog/private/FileNames.h>

#include <Orbalog/private/FileAccess.h>
#include <Orbalog/private/FileCalls.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace Orbalog {

namespace {

// Zero when the name holds no '/', since lastIndexOf answers -1.
qsizetype nameStart(const QString &FileName)
{
    return FileName.lastIndexOf(QLatin1Char('/')) + 1;
}

// Index of the extension's '.', or -1 when the name part has none.
qsizetype extensionDot(const QString &FileName)
{
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    // A dot in a folder name, as in "a.b/c", lies before the name start and so gives -1.
    return dot >= nameStart(FileName) ? dot : -1;
}

} // namespace

QString ExpandFileName(const QString &FileName)
{
    if (FileName.isEmpty())
        return QDir::currentPath();
    return QDir::cleanPath(QDir::current().absoluteFilePath(FileName));
}

QString ExtractFileName(const QString &FileName)
{
    return FileName.mid(nameStart(FileName));
}

QString ExtractFilePath(const QString &FileName)
{
    return FileName.left(nameStart(FileName));
}

QString ExtractFileDir(const QString &FileName)
{
    const qsizetype start = nameStart(FileName);
    // A name directly under the root, as in "/x", keeps "/" as its folder instead of an empty
    // text.
    if (start == 1)
        return QStringLiteral("/");
    // Drops the trailing '/'; a name without any '/' gives an empty folder.
    return FileName.left(start > 0 ? start - 1 : 0);
}

QString ExtractFileExt(const QString &FileName)
{
    const qsizetype dot = extensionDot(FileName);
    return dot < 0 ? QString() : FileName.mid(dot);
}

QString ChangeFileExt(const QString &FileName, const QString &Extension)
{
    const qsizetype dot = extensionDot(FileName);
    return (dot < 0 ? FileName : FileName.left(dot)) + Extension;
}

bool FileExists(const QString &FileName)
{
    TFileFacts facts;
    // Directories count as not existing, and an empty name is refused before it is encoded.
    return !FileName.isEmpty() && PathFacts(QFile::encodeName(FileName), facts) == 0
           && facts.Kind != TFileKind::Directory;
}

std::int64_t FileSizeBySearch(const QString &FileName)
{
    TFileFacts facts;
    if (FileName.isEmpty() || PathFacts(QFile::encodeName(FileName), facts) != 0 || facts.Kind == TFileKind::Directory)
        return -1;
    return facts.Size;
}

bool RenameFile(const QString &OldName, const QString &NewName)
{
    if (FileCalls().Rename(QFile::encodeName(OldName).constData(), QFile::encodeName(NewName).constData()) == 0)
        return true;
    // Across volumes QFile::rename copies and removes, so the contents are
    // never left behind.
    return errno == EXDEV && QFile::rename(OldName, NewName);
}

bool DeleteFile(const QString &FileName)
{
    return QFile::remove(FileName);
}

std::int64_t DiskFree(const QString &Directory)
{
    const QString dir = Directory.isEmpty() ? QDir::currentPath() : Directory;
    return FreeDiskBytes(QFile::encodeName(dir));
}

} // namespace Orbalog
