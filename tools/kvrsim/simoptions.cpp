/*
 * Turns the program's arguments into a SimOptions value and supplies the usage text.
 * ParseSimOptions walks the arguments and looks each name up in a fixed table that says whether
 * the option takes a value. The value comes either after '=' or from the next argument.
 * applyOption then validates the value and stores it in the options being built. The first problem
 * ends parsing with a message, and no options are returned in that case.
 */
#include "simoptions.h"

#include <cmath>

namespace
{

// One accepted long option; takesValue decides whether a value is required or refused.
struct OptionDef {
    const char* name;
    bool takesValue;
};

// Only names listed here reach applyOption, so an option added to applyOption without an entry
// here is reported as unknown.
constexpr OptionDef Options[] = {
    { "password", true },
    { "serial", true },
    { "firmware", true },
    { "memory", true },
    { "device", true },
    { "baud", true },
    { "chunk", true },
    { "turnaround", true },
    { "link-timeout", true },
    { "log", true },
    { "seed", true },
    { "demo", false },
    { "help", false },
};

// Linear search with an exact, case-sensitive match on the name without its leading dashes.
const OptionDef* findOption(const QString& name)
{
    for (const auto& s : Options)
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

// Decimal only and bounds inclusive: "0x10" fails to parse, and 0 passes a 0 to 10 range.
std::optional<qint64> parseInteger(const QString& text, qint64 min, qint64 max)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

// Returns an empty string on success, or the message to show. Options given twice take the last
// value, and options without a value just set their flag.
QString applyOption(SimOptions& o, const QString& name, const QString& value)
{
    if (name == QLatin1String("password")) {
        // Exactly four characters: "72E4" or "72e4" becomes 07 02 0E 04, one digit per byte.
        if (value.size() != 4)
            return QStringLiteral("--password needs four hexadecimal digits");
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            const int d = QString(value[i]).toInt(&ok, 16);
            if (!ok)
                return QStringLiteral("--password needs four hexadecimal digits");
            o.password[size_t(i)] = uint8_t(d);
        }
        o.passwordGiven = true;
    } else if (name == QLatin1String("serial")) {
        // 0xFFFFFF is the largest 24-bit number, 16777215.
        const auto v = parseInteger(value, 0, 0xFFFFFF);
        if (!v)
            return QStringLiteral("--serial needs a decimal number from 0 to 16777215");
        o.serial = uint32_t(*v);
    } else if (name == QLatin1String("firmware")) {
        // Any text is kept byte for byte; how it is read as a version is left to the controller.
        o.firmware = value.toLatin1();
    } else if (name == QLatin1String("memory")) {
        o.memoryFile = value;
    } else if (name == QLatin1String("device")) {
        o.device = value;
    } else if (name == QLatin1String("baud")) {
        // 0 is accepted and means no pacing.
        const auto v = parseInteger(value, 0, 10000000);
        if (!v)
            return QStringLiteral("--baud needs a bit rate (0 for no pacing)");
        o.baud = int(*v);
    } else if (name == QLatin1String("chunk")) {
        // At least one byte, since the line hands over groups of this size.
        const auto v = parseInteger(value, 1, 4096);
        if (!v)
            return QStringLiteral("--chunk needs a number of bytes from 1 to 4096");
        o.chunk = int(*v);
    } else if (name == QLatin1String("turnaround")) {
        const auto v = parseInteger(value, 0, 600000);
        if (!v)
            return QStringLiteral("--turnaround needs milliseconds");
        o.turnaroundMs = int(*v);
    } else if (name == QLatin1String("link-timeout")) {
        bool ok = false;
        const double s = value.toDouble(&ok);
        // Fractions are allowed, while zero, negative, non-finite or over-a-day values are
        // refused.
        if (!ok || !std::isfinite(s) || s <= 0 || s > 86400)
            return QStringLiteral("--link-timeout needs a positive number of seconds");
        // Rounded to milliseconds and never below 1: 1.5 s gives 1500 ms, and 0.0004 s rounds to 0
        // and is raised to 1 ms.
        o.linkTimeoutMs = std::max(1, int(std::lround(s * 1000)));
    } else if (name == QLatin1String("log")) {
        o.logFile = value;
    } else if (name == QLatin1String("seed")) {
        // The full unsigned 32-bit range, held in a qint64 so that 4294967295 still parses.
        const auto v = parseInteger(value, 0, 0xFFFFFFFFLL);
        if (!v)
            return QStringLiteral("--seed needs a number from 0 to 4294967295");
        o.seed = uint32_t(*v);
    } else if (name == QLatin1String("demo")) {
        o.demo = true;
    } else if (name == QLatin1String("help")) {
        o.help = true;
    }
    return {};
}

} // namespace

