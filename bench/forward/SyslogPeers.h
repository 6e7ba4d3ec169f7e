#pragma once
// The plain ways to send the same records to the system's syslog socket,
// measured in a child process that has a /dev/log of its own: glibc's
// syslog(3) always writes to /dev/log, and most build and CI machines have
// none. The child enters a private mount namespace, lays a tmpfs over /dev
// (seen by nobody else), binds a datagram socket at /dev/log (its queue as
// long as systemd makes it, in a network namespace of its own) with a thread
// that drains and counts what arrives, and times syslog(3), spdlog's syslog
// sink and the tracer with a forwarder shipping to `local` there. Where no
// namespace can be made but the machine has a /dev/log, the child measures
// against that one (and cannot count what arrived).

#include <QString>

#include <functional>

// Records traced into the log at Log, with a forwarder shipping to Collector
// (none when empty); returns the tracer's seconds and, when Delivery is
// given, how long the forwarder took to deliver all (-1: not all delivered).
using TTraceRun = std::function<double(const QString &Log, long Records, const QString &Collector, double *Delivery)>;

struct TPeerRound
{
    QString NotMeasured; // why nothing was measured; empty when measured
    bool OwnSocket = false; // a /dev/log of the child's own, whose messages are counted
    long QueueLength = -1; // the datagrams its queue holds before a sender waits (-1: not known)
    double Syslog = -1; // seconds for the records, or -1
    double Spdlog = -1;
    double Without = -1; // the tracer without a forwarder, in the child
    double Local = -1; // the tracer with a forwarder shipping to local
    long SyslogReceived = -1; // messages that arrived at /dev/log (-1: not counted)
    long SpdlogReceived = -1;
    long LocalReceived = -1;
    long LocalExpected = 0; // the records and the tracer's own banner and markers
};

// Starts the child (this same program) for one round of Records records,
// its measuring thread on the calling thread's core, and waits for its times.
TPeerRound RunSyslogPeers(long Records, const QString &Log);

// In the child: true when this process was started by RunSyslogPeers.
bool IsSyslogPeerChild(int argc, char **argv);

// The child's whole life; returns its exit code. Call before anything starts
// a thread (a user namespace can only be entered by a single thread).
int SyslogPeerChild(int argc, char **argv, const TTraceRun &Trace);
