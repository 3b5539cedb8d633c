/*
 * Splits each control-channel line into words, dispatches on the first word, and turns each
 * command into a change to the SimController's memory or live state, a queued report, an unasked
 * frame or a FaultInjector setting. Each handler checks all its arguments and returns an "ERR ..."
 * string before it acts. A rejected command therefore changes nothing except the live-state
 * advance done in execute. The numeric helpers return std::nullopt for text that does not parse
 * and for values out of range.
 */
#include "controlcommands.h"

#include "link/frame.h"

#include <QRegularExpression>
#include <optional>

namespace
{

const QString Ok = QStringLiteral("OK");

QString err(const QString& reason)
{
    return QStringLiteral("ERR ") + reason;
}

// Rejects negatives and anything above max. With max 0xFF, "ff" gives 255 and "100" (256) fails.
// Length is not checked here, so poke and trace90 add their own two-digit limit.
std::optional<int> hexValue(const QString& t, int max)
{
    bool ok = false;
    const int v = t.toInt(&ok, 16);
    if (!ok || v < 0 || v > max)
        return std::nullopt;
    return v;
}

// Decimal, or hex with a 0x prefix.
std::optional<qint64> number(const QString& t, qint64 min, qint64 max)
{
    // The prefix test ignores case, so "0X1F" and "31" both give 31. Text that fails to parse, or
    // that falls outside min..max, gives nullopt.
    bool ok = false;
    const qint64 v = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toLongLong(&ok, 16)
                                                                            : t.toLongLong(&ok, 10);
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

std::optional<bool> onOff(const QString& t)
{
    if (t == QLatin1String("on"))
        return true;
    if (t == QLatin1String("off"))
        return false;
    return std::nullopt;
}

std::optional<int> kindOf(const QString& t)
{
    const auto k = number(t, 0, 3);
    return k ? std::optional<int>(int(*k)) : std::nullopt;
}

// A slot number from 1; the answer is the 0-based index.
std::optional<int> slotOf(int kind, const QString& t)
{
    // The upper bound depends on the kind. "1" maps to index 0 and SlotCount(kind) maps to the
    // last index; "0" is rejected.
    const auto s = number(t, 1, ControllerMemory::SlotCount(kind));
    return s ? std::optional<int>(int(*s) - 1) : std::nullopt;
}

QString slotError(int kind)
{
    return QStringLiteral("SLOT must be 1..%1 for kind %2").arg(ControllerMemory::SlotCount(kind)).arg(kind);
}

// KIND and SLOT at a[i] and a[i + 1]: (kind, 0-based slot), or why not in error.
std::optional<std::pair<int, int>> deviceOf(const QStringList& a, int i, QString& error)
{
    // This reads a[i] and a[i + 1] unchecked. level, drift and traceA0 each test a.size() before
    // calling it.
    const auto kind = kindOf(a[i]);
    if (!kind) {
        error = err(QStringLiteral("KIND must be 0..3"));
        return std::nullopt;
    }
    const auto slot = slotOf(*kind, a[i + 1]);
    if (!slot) {
        error = err(slotError(*kind));
        return std::nullopt;
    }
    return std::pair { *kind, *slot };
}

std::optional<double> probability(const QString& t)
{
    bool ok = false;
    const double p = t.toDouble(&ok);
    // The range test is negated so that NaN, for which both comparisons are false, is rejected as
    // well.
    if (!ok || !(p >= 0 && p <= 1))
        return std::nullopt;
    return p;
}

} // namespace

ControlCommands::ControlCommands(SimController& controller, FaultInjector& faults)
    : controller_(controller)
    , faults_(faults)
{
}

ControlResult ControlCommands::execute(const QString& line, qint64 nowMs)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList a = line.trimmed().split(blanks, Qt::SkipEmptyParts);
    // Blank lines and '#' lines return an empty reply. No answer is written, and the live state is
    // not advanced.
    if (a.isEmpty() || a[0].startsWith(QLatin1Char('#')))
        return {};
    // The live state is brought up to nowMs before any command, so presses, events and levels
    // build on a current state. This also happens for quit and for unknown commands.
    controller_.live().advance(controller_.memory(), nowMs);
    const QString& c = a[0];
    // quit is the only command that sets the quit flag. It still answers OK.
    if (c == QLatin1String("quit"))
        return { Ok, true };
    QString r;
    if (c == QLatin1String("dump"))
        r = dump(a);
    else if (c == QLatin1String("poke"))
        r = poke(a);
    else if (c == QLatin1String("report"))
        r = report(a);
    else if (c == QLatin1String("press"))
        r = press(a, nowMs);
    else if (c == QLatin1String("trigger"))
        r = trigger(a, nowMs);
    else if (c == QLatin1String("input"))
        r = input(a, nowMs);
    else if (c == QLatin1String("tamper"))
        r = tamper(a);
    else if (c == QLatin1String("supply"))
        r = supply(a);
    else if (c == QLatin1String("trouble"))
        r = trouble(a);
    else if (c == QLatin1String("level"))
        r = level(a, nowMs);
    else if (c == QLatin1String("drift"))
        r = drift(a);
    else if (c == QLatin1String("trace90"))
        r = trace90(a);
    else if (c == QLatin1String("traceA0"))
        r = traceA0(a);
    else if (c == QLatin1String("fault"))
        r = fault(a);
    else
        r = err(QStringLiteral("unknown command '%1' (see kvrsim --help)").arg(c));
    return { r, false };
}

