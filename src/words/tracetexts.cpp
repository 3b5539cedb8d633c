/*
 * Turns frames the controller sends unasked into fixed-width trace lines, and turns what the test
 * page's user chose into command bytes. TraceA0Text and Trace90Text pad a readable head to set
 * widths and then append a hex dump of the frame bytes, so lines of one kind line up in columns.
 * ParseRawCommand checks typed hex text before anything is sent, and RawCommandRefusedText words
 * its refusal. SirenCommandBytes packs the indexes of SirenCommandItems, four bits per siren,
 * behind a selector byte.
 */
#include "words/tracetexts.h"

#include "config/textutil.h"
#include "link/frame.h"
#include "protocol/catalogue.h"
#include "words/texts.h"

namespace
{
// EventWidth pads the event text and TextWidth the whole readable head before the hex dump; each
// of the four siren columns is right-aligned in SirenFieldWidth.
constexpr int EventWidth = 35;
constexpr int TextWidth = 60;
constexpr int SirenFieldWidth = 6;
constexpr int CounterWidth = 9;
constexpr int SirenCount = 4;
// Caps the bytes built at 51; the cleaned text still keeps every digit.
constexpr int RawCommandMaxDigits = 2 + 100; // the code and at most 50 parameter bytes
// Index of "NOP", the last of the 16 items of SirenCommandItems.
constexpr int NopItem = 15;

const QString EventTexts[] = {
    QStringLiteral("Licznik synchr.    Δ=0 "),
    QStringLiteral("Licznik synchr.    Δ<16"),
    QStringLiteral("Licznik synchr. 16<Δ<32000"),
    QStringLiteral("Licznik synchr.    Δ>32000"),
    QStringLiteral("nieznany ident. czujki"),
    QStringLiteral("pilot: kod klawisza nieznany"),
    QStringLiteral("błąd porownania statusu klaw."),
    QStringLiteral("błąd porownania numeru seryjnego"),
};
const QString UnknownText = QStringLiteral("???");

const QString ToSiren = QStringLiteral("KVR  -> HRN  ");
const QString FromSiren = QStringLiteral("KVR <-  HRN  ");
const QString UnclearDirection = QStringLiteral("KVR ? HRN ");

QString EventText(uint8_t code)
{
    return code < std::size(EventTexts) ? EventTexts[code] : UnknownText;
}

QString MessageTypeText(uint8_t type)
{
    if (type == 0x1A)
        return QStringLiteral(" CONFIG1    ");
    if (type == 0x2A)
        return QStringLiteral(" CONFIG2    ");
    if (type >= 0x51 && type <= 0x5F)
        return QStringLiteral("  SERV    :");
    if (type >= 0xA1 && type <= 0xAF)
        return QStringLiteral(" ALARM    :");
    if (type >= 0xF1)
        return QStringLiteral("ARM/DISARM:");
    return QStringLiteral(" ???        ");
}

// Same range as the ALARM head; only these types carry siren states in their last two bytes.
bool IsAlarmType(uint8_t type)
{
    return type >= 0xA1 && type <= 0xAF;
}
} // namespace

QString TraceA0Text(const ShortBytes& b)
{
    // Below 5 bytes the event code at b[4] is missing.
    if (b.size() < 5)
        return QString();
    // The kind text is cut to 12 characters and the slot index shown one-based on two digits: 0
    // becomes "01".
    QString text = QStringLiteral("%1 nr %2 : ")
                       .arg(DeviceKindText(b[2]).left(12))
                       .arg(int(b[3]) + 1, 2, 10, QLatin1Char('0'))
        + PadRight(EventText(b[4]), EventWidth);
    // The payload after the code, as far as it was received.
    const int count = std::clamp(int(b[0]) - 3, 0, b.size() - 2);
    // The dump starts at b[2] and holds b[0] - 3 bytes, cut to what arrived: length 9 with all
    // bytes gives 6, with only 6 bytes received it gives 4, and a length below 3 gives none.
    return PadRight(text, TextWidth) + QStringLiteral(" : ") + HexDump(b.data() + 2, count);
}

