#include "words/texts_configreport.h"

#include "config/namesstore.h"
#include "config/textutil.h"
#include "words/texts.h"
#include "words/texts_times.h"
#include "words/texts_words.h"

#include <QHash>

namespace
{
// Headers and group titles as the pages show them.
const QString& NameHeader = Words::Name;
const QString& SerialHeader = Words::Serial;
const QString& ContactHeader = Words::ContactType;
const QString& ModeHeader = Words::ControlMode;
const QString& TimeHeader = Words::Time;
const QString& DetectorTypeHeader = Words::DetectorType;
const QString& OutputHeader = Words::Output;
const QString& SupervisionHeader = Words::Supervision;
const QString& LinkHeader = Words::Link;
const QString& OwnConfigText = Words::OwnConfiguration;
const QString& KeyWord = Words::Key;
const QString& SignallingHeader = Words::Signalling;
const QString& PriorityHeader = Words::Priority;
const QString ControllerTitle = QStringLiteral("Kontroler");
const QString& PasswordTitle = Words::PasswordTitle;
const QString& OutputsTitle = Words::OutputsTitle;
const QString& TimesTitle = Words::TimesTitle;
const QString& LinkLossTitle = Words::LinkLossTitle;
const QString& DetectorsTitle = Words::DetectorsTitle;
const QString& RemotesTitle = Words::RemotesTitle;
const QString& InputsTitle = Words::InputsTitle;
const QString& SirensTitle = Words::SirensTitle;
const QString HiddenPassword = QStringLiteral("****");
const QString ChangedText = QStringLiteral("zmienione");
const QString Arrow = QStringLiteral(" → ");

const char* const OutputsPageName = "TS_OUTS";
const char* const DetectorsPageName = "TS_czujki";
const char* const RemotesPageName = "TS_PLT";
const char* const InputsPageName = "TS_SYG";

QString serialText(uint32_t serial)
{
    return ZeroPad(QString::number(serial), 7);
}

QString flagText(bool on)
{
    return on ? YesText() : NoText();
}

// "Czujka nr 3", as the delete questions name a device.
QString slotTitle(int kind, int number)
{
    return DeviceKindText(kind) + QStringLiteral(" nr ") + QString::number(number);
}

ReportCell cellOf(const char* page, const char* control, int col = -1, int row = -1)
{
    return { QString::fromLatin1(page), QString::fromLatin1(control), col, row };
}

void add(
    ReportItem& item, const QString& label, const QString& value, const ReportCell& cell, bool isName = false)
{
    if (value.trimmed().isEmpty())
        return;
    ReportField f;
    f.label = label;
    f.value = value.trimmed();
    f.cell = cell;
    f.isName = isName;
    item.fields.append(f);
}

// A device slot: its title, the user's name and the serial number, in
// columns 1 and 2 of the page's grid.
ReportItem deviceItem(
    int kind, int row, uint32_t serial, const NamesStore& names, const char* page, const char* grid)
{
    ReportItem item { slotTitle(kind, row), {} };
    add(item, NameHeader, names.NameText(kind, serial), cellOf(page, grid, 1, row), true);
    add(item, SerialHeader, serialText(serial), cellOf(page, grid, 2, row));
    return item;
}

void addSection(ConfigReport& report, const QString& title, QList<ReportItem> items)
{
    QList<ReportItem> kept;
    for (ReportItem& item : items)
        if (!item.fields.isEmpty())
            kept.append(std::move(item));
    if (!kept.isEmpty())
        report.sections.append({ title, kept });
}

QList<ReportItem> controllerItems(const ControllerIdentity& identity)
{
    ReportItem item { ControllerTitle, {} };
    if (identity.serial != 0) {
        add(item, QStringLiteral("SN"), QString::number(identity.serial), {});
        if (!identity.versionText.isEmpty())
            add(item, QStringLiteral("KVR"), QStringLiteral("v") + QString::fromLatin1(identity.versionText),
                {});
    }
    return { item };
}

QList<ReportItem> passwordItems(const MemoryImage& image)
{
    ReportField f;
    f.value = HiddenPassword;
    f.secret = true;
    for (int i = 0; i < Mem::ServicePasswordLength; ++i)
        f.compareValue += HexText(image[size_t(Mem::ServicePassword + i)] & 0x0F).right(1);
    f.cell = cellOf(OutputsPageName, "ME_pass");
    return { ReportItem { PasswordTitle, { f } } };
}

QList<ReportItem> outputItems(const ControllerMemory& memory, const NamesStore& names)
{
    QList<ReportItem> items;
    for (int r = 1; r <= Mem::OutputCount; ++r) {
        ReportItem item { QStringLiteral("OUT") + QString::number(r), {} };
        add(item, NameHeader, names.NameText(KindOutput, uint32_t(r)),
            cellOf(OutputsPageName, "SG_OUTS", 1, r), true);
        add(item, ContactHeader, ContactTypeText(memory.cfg(Mem::ContactTypes + r - 1)),
            cellOf(OutputsPageName, "SG_OUTS", 2, r));
        add(item, ModeHeader, OutputModeText(memory.IsSumOutput(r - 1)),
            cellOf(OutputsPageName, "SG_OUTS", 3, r));
        items.append(item);
    }
    for (int i = 0; i < 3; ++i) {
        ReportItem item { ServiceOutputTag(i), {} };
        add(item, NameHeader, ServiceOutputText(i), {});
        add(item, ContactHeader, ContactTypeText(memory.cfg(Mem::ContactTypes + Mem::ContactTmp + i)),
            cellOf(OutputsPageName, "SG_FT_TMP", 2, i + 1));
        items.append(item);
    }
    return items;
}

QList<ReportItem> timerItems(const MemoryImage& image)
{
    QList<ReportItem> items;
    for (int r = 1; r <= Mem::TimerCount; ++r) {
        const size_t a = size_t(Mem::OutputTimers + 2 * (r - 1));
        ReportItem item { QStringLiteral("T") + QString::number(r), {} };
        add(item, TimeHeader, TimerText(image[a], image[a + 1]), cellOf(OutputsPageName, "SG_TMS", 1, r));
        items.append(item);
    }
    return items;
}

QList<ReportItem> linkLossItems(const MemoryImage& image)
{
    ReportItem item { LinkLossTitle, {} };
    add(item, {}, LinkLossText(image[Mem::LinkLossTime], image[Mem::LinkLossTime + 1]),
        cellOf(OutputsPageName, "ME_TRG"));
    return { item };
}

QList<ReportItem> detectorItems(const ControllerMemory& memory, const NamesStore& names)
{
    QList<ReportItem> items;
    for (int d = 0; d < Mem::DetectorCount; ++d) {
        const uint32_t serial = ReadSerial(memory.ConfigImage, Mem::DetectorSerials + 4 * d);
        if (serial == 0)
            continue;
        const int row = d + 1;
        const int model = memory.cfg(Mem::DetectorModels + d);
        ReportItem item = deviceItem(KindDetector, row, serial, names, DetectorsPageName, "SG_CZ");
        add(item, DetectorTypeHeader, model == 0 ? QString() : DetectorTypeText(model),
            cellOf(DetectorsPageName, "SG_CZ", 3, row));
        add(item, OutputHeader, AssignmentText(memory, memory.cfg(Mem::DetectorActions + d)),
            cellOf(DetectorsPageName, "SG_CZ", 4, row));
        add(item, SupervisionHeader, flagText(memory.cfg(Mem::DetectorSupervision + d) != 0),
            cellOf(DetectorsPageName, "SG_CZ", 5, row));
        items.append(item);
    }
    return items;
}

QList<ReportItem> remoteItems(const ControllerMemory& memory, const NamesStore& names)
{
    QList<ReportItem> items;
    for (int r = 0; r < Mem::RemoteCount; ++r) {
        const uint32_t serial = ReadSerial(memory.ConfigImage, Mem::RemoteSerials + 4 * r);
        if (serial == 0)
            continue;
        const int row = r + 1;
        const int link = memory.cfg(Mem::RemoteLinkTable + r);
        ReportItem item = deviceItem(KindRemote, row, serial, names, RemotesPageName, "SG_plt");
        const QString linkText = link == 0 ? OwnConfigText
            : link <= Mem::RemoteCount     ? QString::number(link)
                                           : QString();
        add(item, LinkHeader, linkText, cellOf(RemotesPageName, "SG_plt", 3, row));
        // A borrowed configuration is described once, at the remote it belongs to.
        if (link == 0) {
            for (int key = 0; key < Mem::KeysPerRemote; ++key) {
                AssignmentList list;
                KeyAssignmentsText(memory, memory.ConfigImage, r, key, &list);
                QStringList texts;
                for (const AssignmentItem& a : list)
                    texts.append(a.text);
                add(item, KeyWord + u' ' + KeyNameText(key), texts.join(QStringLiteral("; ")),
                    cellOf(RemotesPageName, "SG_plt", 4 + key, row));
            }
        }
        items.append(item);
    }
    return items;
}

QList<ReportItem> inputItems(const MemoryImage& image, const NamesStore& names)
{
    QList<ReportItem> items;
    for (int i = 1; i <= Mem::InputCount; ++i) {
        ReportItem item { QStringLiteral("IN") + QString::number(i), {} };
        add(item, NameHeader, names.NameText(KindInput, uint32_t(i)), cellOf(InputsPageName, "SG_INs", 1, i),
            true);
        add(item, ContactHeader, ContactTypeText(image[size_t(Mem::ContactTypes + Mem::ContactIn1 + i - 1)]),
            cellOf(InputsPageName, "SG_INs", 2, i));
        add(item, SignallingHeader, InputSignallingText(image[size_t(Mem::InputSignals + i - 1)]),
            cellOf(InputsPageName, "SG_INs", 3, i));
        add(item, PriorityHeader, flagText(image[size_t(Mem::InputPriorities + i - 1)] != 0),
            cellOf(InputsPageName, "SG_INs", 4, i));
        items.append(item);
    }
    return items;
}

QList<ReportItem> sirenItems(const MemoryImage& image, const NamesStore& names)
{
    QList<ReportItem> items;
    for (int s = 0; s < Mem::SirenCount; ++s) {
        const uint32_t serial = ReadSerial(image, Mem::SirenSerials + 4 * s);
        if (serial == 0)
            continue;
        const int row = s + 1;
        const uint8_t triggers = image[size_t(Mem::SirenInputs + s)];
        const size_t time = size_t(Mem::SirenTimes + 2 * s);
        ReportItem item = deviceItem(KindSiren, row, serial, names, InputsPageName, "SG_syg");
        add(item, QStringLiteral("IN1"), flagText(triggers & 1), cellOf(InputsPageName, "SG_syg", 3, row));
        add(item, QStringLiteral("IN2"), flagText(triggers & 2), cellOf(InputsPageName, "SG_syg", 4, row));
        add(item, TimeHeader, SirenTimeText(image[time], image[time + 1] % 60),
            cellOf(InputsPageName, "SG_syg", 5, row));
        add(item, SupervisionHeader, flagText(image[size_t(Mem::SirenSupervision + s)] != 0),
            cellOf(InputsPageName, "SG_syg", 6, row));
        items.append(item);
    }
    return items;
}

QString fieldText(const ReportField& f)
{
    return f.label.isEmpty() ? f.value : f.label + u' ' + f.value;
}

QString key(const QString& section, const QString& item, const QString& label)
{
    return section + QChar(0) + item + QChar(0) + label;
}
} // namespace

