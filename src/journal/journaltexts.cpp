/*
 * Builds the Polish words the journal shows: notices about the journal file, a message for a
 * stored setting out of range, the names of the event categories and the text of each kind of
 * event. Outputs, inputs and device slots come in counted from zero and are shown counted from
 * one. Supply and device-kind words come from the shared status texts, and the link-lost words
 * from Connection, so the journal and the status panel use the same phrases. CategoryOf files each
 * journal code under one of the categories that JournalCategoryText names.
 */
#include "journal/journaltexts.h"

#include "config/textutil.h"
#include "words/texts.h"
#include "protocol/connection.h"
#include "words/statustexts.h"

namespace
{
// The two states an output reports, switched on and switched off, kept once so every output event
// uses the same words.
const QString On = QString::fromUtf8("załączone");
const QString Off = QString::fromUtf8("wyłączone");
// The two states an input reports, violated and at rest, used by InputEventText.
const QString Violated = QStringLiteral("naruszone");
const QString Rest = QStringLiteral("spoczynek");
} // namespace

// Only CannotOpen, SetAside and WriteFailed put detail into the text (a reason, or the name the
// damaged file was moved to); the other notices ignore it.
QString JournalNoticeText(JournalNotice notice, const QString& detail)
{
    switch (notice) {
    case JournalNotice::CannotOpen:
        return QString::fromUtf8("Nie można otworzyć dziennika (%1). Program działa dalej bez dziennika.")
            .arg(detail);
    case JournalNotice::SetAside:
        return QString::fromUtf8("Plik dziennika był uszkodzony: odłożono go jako %1 i rozpoczęto nowy.")
            .arg(detail);
    case JournalNotice::DiskFull: return QString::fromUtf8("Brak miejsca na dysku: dziennik wyłączony.");
    case JournalNotice::Busy:
        return QString::fromUtf8("Plik dziennika jest zajęty przez inny program; zdarzenia czekają na zapis.");
    case JournalNotice::Dropped:
        return QString::fromUtf8("Dziennik nie nadąża z zapisem: pominięto najstarsze oczekujące zdarzenia.");
    case JournalNotice::WriteFailed:
        return QString::fromUtf8("Błąd zapisu dziennika (%1): dziennik wyłączony.").arg(detail);
    }
    // Reached only for a value outside the enumerators, which gets an empty string.
    return QString();
}

// The two-argument arg fills %1 and %2 in one pass, so a percent sign inside the stored value is
// not taken for a later placeholder. The value is cut to its first 40 characters so a long stored
// text cannot swamp the message. Example: name "okres", value "abc", 1 and 60 give a text ending
// in "(dozwolone od 1 do 60). Przyjęto wartość domyślną."
QString JournalSettingProblemText(const QString& name, const QString& value, int min, int max)
{
    return QString::fromUtf8("Błędna wartość ustawienia \"%1\": \"%2\" (dozwolone od %3 do %4). "
                             "Przyjęto wartość domyślną.")
        .arg(name, value.left(40))
        .arg(min)
        .arg(max);
}

QString JournalCategoryText(JournalCategory category)
{
    switch (category) {
    case JournalCategory::Alarm: return QString::fromUtf8("Alarmy i wyjścia");
    case JournalCategory::Trouble: return QStringLiteral("Usterki");
    case JournalCategory::Tamper: return QString::fromUtf8("Sabotaż");
    case JournalCategory::Radio: return QString::fromUtf8("Łączność radiowa");
    case JournalCategory::Programming: return QStringLiteral("Programowanie");
    case JournalCategory::Link: return QString::fromUtf8("Połączenie");
    }
    // Values outside the enumerators give an empty string.
    return QString();
}

// Output 0 switched on gives "OUT1: załączone".
QString OutputEventText(int output, bool on)
{
    return QStringLiteral("OUT%1: %2").arg(output + 1).arg(on ? On : Off);
}

// Input 1 reported as violated gives "IN2: naruszone"; a false on reads as rest.
QString InputEventText(int input, bool on)
{
    return QStringLiteral("IN%1: %2").arg(input + 1).arg(on ? Violated : Rest);
}

// Appends "too low" or "normal" to SupplyText's rendering of the raw value; which one is decided
// by the caller through low, against LowSupplyRaw and SupplyHysteresis.
QString SupplyEventText(uint16_t raw, bool low)
{
    return SupplyText(raw) + (low ? QStringLiteral(" (za niskie)") : QStringLiteral(" (w normie)"));
}

// The kind's word comes from DeviceKindText and the slot is shown counted from one; the name is
// added in quotes after a comma only when it is not empty.
QString DeviceLabelText(int kind, int slot, const QString& name)
{
    QString t = QStringLiteral("%1 nr %2").arg(DeviceKindText(kind)).arg(slot + 1);
    if (!name.isEmpty())
        t += QStringLiteral(", \"") + name + QLatin1Char('"');
    return t;
}

