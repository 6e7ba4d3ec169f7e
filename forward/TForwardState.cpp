#include "TForwardState.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace Orbalog {

QString TForwardState::PathFor(const QString &LogPath, const QString &CollectorTag)
{
    const QFileInfo info(LogPath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    return info.dir().filePath(base + QLatin1Char('.') + CollectorTag + QStringLiteral(".FWD"));
}

std::optional<TForwardState> TForwardState::Read(const QString &Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = file.read(512);
    TForwardState state;
    unsigned long long device = 0, inode = 0;
    long long ackedEnd = 0, loggedEnd = 0;
    int ackedNumber = 0, loggedNumber = 0, version = 0;
    if (std::sscanf(line.constData(), "orbalog-forward %d %llu %llu %lld %d %lld %d", &version, &device, &inode,
                    &ackedEnd, &ackedNumber, &loggedEnd, &loggedNumber)
            != 7
        || version != 1 || ackedEnd < 0 || loggedEnd < ackedEnd)
        return std::nullopt;
    state.Device = device;
    state.Inode = inode;
    state.AckedEnd = ackedEnd;
    state.AckedNumber = ackedNumber;
    state.LoggedEnd = loggedEnd;
    state.LoggedNumber = loggedNumber;
    return state;
}

bool TForwardState::Write(const QString &Path) const
{
    char line[160];
    const int length = std::snprintf(line, sizeof line, "orbalog-forward 1 %llu %llu %lld %d %lld %d\n",
                                     static_cast<unsigned long long>(Device), static_cast<unsigned long long>(Inode),
                                     static_cast<long long>(AckedEnd), AckedNumber,
                                     static_cast<long long>(LoggedEnd), LoggedNumber);
    const QByteArray target = QFile::encodeName(Path);
    const QByteArray temporary = target + ".new";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ssize_t n;
    do
        n = ::write(fd, line, static_cast<std::size_t>(length));
    while (n < 0 && errno == EINTR);
    const bool written = n == length;
    ::close(fd);
    if (!written || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

} // namespace Orbalog
