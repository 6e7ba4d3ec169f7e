#pragma once
// A way to the collector, on the forwarder's thread. The forwarder hands it
// one formatted message at a time; the transport says when messages are
// settled (delivered as far as it can know: the system took a stream's bytes,
// a datagram went out, the collector acknowledged a RELP message), and, when
// the connection breaks, how many of the unsettled ones the forwarder must
// send again. Internal to Orbalog::Forward.

#include "TCollectorAddress.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Orbalog {

struct TTransportSettings
{
    TCollectorAddress Address;
    QString CaFile;
    QString CertFile;
    QString KeyFile;
    QString LocalSocket; // the system's syslog socket
    std::size_t MaxMessageSize = 8096; // longer messages are cut (see TTraceForwarder)
};

class TTransport
{
public:
    enum class TSend {
        Sent, // taken
        Delivered, // taken, and settled with every one before it
        Congested, // not taken: OnWritable follows
        Broken, // not taken: the connection is down (OnBroken has been called)
    };

    virtual ~TTransport();

    // Begins to connect: OnOpened or OnBroken follows (a transport that
    // connects while it waits, as librelp does, calls one before returning).
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Message as made by Format (framed where the transport frames).
    virtual TSend Send(std::string_view Message) = 0;
    // The form the transport sends: the syslog message, framed.
    virtual void Frame(std::string &Out, std::string_view Message) const;
    // Whether it sends the RFC 5424 form (all but the local socket).
    virtual bool Rfc5424() const { return true; }
    // The longest message it can carry whole, framing aside.
    virtual std::size_t MessageLimit() const { return SIZE_MAX; }
    // Of the messages sent and not yet settled, how many, the newest, the
    // forwarder sends again after a break (the rest the transport sends
    // itself, or they are lost in flight).
    virtual std::size_t ToSendAgain(std::size_t Unsettled) const { return Unsettled; }
    // Whether the unsettled messages it does not send again stay its own to
    // settle after a break (RELP resends them); else they were lost in
    // flight, and are neither settled nor counted delivered.
    virtual bool KeepsUnsettled() const { return true; }
    // Ends the connection in order, waiting at most Milliseconds for what it
    // holds to go out; settles what did.
    virtual void Finish(int Milliseconds);
    // From any thread: calls under way that wait for the network give up.
    virtual void Interrupt() {}
    // The forwarder has been idle a moment: a transport that learns of
    // settlement only by ending its session ends it now.
    virtual void Quiesce() {}

    std::function<void()> OnOpened;
    std::function<void(const QString &Reason)> OnBroken;
    std::function<void()> OnWritable;
    // The oldest Count unsettled messages are settled (from within Send only
    // for messages sent before).
    std::function<void(std::size_t Count)> OnSettled;

    static std::unique_ptr<TTransport> Make(const TTransportSettings &Settings);
};

std::unique_ptr<TTransport> MakeStreamTransport(const TTransportSettings &Settings);
std::unique_ptr<TTransport> MakeDatagramTransport(const TTransportSettings &Settings);
std::unique_ptr<TTransport> MakeRelpTransport(const TTransportSettings &Settings);

} // namespace Orbalog
