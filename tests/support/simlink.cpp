/*
 * Opens a terminal path non-blocking and in raw mode, then exchanges framed payloads over it.
 * Incoming bytes gather in pending_; receive scans that buffer for a valid frame and trims what it
 * consumed. request clears pending_ before sending, so bytes left from earlier cannot answer it,
 * and readUntilQuiet returns pending_ together with new bytes. login is one request with a fixed
 * payload.
 */
#include "simlink.h"

#include "link/frame.h"

#include <QDeadlineTimer>
#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

SimLink::SimLink(const QString& path)
{
    // Non-blocking, so every wait below is done with poll; O_NOCTTY keeps the terminal from
    // becoming the controlling terminal.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0)
        return;
    termios t {};
    // If the settings cannot be read they are left as they are, and the result of tcsetattr is not
    // checked.
    if (tcgetattr(fd_, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
    }
}

SimLink::~SimLink()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Loops over partial writes; when write makes no progress it waits up to 1 s for the line to take
// more and gives up on a timeout or a poll error.
bool SimLink::sendRaw(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        pollfd p { fd_, POLLOUT, 0 };
        if (::poll(&p, 1, 1000) <= 0)
            return false;
    }
    return true;
}

bool SimLink::waitHangup(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        pollfd p { fd_, 0, 0 };
        // A hang-up is reported even with no events requested; the wait is at least 1 ms so each
        // pass sleeps instead of spinning, and readiness without POLLHUP just loops.
        if (::poll(&p, 1, int(std::max<qint64>(1, deadline.remainingTime()))) > 0 && (p.revents & POLLHUP))
            return true;
    }
    return false;
}

bool SimLink::sendPayload(const ShortBytes& payload)
{
    return sendRaw(BuildFrame(payload).toByteArray());
}

// A frame is two FrameStart bytes, a length byte and length more bytes, of which the last two are
// not payload: length 5 gives an 8-byte frame and a 3-byte payload. Lengths outside 3 to
// MaxReceivedLength, incomplete frames and bad sums move the scan one byte on. Bytes after a found
// frame stay in pending_ for the next call.
std::optional<ShortBytes> SimLink::receive(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Look for a good frame in what has arrived.
        for (qsizetype i = 0; i + 2 < pending_.size(); ++i) {
            if (uint8_t(pending_[i]) != FrameStart || uint8_t(pending_[i + 1]) != FrameStart)
                continue;
            const int length = uint8_t(pending_[i + 2]);
            if (length < 3 || length > MaxReceivedLength || i + length + 3 > pending_.size())
                continue;
            const ShortBytes frame = ShortBytes::fromByteArray(pending_.mid(i, length + 3));
            if (!CheckFrameSum(frame))
                continue;
            pending_.remove(0, i + length + 3);
            return frame.mid(3, length - 2);
        }
        // The deadline is checked only after scanning, so a frame already buffered is returned
        // even with a zero timeout.
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return std::nullopt;
        pollfd p { fd_, POLLIN, 0 };
        if (::poll(&p, 1, int(left)) <= 0)
            return std::nullopt;
        char buf[512];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0)
            pending_.append(buf, int(n));
    }
}

std::optional<ShortBytes> SimLink::request(const ShortBytes& payload, int timeoutMs)
{
    pending_.clear();
    if (!sendPayload(payload))
        return std::nullopt;
    return receive(timeoutMs);
}

QByteArray SimLink::readUntilQuiet(int quietMs, int maxMs)
{
    QByteArray out = pending_;
    pending_.clear();
    QDeadlineTimer deadline(maxMs);
    while (!deadline.hasExpired()) {
        pollfd p { fd_, POLLIN, 0 };
        if (::poll(&p, 1, quietMs) <= 0)
            break;
        char buf[512];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0)
            out.append(buf, int(n));
    }
    return out;
}

bool SimLink::login(const std::array<uint8_t, 4>& digits)
{
    // The reply must be exactly five bytes beginning 0x05, 0x13; a timeout or any other reply
    // gives false.
    const auto r = request(ShortBytes { 0x05, digits[0], digits[1], digits[2], digits[3], 0x00, 0x01 });
    return r && r->size() == 5 && r->at(0) == 0x05 && r->at(1) == 0x13;
}