// Returns the options with an empty error, or no options with the message of the first argument
// that failed.
SimOptionsResult ParseSimOptions(const QStringList& arguments)
{
    SimOptions o;
    // Starts at 1 because arguments[0] is the program name.
    for (int i = 1; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        // "-h" is the only short form accepted; it is treated exactly as --help.
        if (arg == QLatin1String("-h"))
            arg = QStringLiteral("--help");
        // Bare words are refused, so a value must follow its option directly or be joined with
        // '='.
        if (!arg.startsWith(QLatin1String("--")))
            return { std::nullopt, QStringLiteral("unexpected argument '%1'").arg(arg) };
        QString name = arg.mid(2);
        QString value;
        bool inlineValue = false;
        // "--seed=7" splits into the name "seed" and the value "7"; "--seed=" gives an empty
        // value, which then fails validation.
        if (const int eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            inlineValue = true;
        }
        const OptionDef* option = findOption(name);
        if (!option)
            return { std::nullopt, QStringLiteral("unknown option '--%1'").arg(name) };
        // Without '=', the following argument is consumed as the value, whatever it looks like.
        if (option->takesValue && !inlineValue) {
            if (i + 1 >= arguments.size())
                return { std::nullopt, QStringLiteral("--%1 needs a value").arg(name) };
            value = arguments[++i];
        } else if (!option->takesValue && inlineValue) {
            return { std::nullopt, QStringLiteral("--%1 takes no value").arg(name) };
        }
        // --help does not stop parsing, so a later bad argument still produces an error.
        if (QString e = applyOption(o, name, value); !e.isEmpty())
            return { std::nullopt, e };
    }
    return { o, {} };
}

QString SimHelpText()
{
    // The defaults stated in this text match the SimOptions initialisers, so a changed default
    // needs both places changed.
    return QStringLiteral(
        R"(Usage: kvrsim [options]

Plays a KVR-210 controller on a serial line, for trying KVRsoft, training
and checking a configuration without hardware. Without --device it creates
a pseudo-terminal and prints "PORT <path>" as the first line on standard
output: open that path in KVRsoft.

Options:
  --password HHHH     service password, four hex digits (default 72E4; with
                      --memory the image's own password is kept unless given)
  --serial N          serial number, decimal, 24 bits (default 123456)
  --firmware TEXT     version text of the status reply (default
                      "1.02 2016-05-20"; any text, to try unsupported ones)
  --memory FILE       start from a .kvr data file (its module copy) or from
                      a raw 8192-byte memory image
  --device PATH       serve a real serial device (4800 bit/s, 8N1) instead
  --baud N            pace every byte sent at N bit/s, 10 bits a byte
                      (0 = as fast as possible, the default)
  --chunk N           with --baud: hand the bytes to the line N at a time,
                      each group once its last byte has gone on the wire,
                      as a UART FIFO (8) or a USB adapter delivers them;
                      a reply's last group may be smaller (default 1: every
                      byte at its own time). Without --baud every reply goes
                      out at once whatever N is
  --turnaround MS     wait before answering (default 0)
  --link-timeout S    the PC link lapses after S seconds without a request
                      (default 30; fractions allowed)
  --log FILE          one line per frame: seconds since start, RX or TX, hex;
                      stamped when the frame's last byte has arrived or gone
  --seed N            seed of the random parts (levels, faults; default 1)
  --demo              start with a plausible installation (remotes,
                      detectors, a siren, key assignments, timers) in
                      which now and then a detector or a remote transmits
  -h, --help          this text

Link behaviour: until a login with the right password every request but 05
is answered with error 17. A received frame with a wrong sum is ignored,
as a noisy line would lose it; the PC repeats its request.

Control commands, one per line on standard input; each is answered with
one line starting with "OK" or "ERR <reason>". ADDR, LEN and HH are hex.
SLOT is a slot number from 1, as on the pages of KVRsoft. Other numbers
are decimal, or hex with a 0x prefix. KIND: 0 remote, 1 detector,
2 keypad, 3 siren.
  dump ADDR LEN              bytes of the memory, e.g. "dump 1000 400"
  poke ADDR HH [HH ...]      write bytes into the memory
  report 3 KIND SERIAL MODEL queue a report of a new device (answers the
                             next command 09, or the one waiting now)
  report 2|5 KIND SLOT EVENT queue a report of a registered device
                             (5: out of synchronisation)
  press SLOT KEY             a remote's key: 1..4, 1+2 or 1+3
  trigger SLOT EVENT         a detector's event byte (its model decides
                             which bits mean tamper and violation)
  input N on|off             wired input IN1 or IN2
  tamper on|off              the controller's own tamper
  supply RAW                 raw supply reading (186 = 13.8 V)
  trouble ftb|ftr|tamper KIND SLOT on|off
                             a device's trouble flag
  level KIND SLOT DBM        radio level of a device, in -dBm (e.g. 60)
  drift KIND SLOT STEP       the level moves STEP dBm at each supervision
                             signal, turning back at -45 and -100 dBm (0 stops)
  trace90 HH HH HH HH HH     send a siren link trace frame unasked
  traceA0 KIND SLOT EVENT    send an event trace frame unasked
  fault drop P               drop replies with probability P (0..1)
  fault corrupt P            spoil the sum of replies with probability P
  fault noise P              put noise bytes before replies, probability P
  fault split on|off         send replies in several pieces
  fault short on|off         cut status replies short
  fault slow MS              answer every request MS milliseconds later
                             (above 1000 the PC repeats meanwhile and gets
                             duplicate replies)
  fault stuck ADDR on|off    a worn memory cell: writes to ADDR are
                             acknowledged but not kept
  fault hangup               close the line as a pulled adapter would: the
                             PC's end reports a hang-up
  fault none                 no faults; after a hang-up the line comes back
                             as a new pseudo-terminal (or the --device
                             again), answered "OK PORT <path>"
  quit                       stop (so does SIGTERM; end of input does not)
)");
}
