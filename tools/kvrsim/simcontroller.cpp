/*
 * Simulates the controller's end of the PC link. Each request payload is checked for login and
 * length, then passed to a handler that reads or changes the memory image and the live state.
 * Reply payloads wait in the outbox until the server takes them. The login lapses when the gap
 * between two requests exceeds the configured time-out, and every request first advances the live
 * state to its arrival time. Command 09 may be left waiting and answered later by queueReport; a
 * report that arrives with nobody waiting is held for the next 09.
 */
#include "simcontroller.h"

#include "demoinstallation.h"

#include <algorithm>

namespace
{
// Big-endian: 0x1234 appends 0x12 then 0x34, so put32 of 0x00010203 appends 00 01 02 03.
void put16(ShortBytes& b, uint16_t v)
{
    b.append(uint8_t(v >> 8));
    b.append(uint8_t(v));
}
void put32(ShortBytes& b, uint32_t v)
{
    put16(b, uint16_t(v >> 16));
    put16(b, uint16_t(v));
}
} // namespace

// The first four bytes are compared as text, and shorter texts count as 1.00: "1.02 2016-05-20"
// gives "1.02" >= "1.01", which is true.
bool FirmwareHasOutputModes(const QByteArray& firmware)
{
    const QByteArray number = firmware.size() > 4 ? firmware.left(4) : QByteArray("1.00");
    return number >= QByteArray("1.01");
}

SimController::SimController(const SimControllerConfig& config, const MemoryImage& memory, qint64 nowMs)
    : config_(config)
    , memory_(memory)
    , live_(config.seed)
    , startMs_(nowMs)
    , lastRequestMs_(nowMs)
{
    // The flag depends only on the firmware text, which nothing here changes after construction,
    // so it is set once.
    live_.setModesHonoured(FirmwareHasOutputModes(config_.firmware));
    live_.reset(memory_, nowMs);
}

bool SimController::linkEstablished(qint64 nowMs) const
{
    // With the default 30000 ms, a request 30000 ms after the previous one still finds the link
    // up; one at 30001 ms does not.
    return loggedIn_ && nowMs - lastRequestMs_ <= config_.linkTimeoutMs;
}

std::deque<SimFrame> SimController::takeOutgoing()
{
    std::deque<SimFrame> out;
    // Swapping hands over the frames in queue order and leaves outbox_ empty for the next request.
    out.swap(outbox_);
    return out;
}

void SimController::queueReport(const ShortBytes& report)
{
    // A waiting 09 is answered at once and stops waiting, so the report is not stored as well.
    if (listening_) {
        listening_ = false;
        reply(report);
        return;
    }
    // Only one report is held: a second report arriving before any 09 replaces the first.
    report_ = report;
}

void SimController::handleRequest(const ShortBytes& request, qint64 nowMs)
{
    if (request.isEmpty())
        return;
    // Evaluated before lastRequestMs_ is updated, so the time-out is measured from the previous
    // request, not from this one.
    loggedIn_ = linkEstablished(nowMs);
    lastRequestMs_ = nowMs;
    // Any new request cancels a waiting 09; a report arriving after that is stored for the next 09
    // instead of being sent.
    listening_ = false;
    live_.advance(memory_, nowMs);

    const uint8_t code = request[0];
    const int n = request.size();
    // Login is handled before the login check, since it is the only request that can establish the
    // link.
    if (code == Cmd::Login) {
        login(request);
        return;
    }
    if (!loggedIn_) {
        error(LinkError::NoPcLink);
        return;
    }
    // Compares the whole payload length, command byte included; on a mismatch it queues BadLength
    // and tells the case to skip the command.
    const auto needs = [&](int length) {
        if (n == length)
            return true;
        error(LinkError::BadLength);
        return false;
    };
    switch (code) {
    case Cmd::ReadBlock: readBlock(request); break;
    case Cmd::WriteBlock: writeBlock(request); break;
    case Cmd::Status:
        if (needs(1))
            reply(statusReply(nowMs));
        break;
    case Cmd::FactoryReset:
        if (needs(1))
            factoryReset(nowMs);
        break;
    case Cmd::EndOfWrite:
        if (needs(1))
            reply(ShortBytes { Cmd::EndOfWrite });
        break;
    case Cmd::Levels1:
    case Cmd::Levels2:
        if (needs(1))
            reply(levelsReply(code));
        break;
    case Cmd::RfLevel:
        if (needs(1))
            reply(ShortBytes { Cmd::RfLevel, live_.rfLevel(nowMs) });
        break;
    case Cmd::Listen:
        // A payload of one or two bytes is accepted; the second byte is never read.
        if (n > 2) {
            error(LinkError::BadLength);
        } else if (!report_.isEmpty()) {
            reply(report_);
            report_.clear();
        } else {
            listening_ = true; // answered when a device reports
        }
        break;
    case Cmd::Echo: reply(request); break;
    case Cmd::ChartData:
        if (needs(1))
            reply(channelsReply(nowMs));
        break;
    case Cmd::ConfigureSirens:
        if (needs(3)) {
            live_.configureSirens(memory_, request[1], nowMs);
            reply(request);
        }
        break;
    case Cmd::SirenControl:
        if (needs(4)) {
            // Bytes 2 and 3 form a big-endian value: 01 F4 gives 500.
            live_.sirenControl(memory_, request[1], uint16_t(request[2] << 8 | request[3]), nowMs);
            reply(request);
        }
        break;
    case Cmd::ClearLevels:
        if (needs(1)) {
            live_.clearLevels();
            reply(ShortBytes { Cmd::ClearLevels });
        }
        break;
    case Cmd::StatusWithChanges:
        // The PC names the devices whose identity it wrote; they re-synchronise
        // on their own, so the bitmap needs no more than an acknowledgement.
        if (needs(9))
            reply(ShortBytes { Cmd::StatusWithChanges });
        break;
    case Cmd::ClearTamperMemory:
        if (needs(1)) {
            live_.clearTamperMemory();
            reply(ShortBytes { Cmd::ClearTamperMemory });
        }
        break;
    case Cmd::DeleteSiren:
        if (needs(2))
            deleteSiren(request, nowMs);
        break;
    // Unknown codes only get this error after login, because the login check above answers first.
    default: error(LinkError::UnknownCommand); break;
    }
}