QString ReportTitleText()
{
    return QStringLiteral("Raport konfiguracji");
}
QString AbsentText()
{
    return QStringLiteral("(brak)");
}
QString YesText()
{
    return QStringLiteral("tak");
}
QString NoText()
{
    return QStringLiteral("nie");
}

ConfigReport DescribeConfiguration(
    const ControllerIdentity& identity, const MemoryImage& image, const NamesStore& names)
{
    // The assignment texts read the output modes from the image described.
    ControllerMemory memory(identity);
    memory.ConfigImage = image;
    ConfigReport report;
    addSection(report, ControllerTitle, controllerItems(identity));
    addSection(report, PasswordTitle, passwordItems(image));
    addSection(report, OutputsTitle, outputItems(memory, names));
    addSection(report, TimesTitle, timerItems(image));
    addSection(report, LinkLossTitle, linkLossItems(image));
    addSection(report, DetectorsTitle, detectorItems(memory, names));
    addSection(report, RemotesTitle, remoteItems(memory, names));
    addSection(report, InputsTitle, inputItems(image, names));
    addSection(report, SirensTitle, sirenItems(image, names));
    return report;
}

QStringList ConfigReport::lines() const
{
    QStringList out;
    for (const ReportSection& s : sections)
        for (const ReportItem& item : s.items)
            for (const ReportField& f : item.fields)
                out.append(item.title + QStringLiteral(": ") + fieldText(f));
    return out;
}