// Any code other than these eight device flags gives an empty string.
QString DeviceFlagText(JournalCode code)
{
    switch (code) {
    case JournalCode::DeviceTamperSet: return QString::fromUtf8("sabotaż naruszony");
    case JournalCode::DeviceTamperCleared: return QString::fromUtf8("sabotaż OK");
    case JournalCode::BatterySet: return QString::fromUtf8("FTB: słaba bateria");
    case JournalCode::BatteryCleared: return QStringLiteral("FTB: bateria OK");
    case JournalCode::LinkTroubleSet: return QString::fromUtf8("FTR: brak łączności");
    case JournalCode::LinkTroubleCleared: return QString::fromUtf8("FTR: łączność OK");
    case JournalCode::TamperMemorySet: return QString::fromUtf8("pamięć sabotażu");
    case JournalCode::TamperMemoryCleared: return QString::fromUtf8("pamięć sabotażu skasowana");
    default: return QString();
    }
}

// Codes outside this list start from an empty text, so with a detail the result then begins with
// ": ". LinkLost takes Connection's own wording, so the journal and the connection say the same.
QString LinkEventText(JournalCode code, const QString& detail)
{
    QString t;
    switch (code) {
    case JournalCode::PortOpened: t = QStringLiteral("Port otwarty"); break;
    case JournalCode::PortClosed: t = QStringLiteral("Port zamknięty"); break;
    case JournalCode::PortHungUp: t = QString::fromUtf8("Port utracony"); break;
    case JournalCode::PortOpenFailed: t = QString::fromUtf8("Nie można otworzyć portu"); break;
    case JournalCode::Connected: t = QString::fromUtf8("Połączono"); break;
    case JournalCode::LinkLost: t = Connection::NoLinkText(); break;
    case JournalCode::Login: t = QString::fromUtf8("Logowanie: hasło przyjęte"); break;
    case JournalCode::LoginRefused: t = QString::fromUtf8("Logowanie: błędne hasło serwisowe"); break;
    case JournalCode::ReadStarted: t = QStringLiteral("Odczyt: start"); break;
    case JournalCode::ReadFinished: t = QStringLiteral("Odczyt: zakończony"); break;
    case JournalCode::ReadFailed: t = QString::fromUtf8("Odczyt: przerwany"); break;
    case JournalCode::WriteStarted: t = QStringLiteral("Zapis: start"); break;
    case JournalCode::WriteFinished: t = QString::fromUtf8("Zapis: zakończony"); break;
    case JournalCode::WriteFailed: t = QString::fromUtf8("Zapis: przerwany"); break;
    case JournalCode::DeviceEnrolled: t = QStringLiteral("Dodano urządzenie"); break;
    case JournalCode::DeviceDeleted: t = QStringLiteral("Usunięto urządzenie"); break;
    default: break;
    }
    // An empty detail adds nothing, not even the colon.
    if (!detail.isEmpty())
        t += QStringLiteral(": ") + detail;
    return t;
}

// Supply readings and the battery flags count as troubles, the radio link flag as Radio, service
// login, read, write and enrolment as Programming, and port and connection events as Link.
JournalCategory CategoryOf(JournalCode code)
{
    switch (code) {
    case JournalCode::OutputOn:
    case JournalCode::OutputOff:
    case JournalCode::InputOn:
    case JournalCode::InputOff:
    case JournalCode::SirenState:
    case JournalCode::RadioEvent: return JournalCategory::Alarm;
    case JournalCode::SupplyLow:
    case JournalCode::SupplyNormal:
    case JournalCode::BatterySet:
    case JournalCode::BatteryCleared: return JournalCategory::Trouble;
    case JournalCode::ControllerTamperOpen:
    case JournalCode::ControllerTamperClosed:
    case JournalCode::DeviceTamperSet:
    case JournalCode::DeviceTamperCleared:
    case JournalCode::TamperMemorySet:
    case JournalCode::TamperMemoryCleared: return JournalCategory::Tamper;
    case JournalCode::LinkTroubleSet:
    case JournalCode::LinkTroubleCleared: return JournalCategory::Radio;
    case JournalCode::Login:
    case JournalCode::LoginRefused:
    case JournalCode::ReadStarted:
    case JournalCode::ReadFinished:
    case JournalCode::ReadFailed:
    case JournalCode::WriteStarted:
    case JournalCode::WriteFinished:
    case JournalCode::WriteFailed:
    case JournalCode::DeviceEnrolled:
    case JournalCode::DeviceDeleted: return JournalCategory::Programming;
    case JournalCode::PortOpened:
    case JournalCode::PortClosed:
    case JournalCode::PortHungUp:
    case JournalCode::PortOpenFailed:
    case JournalCode::Connected:
    case JournalCode::LinkLost: return JournalCategory::Link;
    }
    // Values outside the enumerators fall back to Link.
    return JournalCategory::Link;
}
