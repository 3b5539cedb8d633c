#include "link/netportname.h"

#include <QRegularExpression>

namespace
{
const QLatin1String RawPrefix("socket://");
const QLatin1String TelnetPrefix("rfc2217://");
} // namespace

bool IsNetworkPortName(const QString& name)
{
    return name.startsWith(RawPrefix, Qt::CaseInsensitive)
        || name.startsWith(TelnetPrefix, Qt::CaseInsensitive);
}

std::optional<NetPortName> ParseNetPortName(const QString& name, QString* problem)
{
    // fail lets each check end in one line; it writes problem only when the caller passed one.
    const auto fail = [&](const char* why) -> std::optional<NetPortName> {
        if (problem)
            *problem = QString::fromUtf8(why);
        return std::nullopt;
    };
    NetPortName out;
    QString rest;
    if (name.startsWith(RawPrefix, Qt::CaseInsensitive)) {
        rest = name.mid(RawPrefix.size());
    } else if (name.startsWith(TelnetPrefix, Qt::CaseInsensitive)) {
        out.telnet = true;
        rest = name.mid(TelnetPrefix.size());
    } else {
        return fail("adres zaczyna się od socket:// albo rfc2217://");
    }
    if (rest.isEmpty())
        return fail("brak nazwy hosta");
    qsizetype colon = -1;
    // Only a bracketed host may hold colons, and the port colon must follow the closing bracket at
    // once, so [::1]:502 gives host ::1 and port 502.
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            return fail("brak nawiasu ] po adresie IPv6");
        out.host = rest.mid(1, close - 1);
        static const QRegularExpression ipv6(QStringLiteral("^[0-9A-Fa-f:.]+$"));
        if (!out.host.contains(QLatin1Char(':')) || !ipv6.match(out.host).hasMatch())
            return fail("niepoprawny adres IPv6");
        if (close + 1 >= rest.size() || rest[close + 1] != QLatin1Char(':'))
            return fail("brak numeru portu po dwukropku");
        colon = close + 1;
    } else {
        colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return fail("brak numeru portu po dwukropku");
        out.host = rest.left(colon);
        // The split is at the last colon, so an unbracketed IPv6 address leaves colons in host and
        // is turned away here.
        if (out.host.contains(QLatin1Char(':')))
            return fail("adres IPv6 trzeba ująć w nawiasy kwadratowe");
        static const QRegularExpression hostName(
            QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_.-]*[A-Za-z0-9_])?$"));
        if (out.host.isEmpty())
            return fail("brak nazwy hosta");
        if (out.host.size() > 253 || !hostName.match(out.host).hasMatch())
            return fail("niedozwolony znak w nazwie hosta");
    }
    const QString portText = rest.mid(colon + 1);
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (portText.isEmpty())
        return fail("brak numeru portu po dwukropku");
    // At most five digits are allowed, so toInt cannot overflow. Text that fails the pattern
    // becomes 0 and is rejected by the range check, as are 0 itself and 99999.
    const int port = digits.match(portText).hasMatch() ? portText.toInt() : 0;
    if (port < 1 || port > 65535)
        return fail("numer portu musi być liczbą od 1 do 65535");
    out.port = uint16_t(port);
    return out;
}