QString ReportChange::text() const
{
    QString head = item + QStringLiteral(": ");
    if (!label.isEmpty())
        head += label + u' ';
    if (secret)
        return head + ChangedText;
    return head + before + Arrow + after;
}

QList<ReportChange> DiffReports(const ConfigReport& before, const ConfigReport& after, bool withNames)
{
    QHash<QString, const ReportField*> old;
    for (const ReportSection& s : before.sections)
        for (const ReportItem& item : s.items)
            for (const ReportField& f : item.fields)
                old.insert(key(s.title, item.title, f.label), &f);

    const auto compared = [](const ReportField& f) { return f.secret ? f.compareValue : f.value; };
    QList<ReportChange> changes;
    QHash<QString, bool> seen;
    const auto change
        = [&](const QString& section, const QString& item, const ReportField* b, const ReportField* a) {
              const ReportField& any = a ? *a : *b;
              if (any.isName && !withNames)
                  return;
              if (a && b && compared(*a) == compared(*b))
                  return;
              ReportChange c { section, item, any.label, b ? b->value : AbsentText(),
                  a ? a->value : AbsentText(), any.secret, any.cell };
              changes.append(c);
          };
    // Fields that only the old description has, placed after their item's
    // other fields, or in their section's order when the item is gone.
    const auto removed = [&](const ReportSection& s, const ReportItem& item) {
        for (const ReportField& f : item.fields)
            if (!seen.contains(key(s.title, item.title, f.label)))
                change(s.title, item.title, &f, nullptr);
    };
    for (const ReportSection& s : after.sections) {
        const ReportSection* oldSection = nullptr;
        for (const ReportSection& o : before.sections)
            if (o.title == s.title)
                oldSection = &o;
        QHash<QString, bool> itemsAfter;
        for (const ReportItem& item : s.items)
            itemsAfter.insert(item.title, true);
        for (const ReportItem& item : s.items) {
            for (const ReportField& f : item.fields) {
                const QString k = key(s.title, item.title, f.label);
                seen.insert(k, true);
                change(s.title, item.title, old.value(k), &f);
            }
            if (oldSection)
                for (const ReportItem& o : oldSection->items)
                    if (o.title == item.title)
                        removed(*oldSection, o);
        }
        if (oldSection)
            for (const ReportItem& o : oldSection->items)
                if (!itemsAfter.contains(o.title))
                    removed(*oldSection, o);
    }
    for (const ReportSection& o : before.sections) {
        bool inAfter = false;
        for (const ReportSection& s : after.sections)
            inAfter = inAfter || s.title == o.title;
        if (!inAfter)
            for (const ReportItem& item : o.items)
                removed(o, item);
    }
    return changes;
}

