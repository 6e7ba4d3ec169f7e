// The system's side of saving an INI file on a POSIX system: whole-file reads
// and writes, folders, the save's lock (flock(2) on a lock file beside it),
// and the replacing rename with its fsync.

#include <Orbalog/private/IniFileSave.h>

#include <Orbalog/private/Clock.h>
#include <Orbalog/private/FileCalls.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orbalog::IniSave {

namespace {

// An open file descriptor, closed when it goes out of scope.
class TFd
{
public:
    explicit TFd(int Fd = -1)
        : FFd(Fd)
    {}
    ~TFd() { Close(); }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    int Get() const { return FFd; }
    int Release()
    {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }
    // Closes now; answers errno of a failed close, else 0.
    int Close()
    {
        const int fd = FFd;
        FFd = -1;
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int FFd;
};

int WriteAll(int Fd, const QByteArray &Data)
{
    const char *p = Data.constData();
    qsizetype left = Data.size();
    while (left > 0) {
        const ssize_t n = ::write(Fd, p, std::size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += n;
        left -= n;
    }
    return 0;
}

// A save's temporary file: the target's name, this mark and six random characters.
const QByteArray TemporaryMark = ".saving-";

// How long a save waits for another process's lock while no save completes.
// A save holds the lock for milliseconds (a slow disk's fsync, at most some
// hundreds); a lock held for seconds with no save completing belongs to a
// process that hangs or is stopped, and the caller, often a window closing,
// must not hang with it. Many processes saving in turn are no such case:
// each completed save (a new file in place) starts the wait afresh.
constexpr std::int64_t LockWaitMs = 3000;

// What tells one save's file from the next: every save puts a new file in place.
struct TFileMark
{
    ino_t Inode = 0;
    timespec Changed{};
    bool operator==(const TFileMark &o) const
    {
        return Inode == o.Inode && Changed.tv_sec == o.Changed.tv_sec && Changed.tv_nsec == o.Changed.tv_nsec;
    }
};

TFileMark MarkOf(const QByteArray &Path)
{
    struct stat st{};
    if (::stat(Path.constData(), &st) != 0)
        return {};
    return {st.st_ino, st.st_ctim};
}

} // namespace

// Reads the whole file; a missing file reads as empty. Answers errno or 0.
int ReadAll(const QString &Path, QByteArray &Data)
{
    Data.clear();
    TFd fd(::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        return errno == ENOENT ? 0 : errno;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        Data.append(buffer, qsizetype(n));
    }
}

// Creates Folder and the folders above it as needed. Answers errno or 0.
int MakeFolder(const QString &Folder)
{
    const QByteArray path = QFile::encodeName(Folder);
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        const QByteArray part = path.first(i);
        if (::mkdir(part.constData(), 0777) == 0 || errno != EEXIST)
            continue;
        struct stat st{};
        if (::stat(part.constData(), &st) != 0)
            return errno;
        if (!S_ISDIR(st.st_mode))
            return ENOTDIR;
    }
    struct stat st{};
    if (::stat(path.constData(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// Removes what a save killed halfway left behind. Called under the lock, when
// no other save of the file can be under way.
void RemoveLeftovers(const QString &Target)
{
    const QFileInfo info(Target);
    const QByteArray prefix = QFile::encodeName(info.fileName()) + TemporaryMark;
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    DIR *dir = ::opendir(folder.constData());
    if (dir == nullptr)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(prefix) && name.size() == prefix.size() + 6)
            ::unlink((folder + '/' + name).constData());
    }
    ::closedir(dir);
}

// A file that nobody may write (no write permission at all, or none for us)
// is not replaced behind its owner's back: the rename would ignore its mode.
void RefuseReadOnly(const QString &FileName, const QString &Target)
{
    const QByteArray path = QFile::encodeName(Target);
    struct stat st{};
    if (::stat(path.constData(), &st) != 0)
        return; // no file yet
    if ((st.st_mode & 0222) == 0 || (::access(path.constData(), W_OK) != 0 && errno == EACCES))
        SaveFailed(FileName, "it is read-only", EACCES);
}

// Writes Data into a new file beside Target and renames it over Target.
void ReplaceFile(const QString &FileName, const QString &Target, const QByteArray &Data)
{
    QByteArray temp = QFile::encodeName(Target) + TemporaryMark + "XXXXXX";
    TFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        SaveFailed(FileName, "cannot create a temporary file", errno);
    struct stat old{};
    const mode_t mode = ::stat(QFile::encodeName(Target).constData(), &old) == 0 ? old.st_mode & 07777 : 0644;
    int error = ::fchmod(fd.Get(), mode) != 0 ? errno : 0;
    const char *step = "cannot set the permissions of the temporary file";
    if (error == 0 && (error = WriteAll(fd.Get(), Data)) != 0)
        step = "cannot write the temporary file";
    if (error == 0 && ::fsync(fd.Get()) != 0)
        error = errno, step = "cannot flush the temporary file";
    if (const int closeError = fd.Close(); error == 0 && closeError != 0)
        error = closeError, step = "cannot close the temporary file";
    if (error == 0 && ::rename(temp.constData(), QFile::encodeName(Target).constData()) != 0)
        error = errno, step = "cannot replace the file";
    if (error != 0) {
        ::unlink(temp.constData());
        SaveFailed(FileName, step, error);
    }
}

void SyncFolder(const QString &FileName, const QString &Folder)
{
    TFd fd(::open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0)
        SaveFailed(FileName, "cannot open its folder", errno);
    if (::fsync(fd.Get()) != 0 && errno != EINVAL)
        SaveFailed(FileName, "cannot flush its folder", errno);
}

// Holds the lock every process takes before it saves the file. The lock
// belongs to the real file, whatever name the file was reached by.
TSaveLock::TSaveLock(const QString &FileName, const QString &Target)
{
    // Closed again when the wait fails.
    TFd fd(OpenWithoutPlantedLinks(QFile::encodeName(Target + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT,
                                   0666));
    if (fd.Get() < 0)
        SaveFailed(FileName, "cannot create its lock file", errno);
    const QByteArray target = QFile::encodeName(Target);
    TFileMark seen = MarkOf(target);
    std::int64_t since = MonotonicMillis();
    long pause = 1;
    while (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            SaveFailed(FileName, "cannot lock it", errno);
        if (const TFileMark now = MarkOf(target); !(now == seen)) {
            seen = now; // another save completed: the lock is in use, not held up
            since = MonotonicMillis();
        } else if (MonotonicMillis() - since >= LockWaitMs) {
            SaveFailed(FileName, "another process has kept it locked for 3 seconds", EWOULDBLOCK);
        }
        const timespec wait{0, pause * 1000000};
        ::nanosleep(&wait, nullptr);
        pause = std::min(pause * 2, 50L);
    }
    FHandle = fd.Release();
}

// Closing the descriptor releases the lock.
TSaveLock::~TSaveLock()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

} // namespace Orbalog::IniSave
