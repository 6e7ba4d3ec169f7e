#pragma once
// The crash tests' child program (orbalog-crash-child, whose modes its own
// source lists) run in a folder; the test defines CRASH_CHILD as its path.
// A child left running is killed when this ends.

#include <QProcess>
#include <QString>

#include <csignal>

class CrashChildProcess
{
public:
    CrashChildProcess(const QString &Folder, int Records, const QString &Mode = QStringLiteral("hold"))
    {
        FProcess.setWorkingDirectory(Folder);
        FProcess.start(QStringLiteral(CRASH_CHILD), {Mode, QString::number(Records)});
    }
    ~CrashChildProcess()
    {
        if (FProcess.state() != QProcess::NotRunning)
            Kill();
    }
    CrashChildProcess(const CrashChildProcess &) = delete;
    CrashChildProcess &operator=(const CrashChildProcess &) = delete;

    // Once it printed "ready": its records are where the mode leaves them.
    bool Ready()
    {
        return FProcess.waitForStarted(30000) && FProcess.waitForReadyRead(30000)
               && FProcess.readAllStandardOutput() == "ready\n";
    }
    qint64 Pid() const { return FProcess.processId(); }
    bool Kill() { return ::kill(pid_t(FProcess.processId()), SIGKILL) == 0 && FProcess.waitForFinished(30000); }
    // Ended by its fault (under the sanitizers, whose handler reports it, by a
    // failing exit code).
    bool Crashed()
    {
        return FProcess.waitForFinished(30000)
               && (FProcess.exitStatus() == QProcess::CrashExit || FProcess.exitCode() != 0);
    }

private:
    QProcess FProcess;
};