QString Trace90Text(const ShortBytes& p)
{
    // The direction byte and all four message bytes must be present.
    if (p.size() < 6)
        return QString();
    QString text;
    // Direction 1: each of p[2]..p[5] shows "." when zero, else "OK:" and its value.
    if (p[1] == 1) {
        text = FromSiren + QString(20, QLatin1Char(' '));
        for (int i = 2; i < 6; ++i)
            text += PadLeft(
                p[i] == 0 ? QStringLiteral(".") : QStringLiteral("OK:%1").arg(p[i]), SirenFieldWidth);
    } else if (p[1] == 0) {
        const uint8_t type = p[3];
        text = ToSiren + PadRight(QStringLiteral(" cnt: %1").arg(p[2]), CounterWidth) + MessageTypeText(type);
        if (IsAlarmType(type)) {
            // p[4] is the high byte, so siren 1 is the low nibble of p[5] and siren 4 the high
            // nibble of p[4], as SirenCommandBytes packs them. Example: type 0xA3, p[4] 0x00, p[5]
            // 0x21: bits 0 and 1 of the type are set, so sirens 1 and 2 show "ON: 1" and "ON: 2",
            // and sirens 3 and 4 show ".".
            const int value = p[4] * 256 + p[5];
            for (int i = 0; i < SirenCount; ++i) {
                const int nibble = value >> (4 * i) & 0x0F;
                // A siren whose bit i is clear in the type shows "."; a selected one with a zero
                // nibble shows "OFF".
                const QString field = !(type & (1 << i)) ? QStringLiteral(".")
                    : nibble != 0                        ? QStringLiteral("ON: %1").arg(nibble)
                                                         : QStringLiteral("OFF");
                text += PadLeft(field, SirenFieldWidth);
            }
        }
    } else {
        // Any other direction value gets no columns, only the hex dump.
        text = UnclearDirection;
    }
    // The dump covers p[2]..p[5] whatever the direction.
    return PadRight(text, TextWidth) + HexDump(p.data() + 2, 4);
}

RawCommandText ParseRawCommand(const QString& text)
{
    // Dropping what is not understood would send another command than the
    // one typed ("0e" read as "00", a read that overwrites the edits).
    RawCommandText r;
    // Collects the digits in upper case with blanks skipped.
    QString digits;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isSpace())
            continue;
        const QChar u = c.toUpper();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F'))) {
            // The index counts blanks too, so RawCommandRefusedText can quote the character; bytes
            // and cleaned stay empty.
            r.badPosition = i;
            return r;
        }
        digits += u;
    }
    // "ABC" becomes "ABC0" and is sent as AB C0.
    if (digits.size() % 2 != 0)
        digits += u'0';
    r.cleaned = digits;
    // Pairs are taken while a whole pair fits under RawCommandMaxDigits: 104 digits give 51 bytes
    // from the first 102.
    for (int i = 0; i + 1 < std::min<int>(digits.size(), RawCommandMaxDigits); i += 2)
        r.bytes.append(uint8_t(HexValue(digits.mid(i, 2))));
    return r;
}

QString RawCommandRefusedText(const QString& text, int badPosition)
{
    // badPosition is zero-based; the text counts from 1.
    return QStringLiteral(
        "Polecenie nie zostało wysłane: znak „%1” na pozycji %2 nie jest cyfrą szesnastkową.\n\n"
        "Wpisz bajty polecenia cyframi 0–9 i A–F, oddzielone spacjami lub bez nich.")
        .arg(text.mid(badPosition, 1))
        .arg(badPosition + 1);
}

const std::array<QString, 16>& SirenCommandItems()
{
    // Built once on the first call; an item's index is what SirenCommandBytes receives.
    static const std::array<QString, 16> items { QStringLiteral("OFF"), QStringLiteral("ARM"),
        QStringLiteral("SA"), QStringLiteral("SB"), QStringLiteral("SC"), QStringLiteral("SD"),
        QStringLiteral("FIRE"), QStringLiteral("DIS"), QStringLiteral("ARM+O"), QStringLiteral("SA+O"),
        QStringLiteral("SB+O"), QStringLiteral("SC+O"), QStringLiteral("SD+O"), QStringLiteral("FIRE+O"),
        QStringLiteral("DIS+O"), QStringLiteral("NOP") };
    return items;
}

ShortBytes SirenCommandBytes(const std::array<int, 4>& items)
{
    // Bit i of the low nibble marks siren i+1 as addressed.
    uint8_t selector = 0xA0;
    std::array<uint8_t, 4> code {};
    for (int i = 0; i < SirenCount; ++i) {
        // Out-of-range indexes are clamped: -1 acts as "OFF" and 20 as "NOP".
        const int item = std::clamp(items[size_t(i)], 0, NopItem);
        // "NOP" leaves the siren's bit clear and its code wraps from 16 to 0; the other shifted
        // items go up by one, "ARM+O" from 8 to 9 and "DIS+O" from 14 to 15.
        if (item != NopItem)
            selector |= uint8_t(1 << i);
        // Code 8 is not offered: the "+O" items and "NOP" are shifted by one.
        code[size_t(i)] = uint8_t(item < 8 ? item : (item + 1) & 0x0F);
    }
    // Nothing is sent when all four groups are on "NOP".
    if (selector == 0xA0)
        return ShortBytes();
    // Example: items {1, 15, 15, 15} give Cmd::SirenControl, 0xA1, 0x00, 0x01.
    return ShortBytes { Cmd::SirenControl, selector, uint8_t(code[3] << 4 | code[2]),
        uint8_t(code[1] << 4 | code[0]) };
}
