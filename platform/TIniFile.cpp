/*
 * Keeps an INI file's lines in memory for reads, and saves changes by replaying them onto the
 * file's latest contents. The constructor loads and decodes the file once. Each Write edits those
 * decoded lines at once, so later reads see the change, and also records the change. UpdateFile,
 * which the destructor also calls, takes a lock and reads the file again. It then applies every
 * recorded change to the raw lines, keeping the byte order mark and the CR LF style, and replaces
 * the file. Bare file names are placed in IniDirectory.
 */
#include <Orbalog/private/TIniFile.h>

#include <Orbalog/Exception.h>

#include "IniLines.h"

#include <Orbalog/private/FileCalls.h>
#include <Orbalog/private/IniFileSave.h>

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>

#include <algorithm>
#include <cstdint>

namespace Orbalog {

namespace {

// The UTF-8 byte order mark; SplitRaw removes it and JoinRaw puts it back.
const QByteArray Utf8Bom("\xEF\xBB\xBF");

// Guards ChosenDirectory, where an empty value means no directory was chosen.
std::mutex DirectoryMutex;
QString ChosenDirectory;

// ---- the lines ----------------------------------------------------------------

// The file's bytes split into lines; each may still end in CR.
struct TRawText
{
    QByteArrayList Lines;
    bool Bom = false;
    bool CrLf = false;
};

// E.g. "a\r\nb\r\n" splits into "a\r", "b\r" and a last empty piece, which is dropped; CrLf is
// true because the first line ends in CR.
TRawText SplitRaw(QByteArray Data)
{
    TRawText text;
    if (Data.startsWith(Utf8Bom)) {
        text.Bom = true;
        Data.remove(0, Utf8Bom.size());
    }
    // Empty data gives no lines at all, rather than one empty line.
    if (Data.isEmpty())
        return text;
    text.Lines = Data.split('\n');
    if (Data.endsWith('\n'))
        text.Lines.removeLast();
    text.CrLf = !text.Lines.isEmpty() && text.Lines.first().endsWith('\r');
    return text;
}

// Every line, the last one included, gets '\n', so a saved file always ends with a line break.
QByteArray JoinRaw(const TRawText &Text)
{
    QByteArray data;
    if (Text.Bom)
        data += Utf8Bom;
    for (const QByteArray &line : Text.Lines) {
        data += line;
        data += '\n';
    }
    return data;
}

QStringList DecodedLines(const TRawText &Text)
{
    QStringList lines;
    lines.reserve(Text.Lines.size());
    for (const QByteArray &line : Text.Lines)
        lines.append(Detail::IniText(line));
    return lines;
}

// Line breaks would let a value open a section of its own: they become blanks.
QString OneLine(const QString &Text)
{
    QString line = Text;
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    return line.trimmed();
}

// E.g. "Yes" matches "yes" regardless of case; an unknown word returns false and leaves Value
// untouched.
bool ReadFlag(const QString &Text, bool &Value)
{
    static const char *const yes[] = {"1", "true", "yes", "on"};
    static const char *const no[] = {"0", "false", "no", "off"};
    for (const char *word : yes)
        if (Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return Value = true, true;
    for (const char *word : no)
        if (Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return Value = false, true;
    return false;
}

bool ReadInt32(const QString &Text, int &Value)
{
    bool ok = false;
    qlonglong v = 0;
    // A hex number takes a $ or 0x prefix and at most 8 digits, and a sign is refused; e.g.
    // "0x100000000" has 9 digits and fails.
    if (Text.startsWith(u'$') || Text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = Text.sliced(Text.startsWith(u'$') ? 1 : 2);
        if (digits.isEmpty() || digits.size() > 8 || digits.startsWith(u'+') || digits.startsWith(u'-'))
            return false;
        v = qlonglong(qint32(quint32(digits.toUInt(&ok, 16)))); // $FFFFFFFF is -1
    } else {
        // Decimal text is parsed as 64-bit and then range-checked, so "2147483648" fails instead
        // of wrapping around.
        v = Text.toLongLong(&ok, 10);
        ok = ok && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
    }
    if (ok)
        Value = int(v);
    return ok;
}

} // namespace

// ---- the save ---------------------------------------------------------------

namespace IniSave {

[[noreturn]] void SaveFailed(const QString &FileName, const char *Step, int Error)
{
    throw EInOutError(Error, "Cannot save settings file '" + FileName.toStdString() + "': " + Step + " ("
                                 + std::strerror(Error) + ")");
}

} // namespace IniSave

namespace {

using namespace IniSave;

// The file the name stands for: the symbolic links that may be followed are
// (so that a link the user made stays in place; see FileCalls.h for which)
// and the folder is taken in its canonical form, so that every name of one
// file leads to one path, and to one lock. Planted: the way passes a link
// another user planted, which a save refuses.
QString RealFile(const QString &FileName, bool &Planted)
{
    // If the folder does not exist, canonicalFilePath is empty and the path is kept as given,
    // which is why UpdateFile calls this again after creating the folder.
    QByteArray target;
    Planted = !FollowOwnLinks(QFile::encodeName(QFileInfo(FileName).absoluteFilePath()), target);
    const QFileInfo info(QFile::decodeName(target));
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.filePath() : folder + u'/' + info.fileName();
}

} // namespace

// ---- TIniFile -----------------------------------------------------------------

TIniFile::TIniFile(const QString &FileName)
    : FFileName(FileName.contains(u'/') ? FileName : IniDirectory() + u'/' + FileName)
{
    // A file that cannot be read leaves FLines empty, so every read returns its default.
    QByteArray data;
    if (ReadAll(FFileName, data) == 0)
        FLines = DecodedLines(SplitRaw(data));
}

TIniFile::~TIniFile()
{
    // UpdateFile can throw; the exception is swallowed so it never leaves the destructor.
    try {
        UpdateFile();
    } catch (...) {
        // Nobody is there to report to; UpdateFile leaves the old file intact.
    }
}

const QString *TIniFile::Find(const QString &Section, const QString &Ident) const
{
    // Section and Ident pass through OneLine, just as they do on write, so a key written under
    // "a\nb" is found as "a b".
    const Detail::TIniPlace place = Detail::LocateKey(FLines, OneLine(Section), OneLine(Ident));
    return place.Key >= 0 ? &FLines[place.Key] : nullptr;
}

QString TIniFile::ReadString(const QString &Section, const QString &Ident, const QString &Default) const
{
    const QString *line = Find(Section, Ident);
    return line != nullptr ? Detail::IniValue(*line) : Default;
}

bool TIniFile::ReadBool(const QString &Section, const QString &Ident, bool Default) const
{
    // A missing key reads as an empty string, which matches no flag and no number, so Default is
    // returned; e.g. "2" gives true and "off" gives false.
    const QString text = ReadString(Section, Ident, QString());
    bool flag = Default;
    int number = 0;
    if (ReadFlag(text, flag))
        return flag;
    return ReadInt32(text, number) ? number != 0 : Default;
}

int TIniFile::ReadInteger(const QString &Section, const QString &Ident, int Default) const
{
    int number = Default;
    return ReadInt32(ReadString(Section, Ident, QString()), number) ? number : Default;
}

void TIniFile::WriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    // The decoded lines are already text, so the line maker passes each line through unchanged.
    Change change{OneLine(Section), OneLine(Ident), OneLine(Value)};
    Detail::ApplyWrite(FLines, change.Section, change.Ident, change.Value, [](const QString &l) { return l; });
    // The change is kept so that UpdateFile can replay it onto whatever the file holds at save
    // time.
    FChanges.push_back(std::move(change));
}

void TIniFile::WriteBool(const QString &Section, const QString &Ident, bool Value)
{
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteInteger(const QString &Section, const QString &Ident, int Value)
{
    WriteString(Section, Ident, QString::number(Value));
}

void TIniFile::UpdateFile()
{
    // With no writes the file is left untouched, even if it does not exist.
    if (FChanges.empty())
        return;
    bool planted = false;
    // This first call serves only to find the folder that must be created.
    const QString folder = QFileInfo(RealFile(FFileName, planted)).absolutePath();
    if (const int error = MakeFolder(folder); error != 0)
        SaveFailed(FFileName, "cannot create its folder", error);
    const QString target = RealFile(FFileName, planted); // the folder exists now, in its canonical form
    if (planted)
        SaveFailed(FFileName, "it is a symbolic link another user made, which is not followed", ELOOP);

    // The lock is held until the function returns, so the read, the replay and the replace happen
    // as one step.
    TSaveLock lock(FFileName, target);
    RemoveLeftovers(target);
    RefuseReadOnly(FFileName, target);
    QByteArray data;
    if (const int error = ReadAll(target, data); error != 0)
        SaveFailed(FFileName, "cannot read it", error);
    TRawText text = SplitRaw(data);
    // New or changed lines get a trailing CR when the file's first line had one, so the file keeps
    // one line-ending style.
    const auto makeLine = [crLf = text.CrLf](const QString &line) {
        QByteArray raw = line.toUtf8();
        if (crLf)
            raw += '\r';
        return raw;
    };
    // Changes are replayed in the order they were made, so the latest write of a key wins.
    for (const Change &change : FChanges)
        Detail::ApplyWrite(text.Lines, change.Section, change.Ident, change.Value, makeLine);
    ReplaceFile(FFileName, target, JoinRaw(text));
    SyncFolder(FFileName, QFileInfo(target).absolutePath());

    // FChanges is cleared only after the replace succeeds, so a throw leaves the changes in place
    // for a later call.
    FChanges.clear();
    // The saved text becomes the new in-memory lines, so reads also see lines that others wrote to
    // the file.
    FLines = DecodedLines(text);
}

// ---- where bare names live ----------------------------------------------------

QString IniDirectory()
{
    {
        // The lock is released before QStandardPaths is called; with no chosen directory, the
        // generic config location is used.
        const std::lock_guard<std::mutex> guard(DirectoryMutex);
        if (!ChosenDirectory.isEmpty())
            return ChosenDirectory;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// Passing an empty string brings back the default location.
void SetIniDirectory(const QString &Directory)
{
    const std::lock_guard<std::mutex> guard(DirectoryMutex);
    ChosenDirectory = Directory;
}

} // namespace Orbalog
