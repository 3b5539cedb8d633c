#include "words/texts_report.h"

#include "words/texts.h"

ReportTextsResult ReportTexts(const ShortBytes& report, const NamesStore& names)
{
    ReportTextsResult r;
    if (report.size() < Report::HeardLength)
        return r;
    r.kind = report[2];
    r.serial = uint32_t(report[3]) << 16 | uint32_t(report[4]) << 8 | report[5];
    const uint8_t model = report[6];
    QString defaultName;
    switch (r.kind) {
    case KindRemote:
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
    default: return r;
    }
    r.proposedName = names.NameText(r.kind, r.serial);
    if (r.proposedName.isEmpty())
        r.proposedName = defaultName + QStringLiteral(": ") + QString::number(r.serial);
    return r;
}