void SimController::login(const ShortBytes& request)
{
    // 05, password digits, 00, debug flag.
    if (request.size() < 7) {
        error(LinkError::BadLength);
        return;
    }
    // Subtracts the command byte, the 00 separator and the debug flag, so a 7-byte payload carries
    // four digits; the separator and the flag are not checked.
    const int digits = request.size() - 3;
    bool match = digits == Mem::PasswordDigits;
    for (int i = 0; match && i < digits; ++i)
        match = request[1 + i] == memory_[size_t(Mem::ServicePassword + i)];
    // A wrong password also logs out a PC that was logged in.
    loggedIn_ = match;
    ShortBytes r { Cmd::Login, match ? LinkError::PcLinkOk : LinkError::WrongPassword };
    // The 24-bit serial goes out big-endian: 123456 (0x01E240) gives 01 E2 40.
    r.append(uint8_t(config_.serial >> 16));
    r.append(uint8_t(config_.serial >> 8));
    r.append(uint8_t(config_.serial));
    reply(r);
}

void SimController::readBlock(const ShortBytes& request)
{
    if (request.size() != 4) {
        error(LinkError::BadLength);
        return;
    }
    // For example, a header of 10 00 20 asks for 0x20 bytes from 0x1000, and it fails if 0x1020
    // exceeds ImageSize.
    const int address = request[1] << 8 | request[2];
    const int count = request[3];
    if (count == 0 || count > Mem::MaxBlockSize || address + count > Mem::ImageSize) {
        error(LinkError::AddressOutOfRange);
        return;
    }
    // The reply repeats the four-byte header in front of the data.
    ShortBytes r = request;
    for (int i = 0; i < count; ++i)
        r.append(memory_[size_t(address + i)]);
    reply(r);
}

void SimController::writeBlock(const ShortBytes& request)
{
    if (request.size() < 4) {
        error(LinkError::BadLength);
        return;
    }
    const int address = request[1] << 8 | request[2];
    const int count = request[3];
    // The range is checked before the length, so a request whose header and length are both bad
    // reports AddressOutOfRange.
    if (count == 0 || count > Mem::MaxBlockSize || address + count > Mem::ImageSize) {
        error(LinkError::AddressOutOfRange);
        return;
    }
    if (request.size() != 4 + count) {
        error(LinkError::BadLength);
        return;
    }
    // Stuck cells keep their old value, while the acknowledgement is the same as for a kept write.
    for (int i = 0; i < count; ++i)
        if (!stuck_.count(address + i))
            memory_[size_t(address + i)] = request[4 + i];
    // Only the header is echoed, not the written data.
    reply(request.mid(0, 4));
}

void SimController::setStuck(int address, bool stuck)
{
    // A set ignores duplicates, so a cell marked twice is freed by one call with stuck false.
    if (stuck)
        stuck_.insert(address);
    else
        stuck_.erase(address);
}

void SimController::factoryReset(qint64 nowMs)
{
    reply(ShortBytes { Cmd::FactoryReset });
    // The live state is then rebuilt from the refreshed memory, so it no longer reflects the
    // previous image.
    FillFactoryDefaults(memory_);
    live_.reset(memory_, nowMs);
    report_.clear();
    loggedIn_ = false; // the PC has to log in again, with the factory password
}

