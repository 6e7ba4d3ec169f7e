#include "TCollectorAddress.h"

#include <Orbalog/TTraceForwarder.h>

namespace Orbalog {

namespace {

struct TScheme
{
    const char *Prefix;
    TTransportKind Kind;
};

// Prefixes are matched without regard to case; none is a prefix of another, so their order does
// not decide the match.
constexpr TScheme Schemes[] = {
    {"tcp://", TTransportKind::Tcp},
    {"tls://", TTransportKind::Tls},
    {"relp://", TTransportKind::Relp},
    {"udp://", TTransportKind::Udp},
};

// The longest name DNS can carry.
constexpr qsizetype MaxHostLength = 253;

// The text as an error message may quote it: what is invisible or would
// turn the message around written as \uXXXX, and at most 80 characters.
std::string Shown(const QString &Text)
{
    constexpr qsizetype Longest = 80;
    QString out;
    for (const QChar c : Text.left(Longest)) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Other_Surrogate
            || (c.isSpace() && c != QLatin1Char(' ')))
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    // A longer text is cut and its full length named: a text of 100 characters shows as its first
    // 80 followed by "... (100 characters)".
    if (Text.size() > Longest)
        out += QStringLiteral("... (%1 characters)").arg(Text.size());
    return out.toStdString();
}

[[noreturn]] void Reject(const QString &Text, const char *Why)
{
    throw EForwarderError("Collector \"" + Shown(Text) + "\": " + Why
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
    // Brackets are stripped only when both are there; a host such as [::1 without its closing
    // bracket still holds colons and is rejected.
    const bool bracketed = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
    if (bracketed)
        host = host.mid(1, host.size() - 2);
    else if (host.contains(QLatin1Char(':')))
        Reject(Text, "an IPv6 address goes between brackets");
    if (host.isEmpty())
        Reject(Text, "no host");
    // The host contacted is the host written: nothing a resolver would cut
    // it at (a NUL), nothing that looks like another text than it is.
    if (host.size() > MaxHostLength)
        Reject(Text, "the host is longer than 253 characters");
    for (const QChar c : host) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control)
            Reject(Text, "a control character in the host");
        if (category == QChar::Other_Format)
            Reject(Text, "an invisible or bidirectional formatting character in the host");
        if (c.isSpace())
            Reject(Text, "a blank in the host");
        // Letters and digits outside ASCII pass here, and Tag turns them into underscores. A colon
        // or percent sign, for an IPv6 address and its zone, passes only between brackets.
        const bool allowed = c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-')
                             || c == QLatin1Char('_')
                             || (bracketed && (c == QLatin1Char(':') || c == QLatin1Char('%')));
        if (!allowed)
            Reject(Text, "not a host name or address");
    }
    // Digits only, as written by hand: no sign, blank, leading zero or line end.
    const QString portText = rest.mid(colon + 1);
    uint port = 0;
    // At most five digits keeps port well within uint before the range test. A first 0 rejects
    // both leading zeros and a lone 0, and 65536 passes the digit test but fails the range test.
    bool number = !portText.isEmpty() && portText.size() <= 5 && portText.front() != QLatin1Char('0');
    for (const QChar c : portText) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            number = false;
            break;
        }
        port = port * 10 + uint(c.unicode() - u'0');
    }
    if (!number || port == 0 || port > 65535)
        Reject(Text, "the port is no number from 1 to 65535 (digits alone, no leading zero)");
    address.Host = host;
    address.Port = static_cast<std::uint16_t>(port);
    return address;
}

QString TCollectorAddress::Tag() const
{
    // The kind's value indexes this array, so the names must stay in the order of TTransportKind's
    // values.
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
