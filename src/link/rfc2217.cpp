/*
 * Encodes and decodes the Telnet COM-PORT byte stream for a network serial port. receive runs a
 * byte-at-a-time state machine held in rx_, so a command split across reads resumes where it
 * stopped. Data bytes are unescaped, option verbs go to option, which updates the negotiation
 * state and queues answers in reply, and finished subnegotiations go to subnegotiationDone, which
 * checks the server's answers against asked_. The sending methods only build bytes for the caller
 * to write.
 */
#include "link/rfc2217.h"

#include <initializer_list>

using namespace Telnet;

namespace
{
// A server's subnegotiation longer than this is no COM-PORT answer: its tail is dropped.
constexpr int MaxSubnegotiation = 64;

QByteArray bytes(std::initializer_list<uint8_t> list)
{
    QByteArray out;
    for (uint8_t b : list)
        out.append(char(b));
    return out;
}

QByteArray command(uint8_t verb, uint8_t option)
{
    return bytes({ IAC, verb, option });
}
} // namespace

QByteArray Rfc2217Client::start()
{
    // ready() turns true only after the server answers WILL Binary, DO Binary and DO COM-PORT to
    // this offer.
    return command(WILL, Binary) + command(DO, Binary) + command(WILL, ComPort);
}

QByteArray Rfc2217Client::escape(const uint8_t* bytes, int count)
{
    QByteArray out;
    out.reserve(count + count / 8);
    for (int i = 0; i < count; ++i) {
        out.append(char(bytes[i]));
        if (bytes[i] == IAC)
            out.append(char(IAC));
    }
    return out;
}

QByteArray Rfc2217Client::subnegotiation(uint8_t cmd, const QByteArray& value)
{
    QByteArray out = bytes({ IAC, SB, ComPort, cmd });
    // The value is escaped too, so a baud byte of 0xFF stays inside the subnegotiation.
    out += escape(value);
    out += char(IAC);
    out += char(SE);
    return out;
}

QByteArray Rfc2217Client::setLine(const ComPortLine& line)
{
    asked_ = line;
    // One bit per SET command. Each answer clears its own bit in subnegotiationDone, and
    // lineConfirmed waits until all four are clear.
    pendingLine_ = 0xF;
    // The baud rate goes out as four bytes, most significant first, so 115200 (0x0001C200) is sent
    // as 00 01 C2 00.
    const QByteArray baud = bytes(
        { uint8_t(line.baud >> 24), uint8_t(line.baud >> 16), uint8_t(line.baud >> 8), uint8_t(line.baud) });
    using namespace ComPortCommand;
    return subnegotiation(SetBaudRate, baud) + subnegotiation(SetDataSize, QByteArray(1, char(line.dataSize)))
        + subnegotiation(SetParity, QByteArray(1, char(line.parity)))
        + subnegotiation(SetStopSize, QByteArray(1, char(line.stopSize)));
}

QByteArray Rfc2217Client::setControl(uint8_t value)
{
    return subnegotiation(ComPortCommand::SetControl, QByteArray(1, char(value)));
}

int Rfc2217Client::takeLineErrors()
{
    const int e = lineErrors_;
    lineErrors_ = 0;
    return e;
}

Rfc2217Client::Received Rfc2217Client::receive(const uint8_t* bytes, int count)
{
    Received out;
    out.data.reserve(count);
    for (int i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        switch (rx_) {
        case Rx::Data:
            if (b == IAC)
                rx_ = Rx::Iac;
            else
                out.data.append(char(b));
            break;
        case Rx::Iac:
            rx_ = Rx::Data;
            if (b == IAC) {
                out.data.append(char(IAC));
            } else if (b >= WILL) {
                verb_ = b;
                rx_ = Rx::Verb;
            } else if (b == SB) {
                sub_.clear();
                subOverflow_ = false;
                rx_ = Rx::Sub;
            } // other two-byte commands (NOP, GA, DM, ...) carry nothing for us
            break;
        case Rx::Verb:
            option(verb_, b, out.reply);
            rx_ = Rx::Data;
            break;
        case Rx::Sub:
            if (b == IAC)
                rx_ = Rx::SubIac;
            else if (sub_.size() < MaxSubnegotiation)
                sub_.append(char(b));
            else
                subOverflow_ = true;
            break;
        case Rx::SubIac:
            if (b == IAC) {
                if (sub_.size() < MaxSubnegotiation)
                    sub_.append(char(IAC));
                else
                    subOverflow_ = true;
                rx_ = Rx::Sub;
            } else if (b == SE) {
                subnegotiationDone();
                rx_ = Rx::Data;
            } else {
                // An unterminated subnegotiation: dropped, and the command taken as such.
                rx_ = Rx::Iac;
                // Stepping i back makes the loop read this byte again in the Iac state, as the
                // command byte after an IAC.
                --i;
            }
            break;
        }
    }
    return out;
}

