#pragma once
// The Collector property taken apart: tcp://host:port, tls://host:port,
// relp://host:port, udp://host:port, or local. Internal to Orbalog::Forward.

#include <QString>

#include <cstdint>

namespace Orbalog {

enum class TTransportKind { Tcp, Tls, Relp, Udp, Local };

struct TCollectorAddress
{
    TTransportKind Kind = TTransportKind::Tcp;
    QString Host; // without the brackets of an IPv6 address
    std::uint16_t Port = 0;

    // Raises EForwarderError, naming what is wrong, for any other text.
    static TCollectorAddress Parse(const QString &Text);
    // "relp-collector.example.com-2514", "local": for the state file's name.
    QString Tag() const;
};

} // namespace Orbalog
