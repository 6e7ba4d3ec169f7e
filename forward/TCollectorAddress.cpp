#include "TCollectorAddress.h"

#include <Orbalog/TTraceForwarder.h>

namespace Orbalog {

namespace {

struct TScheme
{
    const char *Prefix;
    TTransportKind Kind;
};

constexpr TScheme Schemes[] = {
    {"tcp://", TTransportKind::Tcp},
    {"tls://", TTransportKind::Tls},
    {"relp://", TTransportKind::Relp},
    {"udp://", TTransportKind::Udp},
};

[[noreturn]] void Reject(const QString &Text, const char *Why)
{
    throw EForwarderError("Collector \"" + Text.toStdString() + "\": " + Why
                          + "; expected tcp://host:port, tls://host:port, relp://host:port, udp://host:port or local");
}

} // namespace

TCollectorAddress TCollectorAddress::Parse(const QString &Text)
{
    TCollectorAddress address;
    if (Text == QLatin1String("local")) {
        address.Kind = TTransportKind::Local;
        return address;
    }
    QString rest;
    bool known = false;
    for (const TScheme &scheme : Schemes) {
        if (Text.startsWith(QLatin1String(scheme.Prefix), Qt::CaseInsensitive)) {
            address.Kind = scheme.Kind;
            rest = Text.mid(qsizetype(qstrlen(scheme.Prefix)));
            known = true;
            break;
        }
    }
    if (!known)
        Reject(Text, "unknown transport");
    const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        Reject(Text, "no port");
    QString host = rest.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(QLatin1Char(':')))
        Reject(Text, "an IPv6 address goes between brackets");
    if (host.isEmpty())
        Reject(Text, "no host");
    for (const QChar c : host) {
        if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('@') || c == QLatin1Char('[')
            || c == QLatin1Char(']'))
            Reject(Text, "not a host name or address");
    }
    bool number = false;
    const QString portText = rest.mid(colon + 1);
    const uint port = portText.toUInt(&number);
    if (!number || port == 0 || port > 65535 || portText.startsWith(QLatin1Char('+')))
        Reject(Text, "the port is no number from 1 to 65535");
    address.Host = host;
    address.Port = static_cast<std::uint16_t>(port);
    return address;
}

QString TCollectorAddress::Tag() const
{
    static const char *const names[] = {"tcp", "tls", "relp", "udp", "local"};
    const QString scheme = QLatin1String(names[static_cast<int>(Kind)]);
    if (Kind == TTransportKind::Local)
        return scheme;
    QString host;
    for (const QChar c : Host)
        host += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.') || c == QLatin1Char('-')
                    ? c
                    : QLatin1Char('_');
    return scheme + QLatin1Char('-') + host + QLatin1Char('-') + QString::number(Port);
}

} // namespace Orbalog
