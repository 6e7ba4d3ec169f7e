#include "SyslogPeers.h"

#ifdef ORBALOG_BENCH_SPDLOG
#include <spdlog/sinks/syslog_sink.h>
#include <spdlog/spdlog.h>
#endif

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

namespace {

constexpr char ChildFlag[] = "--syslog-peers";
constexpr char DevLog[] = "/dev/log";
constexpr char QueueLength[] = "/proc/sys/net/unix/max_dgram_qlen";

std::string Failed(const std::string &What)
{
    return What + ": " + std::strerror(errno);
}

bool WriteFile(const char *Path, const std::string &Text)
{
    const int fd = ::open(Path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, Text.data(), Text.size()) == ssize_t(Text.size());
    ::close(fd);
    return written;
}

bool SystemHasDevLog()
{
    struct stat status = {};
    return ::stat(DevLog, &status) == 0 && S_ISSOCK(status.st_mode);
}

// Moves this process into a mount namespace of its own with a fresh, empty
// /dev and binds a datagram socket at /dev/log there, as a syslog daemon
// would. Nothing outside the namespace sees the tmpfs or the socket; both go
// with the process. Returns the socket, or -1 and why not.
int OwnDevLog(std::string &Why)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    bool userNamespace = uid != 0;
    if (::unshare(userNamespace ? CLONE_NEWUSER | CLONE_NEWNS : CLONE_NEWNS) != 0) {
        // Root without the right to mount (inside a container) may still
        // own a user namespace and mount within it.
        if (userNamespace || errno != EPERM || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            Why = Failed("no private mount namespace (unshare)");
            return -1;
        }
        userNamespace = true;
    }
    // Root inside the user namespace is the caller outside: what it makes
    // belongs to the caller.
    if (userNamespace
        && (!WriteFile("/proc/self/setgroups", "deny")
            || !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
            || !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))) {
        Why = Failed("no identity in the user namespace");
        return -1;
    }
    // Private first, so that the tmpfs below never propagates to the
    // machine's own mount table.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        Why = Failed("cannot make / private");
        return -1;
    }
    if (::mount("tmpfs", "/dev", "tmpfs", MS_NOSUID | MS_NOEXEC, "mode=0755,size=64k") != 0) {
        Why = Failed("cannot mount a tmpfs over /dev");
        return -1;
    }
    // The queue of a datagram socket holds net.unix.max_dgram_qlen messages
    // before a sender waits: the kernel's default is 10, systemd sets 512 on
    // the machines an application meets, and syslog(3) is measured with
    // that. The setting belongs to the network namespace, so a private one
    // (where nothing else runs) takes it without touching the machine's; if
    // none can be made, the machine's own setting stands.
    if (::unshare(CLONE_NEWNET) == 0)
        WriteFile(QueueLength, "512");
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, DevLog, sizeof DevLog);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        Why = Failed("cannot bind /dev/log");
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    // As a syslog daemon asks for; the kernel caps it at its maximum.
    const int buffer = 8 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    // Wakes the receiver now and then to see whether it should stop.
    const timeval wake{0, 100000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof wake);
    return fd;
}

// Drains /dev/log on the cores the measuring thread does not use, counting
// the messages.
class TReceiver
{
public:
    TReceiver(int Fd, int MeasuringCore)
        : FFd(Fd)
        , FThread([this, MeasuringCore] { Run(MeasuringCore); })
    {}
    ~TReceiver()
    {
        FStop = true;
        FThread.join();
        ::close(FFd);
    }

    void Reset() { FCount = 0; }

    // How many messages arrived once Expected did, or nothing more came
    // for two seconds.
    long WaitFor(long Expected) const
    {
        long seen = FCount.load();
        auto progress = std::chrono::steady_clock::now();
        while (seen < Expected && std::chrono::steady_clock::now() - progress < std::chrono::seconds(2)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (const long now = FCount.load(); now != seen) {
                seen = now;
                progress = std::chrono::steady_clock::now();
            }
        }
        return seen;
    }

private:
    void Run(int MeasuringCore)
    {
        cpu_set_t others;
        CPU_ZERO(&others);
        const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
        for (int cpu = 0; cpu < cores && cpu < CPU_SETSIZE; ++cpu) {
            if (cpu != MeasuringCore || cores == 1)
                CPU_SET(cpu, &others);
        }
        ::sched_setaffinity(0, sizeof others, &others);
        char message[8192];
        while (!FStop) {
            if (::recv(FFd, message, sizeof message, 0) >= 0)
                ++FCount;
            else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                break;
        }
    }

    int FFd;
    std::atomic<bool> FStop{false};
    std::atomic<long> FCount{0};
    std::thread FThread;
};

double Seconds(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

double SyslogRun(long Records)
{
    openlog("orbalog-bench", LOG_PID | LOG_NDELAY, LOG_USER);
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < Records; ++i)
        syslog(LOG_INFO, "Hello logger: msg number %ld", i);
    const double s = Seconds(start);
    closelog();
    return s;
}