void Rfc2217Client::option(uint8_t verb, uint8_t opt, QByteArray& reply)
{
    // Answers only change state: an option already in the state asked for is
    // not answered again, so no negotiation loops.
    const auto accept = [&](Answer& state, uint8_t answer) {
        if (state != Yes)
            reply += command(answer, opt);
        state = Yes;
    };
    const auto turnOff = [&](Answer& state, uint8_t answer) {
        if (state == Yes)
            reply += command(answer, opt);
        state = No;
    };
    switch (opt) {
    case Binary:
        // Binary answers are recorded but never replied to, since they answer the offers of start.
        // The first refusal of either direction is kept for the user.
        if (verb == WILL)
            binaryIn_ = Yes; // the answer to our DO
        else if (verb == DO)
            binaryOut_ = Yes; // the answer to our WILL
        else if (verb == WONT)
            binaryIn_ = No;
        else
            binaryOut_ = No;
        if ((binaryIn_ == No || binaryOut_ == No) && refusal_.isEmpty())
            refusal_ = QString::fromUtf8("tryb binarny");
        return;
    case ComPort:
        if (verb == DO) {
            comPort_ = Yes;
        } else if (verb == DONT) {
            comPort_ = No;
            if (refusal_.isEmpty())
                refusal_ = QString::fromUtf8("sterowanie portem (RFC 2217)");
        } else if (verb == WILL) {
            reply += command(DONT, opt); // the server is no client of ours
        }
        return;
    case SuppressGoAhead:
        if (verb == WILL)
            accept(sgaIn_, DO);
        else if (verb == DO)
            accept(sgaOut_, WILL);
        else if (verb == WONT)
            turnOff(sgaIn_, DONT);
        else
            turnOff(sgaOut_, WONT);
        return;
    default:
        // Any other option the server offers or asks for is declined; WONT and DONT for such
        // options need no answer.
        if (verb == WILL)
            reply += command(DONT, opt);
        else if (verb == DO)
            reply += command(WONT, opt);
        return;
    }
}

void Rfc2217Client::subnegotiationDone()
{
    if (subOverflow_ || sub_.size() < 2 || uint8_t(sub_[0]) != ComPort)
        return;
    const uint8_t cmd = uint8_t(sub_[1]);
    const QByteArray value = sub_.mid(2);
    // Commands up to ServerOffset are client commands and are ignored. Subtracting 100 maps an
    // answer back to the command it answers, so 101 maps to SetBaudRate.
    if (cmd <= ComPortCommand::ServerOffset || value.isEmpty())
        return;
    const uint8_t v = uint8_t(value[0]);
    using namespace ComPortCommand;
    const auto check = [&](int bit, bool same, const QString& what) {
        // Only the first answer to a pending setting counts; a repeated or unrequested answer
        // changes nothing.
        if (!(pendingLine_ & bit))
            return;
        pendingLine_ &= ~bit;
        if (!same && refusal_.isEmpty())
            refusal_ = what;
    };
    switch (cmd - ServerOffset) {
    case SetBaudRate:
        if (value.size() == 4) {
            const uint32_t baud = uint32_t(uint8_t(value[0])) << 24 | uint32_t(uint8_t(value[1])) << 16
                | uint32_t(uint8_t(value[2])) << 8 | uint8_t(value[3]);
            check(1, baud == asked_.baud, QString::fromUtf8("prędkość %1 bit/s").arg(asked_.baud));
        }
        break;
    case SetDataSize: check(2, v == asked_.dataSize, QString::fromUtf8("bity danych")); break;
    case SetParity: check(4, v == asked_.parity, QString::fromUtf8("parzystość")); break;
    case SetStopSize: check(8, v == asked_.stopSize, QString::fromUtf8("bity stopu")); break;
    // 0x1E keeps the overrun, parity, framing and break bits, which pile up until takeLineErrors
    // clears them.
    case NotifyLineState: lineErrors_ |= v & 0x1E; break;
    case NotifyModemState: modemState_ = v; break;
    default: break;
    }
}