QString ControlCommands::dump(const QStringList& a)
{
    if (a.size() != 3)
        return err(QStringLiteral("usage: dump ADDR LEN (hex)"));
    // ADDR + LEN may equal ImageSize, so a dump can end on the last byte. LEN 0 passes and gives a
    // bare OK.
    const auto addr = hexValue(a[1], Mem::ImageSize - 1);
    const auto len = hexValue(a[2], Mem::ImageSize);
    if (!addr || !len || *addr + *len > Mem::ImageSize)
        return err(QStringLiteral("range outside 0000..1FFF"));
    const MemoryImage& m = controller_.memory();
    QString out = Ok;
    if (*len > 0)
        out += QLatin1Char(' ') + HexDump(m.data() + *addr, *len).trimmed();
    return out;
}

QString ControlCommands::poke(const QStringList& a)
{
    if (a.size() < 3)
        return err(QStringLiteral("usage: poke ADDR HH [HH ...] (hex)"));
    const auto addr = hexValue(a[1], Mem::ImageSize - 1);
    // The whole run has to fit: with n bytes given, ADDR + n may be at most ImageSize.
    if (!addr || *addr + (a.size() - 2) > Mem::ImageSize)
        return err(QStringLiteral("range outside 0000..1FFF"));
    QByteArray bytes;
    for (int i = 2; i < a.size(); ++i) {
        const auto b = hexValue(a[i], 0xFF);
        // The size test rejects text such as "0ff" that hexValue accepts, so each byte has at most
        // two digits.
        if (!b || a[i].size() > 2)
            return err(QStringLiteral("'%1' is not a hex byte").arg(a[i]));
        bytes.append(char(*b));
    }
    // Memory is written only after every byte has parsed, so a bad byte in the middle leaves
    // memory unchanged.
    for (int i = 0; i < bytes.size(); ++i)
        controller_.memory()[size_t(*addr + i)] = uint8_t(bytes[i]);
    return Ok;
}

QString ControlCommands::report(const QStringList& a)
{
    if (a.size() != 5)
        return err(QStringLiteral("usage: report 3 KIND SERIAL MODEL | report 2|5 KIND SLOT EVENT"));
    const auto type = number(a[1], 0, 255);
    const auto kind = kindOf(a[2]);
    if (!type || !kind)
        return err(QStringLiteral("TYPE must be 0..255 and KIND 0..3"));
    // Three fixed bytes come first. TYPE 3 then adds a serial and a model; any other TYPE adds a
    // slot and an event.
    ShortBytes r { 0x09, uint8_t(*type), uint8_t(*kind) };
    if (*type == 3) {
        const auto serial = number(a[3], 0, 0xFFFFFF);
        const auto model = number(a[4], 0, 255);
        if (!serial || !model)
            return err(QStringLiteral("SERIAL must be 0..16777215 and MODEL 0..255"));
        // The 24-bit serial goes most significant byte first. For example, 70000 (0x011170)
        // becomes 01 11 70.
        r.append(uint8_t(*serial >> 16));
        r.append(uint8_t(*serial >> 8));
        r.append(uint8_t(*serial));
        r.append(uint8_t(*model));
    } else {
        // The slot is checked before the event, so when both are wrong the slot error is the one
        // reported. The slot is sent as its 0-based index.
        const auto slot = slotOf(*kind, a[3]);
        const auto event = number(a[4], 0, 255);
        if (!slot)
            return err(slotError(*kind));
        if (!event)
            return err(QStringLiteral("EVENT must be 0..255"));
        r.append(uint8_t(*slot));
        r.append(uint8_t(*event));
    }
    controller_.queueReport(r);
    return Ok;
}