#ifdef ORBALOG_BENCH_SPDLOG
double SpdlogRun(long Records)
{
    // The message alone, as syslog(3) gets it above: the sink leaves the
    // time, host and ident to syslog(3).
    auto sink = std::make_shared<spdlog::sinks::syslog_sink_mt>("orbalog-bench", LOG_PID | LOG_NDELAY, LOG_USER, false);
    spdlog::logger logger("bench", sink);
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < Records; ++i)
        logger.info("Hello logger: msg number {}", i);
    return Seconds(start);
}
#endif

} // namespace

bool IsSyslogPeerChild(int argc, char **argv)
{
    return argc == 6 && std::strcmp(argv[1], ChildFlag) == 0;
}

int SyslogPeerChild(int argc, char **argv, const TTraceRun &Trace)
{
    const long records = std::atol(argv[2]);
    const int core = std::atoi(argv[3]);
    const int out = std::atoi(argv[4]);
    const QString log = QFile::decodeName(argv[5]);
    std::FILE *report = ::fdopen(out, "w");
    if (report == nullptr)
        return 1;

    cpu_set_t measuring;
    CPU_ZERO(&measuring);
    CPU_SET(core, &measuring);
    ::sched_setaffinity(0, sizeof measuring, &measuring);

    std::string why;
    const int fd = OwnDevLog(why);
    if (fd < 0 && !SystemHasDevLog()) {
        std::fprintf(report, "not-measured %s\n", why.c_str());
        std::fclose(report);
        return 0;
    }
    if (fd >= 0) {
        // The queue length the socket was made with.
        long queue = -1;
        if (std::FILE *setting = std::fopen(QueueLength, "r")) {
            if (std::fscanf(setting, "%ld", &queue) != 1)
                queue = -1;
            std::fclose(setting);
        }
        std::fprintf(report, "socket own %ld\n", queue);
    }

    QCoreApplication app(argc, argv);
    std::unique_ptr<TReceiver> receiver;
    if (fd >= 0)
        receiver = std::make_unique<TReceiver>(fd, core);
    // Messages counted since the last call (-1: the system's socket, not counted).
    const auto arrived = [&](long Expected) {
        const long count = receiver ? receiver->WaitFor(Expected) : -1;
        if (receiver)
            receiver->Reset();
        return count;
    };

    const double logged = SyslogRun(records);
    std::fprintf(report, "syslog %.9f %ld\n", logged, arrived(records));
#ifdef ORBALOG_BENCH_SPDLOG
    const double spdlogged = SpdlogRun(records);
    std::fprintf(report, "spdlog %.9f %ld\n", spdlogged, arrived(records));
#endif
    // The tracer without a forwarder once before and once after the one with
    // a forwarder, the better taken: the first run of a fresh process pays
    // for its cold start.
    double without = Trace(log, records, QString(), nullptr);
    const long expected = records + 3; // the banner and the start and stop markers too
    double delivery = 0;
    const double local = Trace(log, records, QStringLiteral("local"), &delivery);
    std::fprintf(report, "local %.9f %ld %ld\n", local, arrived(expected), expected);
    without = std::min(without, Trace(log, records, QString(), nullptr));
    std::fprintf(report, "without %.9f\n", without);
    std::fprintf(report, "done\n");
    std::fclose(report);
    return 0;
}

TPeerRound RunSyslogPeers(long Records, const QString &Log)
{
    TPeerRound round;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        round.NotMeasured = QString::fromStdString(Failed("pipe"));
        return round;
    }
    // All the child needs, made before the fork: between fork and exec only
    // what is safe in a copy of a process whose other threads are gone.
    std::string self = "/proc/self/exe", flag = ChildFlag, records = std::to_string(Records),
                core = std::to_string(::sched_getcpu()), out = std::to_string(fds[1]),
                log = QFile::encodeName(Log).toStdString();
    char *args[] = {self.data(), flag.data(), records.data(), core.data(), out.data(), log.data(), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::fcntl(fds[1], F_SETFD, 0);
        ::execv(self.c_str(), args);
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        round.NotMeasured = QString::fromStdString(Failed("fork"));
        return round;
    }
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        text.append(buffer, std::size_t(std::max<ssize_t>(n, 0)));
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}

    bool done = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.rfind("not-measured ", 0) == 0)
            round.NotMeasured = QString::fromStdString(line.substr(13));
        else if (std::sscanf(line.c_str(), "socket own %ld", &round.QueueLength) == 1)
            round.OwnSocket = true;
        else if (line == "done")
            done = true;
        std::sscanf(line.c_str(), "syslog %lf %ld", &round.Syslog, &round.SyslogReceived);
        std::sscanf(line.c_str(), "spdlog %lf %ld", &round.Spdlog, &round.SpdlogReceived);
        std::sscanf(line.c_str(), "without %lf", &round.Without);
        std::sscanf(line.c_str(), "local %lf %ld %ld", &round.Local, &round.LocalReceived, &round.LocalExpected);
    }
    if (round.NotMeasured.isEmpty() && !done) {
        round.NotMeasured
            = WIFSIGNALED(status)
                  ? QStringLiteral("the measuring child died of signal %1").arg(WTERMSIG(status))
                  : QStringLiteral("the measuring child stopped early (exit status %1)").arg(WEXITSTATUS(status));
    }
    return round;
}
