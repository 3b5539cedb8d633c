#pragma once
// The client side of Telnet with the COM-PORT option (RFC 854, 856, 2217),
// as a plain object over bytes: what the network port sends and receives goes
// through it, and it never touches a socket. Data bytes pass untouched except
// for the doubling of 0xFF (IAC); binary mode is negotiated both ways, so a
// 0x0D followed by 0x00 or 0x0A is data like any other.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace Telnet
{
constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr uint8_t Binary = 0, SuppressGoAhead = 3, ComPort = 44;
} // namespace Telnet

// The COM-PORT commands a client sends; the server's answers are these + 100.
namespace ComPortCommand
{
constexpr uint8_t SetBaudRate = 1, SetDataSize = 2, SetParity = 3, SetStopSize = 4, SetControl = 5,
                  NotifyLineState = 6, NotifyModemState = 7, SetLineStateMask = 10, SetModemStateMask = 11,
                  PurgeData = 12;
constexpr uint8_t ServerOffset = 100;
} // namespace ComPortCommand

// SET-CONTROL values for the modem lines and the break.
namespace ComPortControl
{
constexpr uint8_t BreakOn = 5, BreakOff = 6, DtrOn = 8, DtrOff = 9, RtsOn = 11, RtsOff = 12;
} // namespace ComPortControl

// The line settings in the option's own codes.
struct ComPortLine {
    uint32_t baud = 4800;
    uint8_t dataSize = 8; // 5..8
    uint8_t parity = 1; // 1 none, 2 odd, 3 even, 4 mark, 5 space
    uint8_t stopSize = 1; // 1 one, 2 two, 3 one and a half
};

class Rfc2217Client
{
public:
    // What one read of the connection brought.
    struct Received {
        QByteArray data; // the serial line's bytes, unescaped
        QByteArray reply; // to be sent back at once (option answers)
    };

    // The opening offer: binary both ways, COM-PORT, go-ahead suppressed.
    QByteArray start();
    // Decodes one read; state carries over, so a command may be split anywhere.
    Received receive(const uint8_t* bytes, int count);
    Received receive(const QByteArray& bytes)
    {
        return receive(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()));
    }

    // Data for the wire: every 0xFF doubled.
    static QByteArray escape(const uint8_t* bytes, int count);
    static QByteArray escape(const QByteArray& bytes)
    {
        return escape(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()));
    }

    // The four SET commands for a line; their answers are checked as they come.
    QByteArray setLine(const ComPortLine& line);
    // One SET-CONTROL (modem lines, break); its answer is never waited for.
    static QByteArray setControl(uint8_t value);
    static QByteArray subnegotiation(uint8_t command, const QByteArray& value);

    // Binary both ways and COM-PORT accepted: data may flow.
    bool ready() const { return binaryIn_ == Yes && binaryOut_ == Yes && comPort_ == Yes; }
    // Every line setting sent has been answered with the value asked for.
    bool lineConfirmed() const { return pendingLine_ == 0; }
    // What the server refused, in words for the user; empty while all is well.
    QString refusal() const { return refusal_; }
    // The modem state of the last notification (bit 0x10 CTS), -1 before any.
    int modemState() const { return modemState_; }
    // Line-state bits of the notifications since the last call (overrun 2,
    // parity 4, framing 8, break 16).
    int takeLineErrors();

private:
    enum Answer { Unknown, Yes, No };
    enum class Rx { Data, Iac, Verb, Sub, SubIac };

    void option(uint8_t verb, uint8_t option, QByteArray& reply);
    void subnegotiationDone();

    Rx rx_ = Rx::Data;
    uint8_t verb_ = 0;
    QByteArray sub_;
    bool subOverflow_ = false;
    Answer binaryIn_ = Unknown; // server sends binary (its WILL)
    Answer binaryOut_ = Unknown; // we send binary (its DO)
    Answer comPort_ = Unknown; // its DO COM-PORT
    Answer sgaIn_ = Unknown;
    Answer sgaOut_ = Unknown;
    ComPortLine asked_;
    int pendingLine_ = 0; // bit i: SET command i + 1 not yet answered
    QString refusal_;
    int modemState_ = -1;
    int lineErrors_ = 0;
};