QString ControlCommands::press(const QStringList& a, qint64 nowMs)
{
    if (a.size() != 3)
        return err(QStringLiteral("usage: press SLOT KEY (KEY 1..4, 1+2, 1+3)"));
    const auto slot = slotOf(KindRemote, a[1]);
    if (!slot)
        return err(slotError(KindRemote));
    static const QStringList keys { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
        QStringLiteral("4"), QStringLiteral("1+2"), QStringLiteral("1+3") };
    // The key's position in the list is the number passed on: "1" gives 0, "4" gives 3, "1+2"
    // gives 4 and "1+3" gives 5.
    const int key = int(keys.indexOf(a[2]));
    if (key < 0)
        return err(QStringLiteral("KEY must be 1, 2, 3, 4, 1+2 or 1+3"));
    // A slot whose serial reads 0 is refused with "no remote", and nothing is pressed.
    if (ReadSerial(controller_.memory(), ControllerMemory::SlotAddress(KindRemote, *slot)) == 0)
        return err(QStringLiteral("no remote in slot %1").arg(*slot + 1));
    controller_.live().remoteKey(controller_.memory(), *slot, key, nowMs);
    return Ok;
}

QString ControlCommands::trigger(const QStringList& a, qint64 nowMs)
{
    if (a.size() != 3)
        return err(QStringLiteral("usage: trigger SLOT EVENT"));
    const auto slot = slotOf(KindDetector, a[1]);
    if (!slot)
        return err(slotError(KindDetector));
    const auto event = number(a[2], 0, 255);
    if (!event)
        return err(QStringLiteral("EVENT must be 0..255"));
    // As in press, a slot whose serial reads 0 is refused before any event is raised.
    if (ReadSerial(controller_.memory(), ControllerMemory::SlotAddress(KindDetector, *slot)) == 0)
        return err(QStringLiteral("no detector in slot %1").arg(*slot + 1));
    controller_.live().detectorEvent(controller_.memory(), *slot, uint8_t(*event), nowMs);
    return Ok;
}

QString ControlCommands::input(const QStringList& a, qint64 nowMs)
{
    // The count check and the parse are folded together, so any wrong count or value gives the
    // single usage message. The input number is 1-based here and becomes 0-based for setInput.
    const auto n = a.size() == 3 ? number(a[1], 1, Mem::InputCount) : std::nullopt;
    const auto on = a.size() == 3 ? onOff(a[2]) : std::nullopt;
    if (!n || !on)
        return err(QStringLiteral("usage: input 1|2 on|off"));
    controller_.live().setInput(controller_.memory(), int(*n) - 1, *on, nowMs);
    return Ok;
}

QString ControlCommands::tamper(const QStringList& a)
{
    const auto on = a.size() == 2 ? onOff(a[1]) : std::nullopt;
    if (!on)
        return err(QStringLiteral("usage: tamper on|off"));
    controller_.live().setControllerTamper(*on);
    return Ok;
}

QString ControlCommands::supply(const QStringList& a)
{
    const auto raw = a.size() == 2 ? number(a[1], 0, 0xFFFF) : std::nullopt;
    if (!raw)
        return err(QStringLiteral("usage: supply RAW (0..65535; 186 = 13.8 V)"));
    controller_.live().setSupply(uint16_t(*raw));
    return Ok;
}

QString ControlCommands::trouble(const QStringList& a)
{
    if (a.size() != 5)
        return err(QStringLiteral("usage: trouble ftb|ftr|tamper KIND SLOT on|off"));
    TroubleFlag flag;
    if (a[1] == QLatin1String("ftb"))
        flag = TroubleFlag::Ftb;
    else if (a[1] == QLatin1String("ftr"))
        flag = TroubleFlag::Ftr;
    else if (a[1] == QLatin1String("tamper"))
        flag = TroubleFlag::Tamper;
    else
        return err(QStringLiteral("the flag must be ftb, ftr or tamper"));
    // KIND is validated before SLOT because the slot range depends on the kind.
    const auto kind = kindOf(a[2]);
    if (!kind)
        return err(QStringLiteral("KIND must be 0..3"));
    const auto slot = slotOf(*kind, a[3]);
    if (!slot)
        return err(slotError(*kind));
    const auto on = onOff(a[4]);
    if (!on)
        return err(QStringLiteral("the state must be on or off"));
    controller_.live().setTrouble(flag, *kind, *slot, *on);
    return Ok;
}

QString ControlCommands::level(const QStringList& a, qint64 nowMs)
{
    if (a.size() != 4)
        return err(QStringLiteral("usage: level KIND SLOT DBM"));
    QString error;
    const auto device = deviceOf(a, 1, error);
    if (!device)
        return error;
    const auto [kind, slot] = *device;
    // The sign is accepted and then dropped, so -60 and 60 both set 60. Zero is refused, which
    // means setLevel gets only 1..255.
    const auto dbm = number(a[3], -255, 255);
    if (!dbm || *dbm == 0)
        return err(QStringLiteral("DBM must be a level such as 60 or -60"));
    controller_.live().setLevel(kind, slot, uint8_t(std::abs(*dbm)), nowMs);
    return Ok;
}