ShortBytes SimController::statusReply(qint64 nowMs)
{
    // Advanced again because this method is also called from outside handleRequest.
    live_.advance(memory_, nowMs);
    ShortBytes r { Cmd::Status };
    r.append(uint8_t(config_.serial >> 16));
    r.append(uint8_t(config_.serial >> 8));
    r.append(uint8_t(config_.serial));
    // "1.02 2016-05-20": major, minor, year, month, day as ASCII digits.
    const auto ch
        = [&](int i) { return i < config_.firmware.size() ? uint8_t(config_.firmware[i]) : uint8_t('0'); };
    // Skips the separators: "1.02 2016-05-20" yields 1 0 2 2 0 1 6 0 5 2 0, and characters past
    // the end of the text are sent as '0'.
    for (int i : { 0, 2, 3, 5, 6, 7, 8, 10, 11, 13, 14 })
        r.append(ch(i));
    // With an offset of 0, 90500 ms after start gives 90 seconds.
    put32(r, uint32_t(config_.uptimeOffsetSeconds + (nowMs - startMs_) / 1000));
    r.append(live_.serviceOutputBits(memory_));
    // Output contacts report active-low: a cleared bit is a switched-on output
    // (drawn orange and sounding "Alarm OUT1" on the PC).
    r.append(uint8_t(~live_.outputBits(memory_)));
    r.append(live_.inputBits());
    // Three flags times four kinds times four bytes gives 48 bytes.
    for (TroubleFlag f : { TroubleFlag::Ftb, TroubleFlag::Ftr, TroubleFlag::Tamper })
        for (int kind = 0; kind < 4; ++kind)
            put32(r, live_.troubleMask(f, kind));
    if (const auto e = live_.takeLastEvent()) {
        for (uint8_t b : *e)
            r.append(b);
    } else {
        // With no event pending, three 0xFF bytes take its place.
        r.append(0xFF);
        r.append(0xFF);
        r.append(0xFF);
    }
    put16(r, live_.supply());
    r.append(live_.controllerTamper());
    for (int k = 0; k < Mem::SirenCount; ++k)
        r.append(live_.takeSirenState(memory_, k, nowMs));
    put16(r, live_.detectorTamperMemory());
    r.append(live_.sirenTamperMemory());
    return r;
}

ShortBytes SimController::levelsReply(uint8_t code)
{
    ShortBytes r { code };
    const auto add = [&](int kind, int count) {
        for (int slot = 0; slot < count; ++slot)
            for (uint8_t b : live_.levelRecord(kind, slot))
                r.append(b);
    };
    // Levels1 lists detectors, keypads and sirens slot by slot; the other code reaching here,
    // Levels2, lists the remotes.
    if (code == Cmd::Levels1) {
        add(KindDetector, Mem::DetectorCount);
        add(KindKeypad, Mem::KeypadCount);
        add(KindSiren, Mem::SirenCount);
    } else {
        add(KindRemote, Mem::RemoteCount);
    }
    return r;
}

ShortBytes SimController::channelsReply(qint64 nowMs)
{
    // Receiver channels as the service chart shows them: the RF level on the
    // chart's scale, the supply, and a few slowly moving measurements.
    const uint8_t rf = live_.rfLevel(nowMs);
    const int seconds = int((nowMs - startMs_) / 1000);
    ShortBytes r { Cmd::ChartData };
    // An RF level of 60 gives |1000 - 600| = 400.
    put16(r, uint16_t(std::abs(1000 - 10 * rf)));
    put16(r, live_.supply());
    // A ramp from 500 to 795 in steps of 5 repeats every 60 s; the next value climbs from 300 to
    // 490 and repeats every 20 s.
    put16(r, uint16_t(500 + (seconds % 60) * 5));
    put16(r, uint16_t(300 + (seconds % 20) * 10));
    put16(r, uint16_t(rf));
    put16(r, uint16_t(live_.inputBits() * 500));
    return r;
}

void SimController::deleteSiren(const ShortBytes& request, qint64 nowMs)
{
    // The index is a single unsigned byte, so only the upper bound needs checking.
    const int index = request[1];
    if (index >= Mem::SirenCount) {
        error(LinkError::AddressOutOfRange);
        return;
    }
    // Zeroes the slot's four-byte serial, then advances the live state so that it sees the change
    // before the reply.
    WriteSerial(0, memory_, Mem::SirenSerials + 4 * index);
    live_.advance(memory_, nowMs);
    // The siren is told to forget the controller, which takes a moment.
    reply(ShortBytes { Cmd::DeleteSiren, uint8_t(index), SirenDeleteProgress }, SirenDeleteMs);
}
