/*
 * Default transport behaviour: a message is appended unframed, finishing closes regardless of its
 * argument, and Make picks a stream, RELP or datagram transport by the address kind.
 */
#include "TTransport.h"

namespace Orbalog {

TTransport::~TTransport() = default;

void TTransport::Frame(std::string &Out, std::string_view Message) const
{
    Out += Message;
}

void TTransport::Finish(int)
{
    Close();
}

std::unique_ptr<TTransport> TTransport::Make(const TTransportSettings &Settings)
{
    switch (Settings.Address.Kind) {
    case TTransportKind::Tcp:
    case TTransportKind::Tls:
        return MakeStreamTransport(Settings);
    case TTransportKind::Relp:
        return MakeRelpTransport(Settings);
    case TTransportKind::Udp:
    case TTransportKind::Local:
        break;
    }
    // Udp and Local break out of the switch to reach this, as would any kind value not listed.
    return MakeDatagramTransport(Settings);
}

} // namespace Orbalog