QString ControlCommands::drift(const QStringList& a)
{
    if (a.size() != 4)
        return err(QStringLiteral("usage: drift KIND SLOT STEP"));
    QString error;
    const auto device = deviceOf(a, 1, error);
    if (!device)
        return error;
    const auto [kind, slot] = *device;
    // Unlike level, STEP keeps its sign and is passed on unchanged.
    const auto step = number(a[3], -20, 20);
    if (!step)
        return err(QStringLiteral("STEP must be -20..20 dBm a signal"));
    controller_.live().setDrift(kind, slot, int(*step));
    return Ok;
}

QString ControlCommands::trace90(const QStringList& a)
{
    if (a.size() != 6)
        return err(QStringLiteral("usage: trace90 HH HH HH HH HH"));
    // Exactly five bytes follow the fixed first byte, and each has one or two hex digits.
    ShortBytes p { 0x90 };
    for (int i = 1; i < a.size(); ++i) {
        const auto b = hexValue(a[i], 0xFF);
        if (!b || a[i].size() > 2)
            return err(QStringLiteral("'%1' is not a hex byte").arg(a[i]));
        p.append(uint8_t(*b));
    }
    controller_.sendUnasked(p);
    return Ok;
}

QString ControlCommands::traceA0(const QStringList& a)
{
    if (a.size() != 4)
        return err(QStringLiteral("usage: traceA0 KIND SLOT EVENT"));
    QString error;
    const auto device = deviceOf(a, 1, error);
    if (!device)
        return error;
    const auto [kind, slot] = *device;
    const auto event = number(a[3], 0, 255);
    if (!event)
        return err(QStringLiteral("EVENT must be 0..255"));
    // The slot is sent as its 0-based index, the same as in report, but through sendUnasked rather
    // than queueReport.
    controller_.sendUnasked(ShortBytes { 0xA0, uint8_t(kind), uint8_t(slot), uint8_t(*event) });
    return Ok;
}

QString ControlCommands::fault(const QStringList& a)
{
    FaultSettings& f = faults_.settings();
    // "none" resets every FaultSettings field to its default. It also releases stuck addresses,
    // which are held by the controller rather than in FaultSettings.
    if (a.size() == 2 && a[1] == QLatin1String("none")) {
        f = FaultSettings();
        controller_.clearStuck();
        return Ok;
    }
    if (a.size() == 4 && a[1] == QLatin1String("stuck")) {
        bool ok = false;
        // ADDR is parsed here directly as hex. The range check below keeps it inside the image.
        const int address = a[2].toInt(&ok, 16);
        const auto on = onOff(a[3]);
        if (!ok || address < 0 || address >= Mem::ImageSize || !on)
            return err(QStringLiteral("usage: fault stuck ADDR on|off (ADDR hex, below 2000)"));
        controller_.setStuck(address, *on);
        return Ok;
    }
    if (a.size() == 2 && a[1] == QLatin1String("hangup")) {
        // hangup has no off form; only "fault none" clears it.
        f.hangup = true;
        return Ok;
    }
    // Every remaining fault form takes exactly one value.
    if (a.size() != 3)
        return err(QStringLiteral("usage: fault drop|corrupt|noise P, fault split|short on|off, fault slow "
                                  "MS, fault stuck ADDR on|off, fault hangup, fault none"));
    const QString& what = a[1];
    if (what == QLatin1String("slow")) {
        // MS runs from 0 to 600000, which is ten minutes at most.
        const auto ms = number(a[2], 0, 600000);
        if (!ms)
            return err(QStringLiteral("MS must be 0..600000"));
        f.slowMs = int(*ms);
        return Ok;
    }
    if (what == QLatin1String("drop") || what == QLatin1String("corrupt") || what == QLatin1String("noise")) {
        // The probability is stored in the field picked by name, through a conditional that yields
        // a reference to drop, corrupt or noise.
        const auto p = probability(a[2]);
        if (!p)
            return err(QStringLiteral("P must be a probability from 0 to 1"));
        (what == QLatin1String("drop")             ? f.drop
                : what == QLatin1String("corrupt") ? f.corrupt
                                                   : f.noise)
            = *p;
        return Ok;
    }
    if (what == QLatin1String("split") || what == QLatin1String("short")) {
        // "short" sets shortStatus and "split" sets split, through the same reference-picking
        // conditional.
        const auto on = onOff(a[2]);
        if (!on)
            return err(QStringLiteral("the state must be on or off"));
        (what == QLatin1String("split") ? f.split : f.shortStatus) = *on;
        return Ok;
    }
    return err(QStringLiteral("unknown fault '%1'").arg(what));
}
