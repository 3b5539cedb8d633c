/*
 * Builds Polish status texts from bytes the controller reports: a radio event read according to
 * the detector model, a siren state byte, a siren's alarm time from the configuration image, a
 * device line with its user name, the uptime, the supply voltage and the tamper state.
 */
#include "words/statustexts.h"

#include "config/controllermemory.h"
#include "config/namesstore.h"
#include "config/textutil.h"
#include "words/texts.h"

#include <QLocale>
#include <QTime>

namespace
{
const QString Tamper = QString::fromUtf8("Naruszony sabotaż");
const QString Violation = QStringLiteral("Naruszenie");
const QString Fault = QStringLiteral("Awaria czujki");

QString TamperViolation(int code) // 1 T, 2 V, 3 T+V
{
    switch (code) {
    case 1: return Tamper;
    case 2: return Violation;
    case 3: return Tamper + QLatin1Char('+') + Violation;
    default: return QString();
    }
}
} // namespace

QString DeviceEventText(int model, uint8_t event)
{
    QString t;
    switch (model) {
    case 1: {
        if (event & 0x01)
            t = Tamper;
        // Bit 1 chooses which bit means violation: bit 2 when bit 1 is set, bit 3 otherwise. So
        // 0x03 gives only the tamper text and 0x06 gives only the violation text.
        const bool violated = (event & 0x02) ? (event & 0x04) : (event & 0x08);
        if (violated)
            t = t.isEmpty() ? Violation : t + QLatin1Char('+') + Violation;
        break;
    }
    case 2:
    case 3:
        t = TamperViolation(event & 0x03);
        // Bit 2 means a fault, and its text replaces any tamper or violation text.
        if (event & 0x04)
            t = Fault;
        break;
    case 4:
        if (event & 0x01)
            t = Tamper;
        break;
    case 5:
        // Only bits 0 and 3 count here. When neither is set, the text stays empty and ends as
        // "OK.".
        switch (event & 0x09) {
        case 1: t = TamperViolation(1); break;
        case 8: t = TamperViolation(2); break;
        case 9: t = TamperViolation(3); break;
        }
        break;
    case 6:
        // Here bit 2 or bit 3 alone means violation. A combination not listed leaves the text
        // empty.
        switch (event & 0x0D) {
        case 1: t = TamperViolation(1); break;
        case 4:
        case 8: t = TamperViolation(2); break;
        case 5:
        case 9: t = TamperViolation(3); break;
        }
        break;
    case 7: t = TamperViolation(event & 0x03); break;
    default: break;
    }
    return t.isEmpty() ? QStringLiteral("OK.") : t;
}

QString SirenStateText(uint8_t b)
{
    QString t = QStringLiteral("OK");
    // The suffixes for low bits 2 and 3 stay only if no check below replaces the text, and low
    // bits 0 replace everything. 0x03 gives "OK (Czuwa)"; 0x83 gives "Błąd komunikacji".
    if ((b & 0x03) == 2)
        t += QStringLiteral(" (serwis)");
    if ((b & 0x03) == 3)
        t += QStringLiteral(" (Czuwa)");
    if ((b & 0x03) == 0)
        t = QStringLiteral("Brak sygnalizatora");
    else if (b & 0x80)
        t = QString::fromUtf8("Błąd komunikacji");
    else if (b & 0x40)
        t = QStringLiteral("W trakcie konfiguracji");
    else if (b & 0x20)
        t = QStringLiteral("Sygnalizuje alarm");
    else if ((b & 0x0F) == 1)
        t = QString::fromUtf8("Oczekuje na konfigurację");
    return t;
}

int SirenAlarmTime(const ControllerMemory& memory, int siren)
{
    // An index out of range gives 0. Byte a is weighted by 60: bytes 3 and 30 give 210, while
    // bytes 5 and 0 give 300, which is capped to 255.
    if (siren < 0 || siren > 251)
        return 0;
    const int a = Mem::SirenTimes + 2 * siren;
    return std::min(memory.cfg(a) * 60 + memory.cfg(a + 1), 255);
}

QString DescribeDevice(
    bool withEvent, const uint8_t record[5], const ControllerMemory& memory, const NamesStore& names)
{
    const int kind = record[2];
    const int slot = record[3];
    const uint8_t event = record[4];
    // A radio event may name a slot the kind does not have; it then has no name.
    QString name;
    if (kind <= 3 && slot < ControllerMemory::SlotCount(kind))
        name = names.SlotName(kind, slot, memory.ConfigImage);
    if (!name.isEmpty())
        name = QLatin1Char('"') + name + QLatin1Char('"');
    // The slot is shown from 1. Without a name, %3 is empty and the text ends in ", " before any
    // second line.
    QString text = QStringLiteral("%1 nr %2, %3 ").arg(DeviceKindText(kind)).arg(slot + 1).arg(name);
    if (kind == 0) {
        text += QStringLiteral("\nklawisz: ") + KeyNameText(event);
    } else if (kind == 1) {
        const int model = memory.cfg(Mem::DetectorModels + slot);
        text += QStringLiteral("\nTyp: ") + DetectorModelText(model);
        if (withEvent)
            text += QStringLiteral(", ") + DeviceEventText(model, event);
    } else if (kind == 3) {
        text += QStringLiteral("\nTyp: ") + SirenModelText();
        // A siren's event is read as model 4, where only bit 0 (tamper) counts.
        if (withEvent)
            text += QStringLiteral(", ") + DeviceEventText(4, event);
    }
    return text;
}

QString UptimeText(uint32_t s)
{
    // Whole days are split off and the hours wrap at 24. For example, 90061 s gives 1 day and
    // 01:01:01.
    const QTime t(int(s / 3600 % 24), int(s / 60 % 60), int(s % 60));
    return QStringLiteral("Czas: %1 dni, %2").arg(s / 86400).arg(LongTimeText(t));
}

QString SupplyText(uint16_t raw)
{
    // For example, raw 186 gives 186 * 13 * 5.7 / 1000 = 13.78, which is shown with one decimal as
    // 13.8.
    const double volts = raw * 13 * 5.7 / 1000;
    // The user's decimal separator, but no thousands separator.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return QStringLiteral("Zasilanie: ") + locale.toString(volts, 'f', 1) + QLatin1Char('V');
}

QString ControllerTamperText(uint8_t tamper)
{
    return tamper == 0 ? QStringLiteral("TMP: OK") : QStringLiteral("TMP: otwarty");
}
