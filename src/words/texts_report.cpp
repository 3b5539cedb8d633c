/*
 * Builds the texts the new-device wizard shows. ReportTexts reads a heard-device report into a
 * description, a model text and a proposed name, using the stored name first. SlotSettingsText
 * reads from controller memory the settings a slot keeps, and the last two functions give the
 * message for a kind with no free slot.
 */
#include "words/texts_report.h"

#include "words/texts.h"

ReportTextsResult ReportTexts(const ShortBytes& report, const NamesStore& names)
{
    ReportTextsResult r;
    // A report shorter than Report::HeardLength (7 bytes) returns kind -1 and empty texts, so
    // bytes 2 to 6 are always present below.
    if (report.size() < Report::HeardLength)
        return r;
    r.kind = report[2];
    // The serial is 24 bits, big-endian, in bytes 3 to 5: bytes 01 02 03 give 66051.
    r.serial = uint32_t(report[3]) << 16 | uint32_t(report[4]) << 8 | report[5];
    const uint8_t model = report[6];
    QString defaultName;
    switch (r.kind) {
    case KindRemote:
        // For a remote, the model byte names the pressed key, so r.model stays 0.
        r.description = DeviceKindText(KindRemote) + QStringLiteral(", klawisz: ") + KeyNameText(model);
        r.modelText = QStringLiteral("pilot");
        defaultName = DeviceKindText(KindRemote);
        break;
    case KindDetector:
        r.model = model;
        r.modelText = DetectorModelText(model);
        r.description = DeviceKindText(KindDetector) + QStringLiteral(", Typ: ") + r.modelText;
        defaultName = r.modelText;
        break;
    case KindSiren:
        r.model = model;
        r.modelText = SirenModelText();
        r.description = DeviceKindText(KindSiren) + QLatin1Char(' ') + r.modelText;
        defaultName = r.modelText;
        break;
    // Any other kind keeps its kind byte but returns with empty texts and no proposed name.
    default: return r;
    }
    r.proposedName = names.NameText(r.kind, r.serial);
    if (r.proposedName.isEmpty())
        r.proposedName = defaultName + QStringLiteral(": ") + QString::number(r.serial);
    return r;
}

QString SlotSettingsText(const ControllerMemory& memory, int kind, int slot)
{
    const QString none = QStringLiteral("brak");
    const auto orNone = [&](const QString& text) { return text.isEmpty() ? none : text; };
    // An out-of-range slot, or a kind with no slots, gives an empty text.
    if (slot < 0 || slot >= ControllerMemory::SlotCount(kind))
        return QString();
    switch (kind) {
    case KindDetector:
        return QStringLiteral("Wyjście: ")
            + orNone(AssignmentText(memory, memory.cfg(Mem::DetectorActions + slot)));
    case KindRemote: {
        const int link = memory.cfg(Mem::RemoteLinkTable + slot);
        // A link from 1 to RemoteCount is reported as a 1-based remote number, and the remote's
        // own key assignments are not listed.
        if (link >= 1 && link <= Mem::RemoteCount)
            return QStringLiteral("Konf.: jak pilot nr %1").arg(link);
        QStringList keys;
        for (int key = 0; key < Mem::KeysPerRemote; ++key) {
            const QString text = KeyAssignmentsText(memory, slot, key);
            if (!text.isEmpty())
                keys << QStringLiteral("klawisz ") + KeyNameText(key) + QStringLiteral(": ") + text;
        }
        return QStringLiteral("Klawisze: ") + orNone(keys.join(QStringLiteral("; ")));
    }
    case KindSiren: {
        const uint8_t triggers = memory.cfg(Mem::SirenInputs + slot);
        QStringList inputs;
        // Only bits 0 and 1 count: a value of 3 gives "IN1, IN2".
        if (triggers & 1)
            inputs << QStringLiteral("IN1");
        if (triggers & 2)
            inputs << QStringLiteral("IN2");
        return QStringLiteral("Wejścia: ") + orNone(inputs.join(QStringLiteral(", ")));
    }
    default: return QString();
    }
}

QString NoFreeSlotTitle()
{
    return QStringLiteral("Brak wolnego miejsca!");
}

QString NoFreeSlotText(int kind)
{
    // Every kind except remotes and detectors points to the inputs/sirens page.
    const QString page = kind == KindRemote ? QStringLiteral("Piloty")
        : kind == KindDetector              ? QStringLiteral("Czujki")
                                            : QStringLiteral("Wejścia/sygnalizatory");
    return QStringLiteral("Wszystkie miejsca dla urządzenia „%1” są zajęte; nic nie zostanie dodane.\n"
                          "Usuń niepotrzebne urządzenie na stronie „%2” i dodaj to urządzenie ponownie.")
        .arg(DeviceKindText(kind), page);
}