QStringList ReportHeaderLines(const QString& dateText, uint32_t serial, const QString& dataFile)
{
    return { QStringLiteral("Data: ") + dateText,
        QStringLiteral("Kontroler SN: ") + (serial != 0 ? QString::number(serial) : QStringLiteral("---")),
        QStringLiteral("Plik danych: ") + (dataFile.isEmpty() ? AbsentText() : dataFile) };
}

QString ReportHtml(const ConfigReport& report, const QString& title, const QStringList& headerLines)
{
    // One table for all sections, so the columns line up from page to page.
    QString h;
    h += QStringLiteral("<html><head><meta charset=\"utf-8\"><style>"
                        "body{font-size:9pt;} h1{font-size:15pt;margin:0 0 4pt 0;}"
                        "table{border-collapse:collapse;} td,th{padding:1pt 6pt 1pt 3pt;vertical-align:top;}"
                        "th{text-align:left;background:#e8e8e8;white-space:nowrap;}"
                        "td.s{font-size:11pt;font-weight:bold;background:#c8d8e0;padding:4pt 3pt 2pt 3pt;}"
                        "</style></head><body>");
    h += QStringLiteral("<h1>") + title.toHtmlEscaped() + QStringLiteral("</h1><p>");
    h += headerLines.join(QLatin1Char('\n')).toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
    h += QStringLiteral("</p><table border=\"1\" cellspacing=\"0\" width=\"100%\">");
    for (const ReportSection& s : report.sections) {
        h += QStringLiteral("<tr><td class=\"s\" colspan=\"3\">") + s.title.toHtmlEscaped()
            + QStringLiteral("</td></tr>");
        for (const ReportItem& item : s.items) {
            bool first = true;
            for (const ReportField& f : item.fields) {
                h += QStringLiteral("<tr>");
                if (first)
                    h += QStringLiteral("<th width=\"26%\" rowspan=\"%1\">").arg(item.fields.size())
                        + item.title.toHtmlEscaped() + QStringLiteral("</th>");
                first = false;
                h += QStringLiteral("<td width=\"24%\">") + f.label.toHtmlEscaped()
                    + QStringLiteral("</td><td width=\"50%\">") + f.value.toHtmlEscaped()
                    + QStringLiteral("</td></tr>");
            }
        }
    }
    h += QStringLiteral("</table></body></html>");
    return h;
}
