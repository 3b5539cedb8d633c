/*
 * Builds a readable description of a controller configuration from its memory image and the user's
 * names, and compares two such descriptions. A description is made of sections of items, and each
 * item is a list of labelled fields. Each field also carries the page, control and grid cell that
 * show it and the memory addresses it comes from. DiffReports matches fields by section, item and
 * label. DiffConfigurations keeps only the changes whose bytes a write over [from, to) would
 * alter, and byteChanges then adds a line for each remaining differing byte in that range.
 * ReportHtml and ConfigReport::lines render a description as a table or as text.
 */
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

// These are the object names of pages. cellOf stores one of them in a field's ReportCell, together
// with a control's object name and a column and row.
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
    // col and row stay -1 for a field shown in a single control rather than a grid cell, such as
    // the password and the link-loss time.
    return { QString::fromLatin1(page), QString::fromLatin1(control), col, row };
}

// A field of the controller's memory, read from the bytes at addresses.
void add(ReportItem& item, const QString& label, const QString& value, const ReportCell& cell,
    const QList<int>& addresses, bool isName = false)
{
    // A value that is blank after trimming adds no field at all. addSection then drops an item
    // left with no fields, and DiffReports shows a field that appears or vanishes with "(brak)" on
    // the missing side.
    if (value.trimmed().isEmpty())
        return;
    ReportField f;
    f.label = label;
    f.value = value.trimmed();
    f.cell = cell;
    f.addresses = addresses;
    f.isName = isName;
    item.fields.append(f);
}

// The user's name of a device, output or input: on the PC only.
void addName(ReportItem& item, const QString& value, const ReportCell& cell)
{
    // A name has no addresses, so DiffConfigurations keeps a change to it whatever the range.
    // isName lets DiffReports leave names out when withNames is false.
    add(item, NameHeader, value, cell, {}, true);
}

// Returns consecutive addresses: span(100, 4) gives 100, 101, 102 and 103.
QList<int> span(int address, int length)
{
    QList<int> out;
    for (int i = 0; i < length; ++i)
        out.append(address + i);
    return out;
}

// A device slot: its title, the user's name and the serial number, in
// columns 1 and 2 of the page's grid.
ReportItem deviceItem(
    int kind, int row, uint32_t serial, const NamesStore& names, const char* page, const char* grid)
{
    // row is 1-based as in the grid, so the serial is read from slot row - 1. For example, row 3
    // takes the four bytes of slot 2.
    ReportItem item { slotTitle(kind, row), {} };
    addName(item, names.NameText(kind, serial), cellOf(page, grid, 1, row));
    add(item, SerialHeader, serialText(serial), cellOf(page, grid, 2, row),
        span(ControllerMemory::SlotAddress(kind, row - 1), 4));
    return item;
}

// Items with no fields are dropped, and a section left with none is not added at all.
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
    // A zero serial adds no field, so the item stays empty and addSection leaves out the whole
    // controller section. These fields have neither a cell nor addresses.
    if (identity.serial != 0) {
        add(item, QStringLiteral("SN"), QString::number(identity.serial), {}, {});
        if (!identity.versionText.isEmpty())
            add(item, QStringLiteral("KVR"), QStringLiteral("v") + QString::fromLatin1(identity.versionText),
                {}, {});
    }
    return { item };
}

QList<ReportItem> passwordItems(const MemoryImage& image)
{
    // The value shown is always "****". secret makes DiffReports compare compareValue instead, and
    // makes ReportChange::text say only that the password changed.
    ReportField f;
    f.value = HiddenPassword;
    f.secret = true;
    // Whole bytes: the page shows one digit a byte, but the write sends the
    // byte, high half included.
    for (int i = 0; i < Mem::ServicePasswordLength; ++i)
        f.compareValue += HexText(image[size_t(Mem::ServicePassword + i)]);
    f.cell = cellOf(OutputsPageName, "ME_pass");
    f.addresses = span(Mem::ServicePassword, Mem::ServicePasswordLength);
    return { ReportItem { PasswordTitle, { f } } };
}

QList<ReportItem> outputItems(const ControllerMemory& memory, const NamesStore& names)
{
    QList<ReportItem> items;
    // Outputs and rows are numbered from 1, while memory indices use r - 1. OUT1 reads
    // ContactTypes + 0 and OutputModes + 0.
    for (int r = 1; r <= Mem::OutputCount; ++r) {
        ReportItem item { QStringLiteral("OUT") + QString::number(r), {} };
        addName(item, names.NameText(KindOutput, uint32_t(r)), cellOf(OutputsPageName, "SG_OUTS", 1, r));
        add(item, ContactHeader, ContactTypeText(memory.cfg(Mem::ContactTypes + r - 1)),
            cellOf(OutputsPageName, "SG_OUTS", 2, r), { Mem::ContactTypes + r - 1 });
        add(item, ModeHeader, OutputModeText(memory.IsSumOutput(r - 1)),
            cellOf(OutputsPageName, "SG_OUTS", 3, r), { Mem::OutputModes + r - 1 });
        items.append(item);
    }
    // The three service outputs follow, with fixed names instead of user names. Their contact
    // bytes start at ContactTmp within ContactTypes, and they sit in rows 1..3 of SG_FT_TMP.
    for (int i = 0; i < 3; ++i) {
        ReportItem item { ServiceOutputTag(i), {} };
        add(item, NameHeader, ServiceOutputText(i), {}, {});
        add(item, ContactHeader, ContactTypeText(memory.cfg(Mem::ContactTypes + Mem::ContactTmp + i)),
            cellOf(OutputsPageName, "SG_FT_TMP", 2, i + 1), { Mem::ContactTypes + Mem::ContactTmp + i });
        items.append(item);
    }
    return items;
}

QList<ReportItem> timerItems(const MemoryImage& image)
{
    QList<ReportItem> items;
    for (int r = 1; r <= Mem::TimerCount; ++r) {
        // Each timer is two bytes; both go to TimerText and both are listed as the field's
        // addresses.
        const size_t a = size_t(Mem::OutputTimers + 2 * (r - 1));
        ReportItem item { QStringLiteral("T") + QString::number(r), {} };
        add(item, TimeHeader, TimerText(image[a], image[a + 1]), cellOf(OutputsPageName, "SG_TMS", 1, r),
            span(int(a), 2));
        items.append(item);
    }
    return items;
}

QList<ReportItem> linkLossItems(const MemoryImage& image)
{
    ReportItem item { LinkLossTitle, {} };
    // The label is empty: fieldText then prints the value alone, and the section title says what
    // the value is.
    add(item, {}, LinkLossText(image[Mem::LinkLossTime], image[Mem::LinkLossTime + 1]),
        cellOf(OutputsPageName, "ME_TRG"), span(Mem::LinkLossTime, 2));
    return { item };
}

QList<ReportItem> detectorItems(const ControllerMemory& memory, const NamesStore& names)
{
    QList<ReportItem> items;
    for (int d = 0; d < Mem::DetectorCount; ++d) {
        const uint32_t serial = ReadSerial(memory.ConfigImage, Mem::DetectorSerials + 4 * d);
        // A slot with serial 0 gets no item, so only detectors with a serial are described.
        if (serial == 0)
            continue;
        const int row = d + 1;
        const int model = memory.cfg(Mem::DetectorModels + d);
        ReportItem item = deviceItem(KindDetector, row, serial, names, DetectorsPageName, "SG_CZ");
        // Model 0 gives an empty value, so no type field is added in place of DetectorTypeText's
        // text for 0.
        add(item, DetectorTypeHeader, model == 0 ? QString() : DetectorTypeText(model),
            cellOf(DetectorsPageName, "SG_CZ", 3, row), { Mem::DetectorModels + d });
        // AssignmentText is empty for action 0 or above MaxAction, and that too leaves the field
        // out.
        add(item, OutputHeader, AssignmentText(memory, memory.cfg(Mem::DetectorActions + d)),
            cellOf(DetectorsPageName, "SG_CZ", 4, row), { Mem::DetectorActions + d });
        add(item, SupervisionHeader, flagText(memory.cfg(Mem::DetectorSupervision + d) != 0),
            cellOf(DetectorsPageName, "SG_CZ", 5, row), { Mem::DetectorSupervision + d });
        items.append(item);
    }
    return items;
}

// A key's first assignment in KeyTable and its pool entries.
QList<int> keyAddresses(const MemoryImage& image, int remote, int key)
{
    // A pool entry belongs to the key when its reference byte equals key * 32 + remote, as in
    // KeyAssignmentsText. Both bytes of each matching pair are listed, so a change to either one
    // counts for this key.
    QList<int> out { Mem::KeyTable + remote * Mem::KeysPerRemote + key };
    const int reference = key * 32 + remote;
    for (int j = 0; j < Mem::PoolEntries; ++j) {
        const int entry = Mem::AssignmentPool + 2 * j;
        if (image[size_t(entry)] == reference)
            out << entry << entry + 1;
    }
    return out;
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
        // Link 0 is the remote's own configuration, and 1..RemoteCount is the number of the remote
        // whose configuration is used. Any other value gives an empty text and no link field.
        const QString linkText = link == 0 ? OwnConfigText
            : link <= Mem::RemoteCount     ? QString::number(link)
                                           : QString();
        add(item, LinkHeader, linkText, cellOf(RemotesPageName, "SG_plt", 3, row),
            { Mem::RemoteLinkTable + r });
        // A borrowed configuration is described once, at the remote it belongs to.
        if (link == 0) {
            for (int key = 0; key < Mem::KeysPerRemote; ++key) {
                AssignmentList list;
                // The list has every assignment of the key. It starts with the KeyTable byte when
                // that byte does something and continues with the matching pool entries. An empty
                // list joins to an empty text, so the key gets no field.
                KeyAssignmentsText(memory, memory.ConfigImage, r, key, &list);
                QStringList texts;
                for (const AssignmentItem& a : list)
                    texts.append(a.text);
                // Key k goes in grid column 4 + k, labelled with the key word and KeyNameText. Key
                // 4, for example, reads "1+2".
                add(item, KeyWord + u' ' + KeyNameText(key), texts.join(QStringLiteral("; ")),
                    cellOf(RemotesPageName, "SG_plt", 4 + key, row),
                    keyAddresses(memory.ConfigImage, r, key));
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
        addName(item, names.NameText(KindInput, uint32_t(i)), cellOf(InputsPageName, "SG_INs", 1, i));
        // The inputs' contact bytes start at ContactIn1 within ContactTypes, so IN1 uses offset
        // ContactIn1 + 0.
        const int contact = Mem::ContactTypes + Mem::ContactIn1 + i - 1;
        add(item, ContactHeader, ContactTypeText(image[size_t(contact)]),
            cellOf(InputsPageName, "SG_INs", 2, i), { contact });
        add(item, SignallingHeader, InputSignallingText(image[size_t(Mem::InputSignals + i - 1)]),
            cellOf(InputsPageName, "SG_INs", 3, i), { Mem::InputSignals + i - 1 });
        add(item, PriorityHeader, flagText(image[size_t(Mem::InputPriorities + i - 1)] != 0),
            cellOf(InputsPageName, "SG_INs", 4, i), { Mem::InputPriorities + i - 1 });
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
        // IN1 and IN2 are bits 0 and 1 of one byte, so both fields list the same address.
        // DiffReports still reports only the one whose text changed.
        add(item, QStringLiteral("IN1"), flagText(triggers & 1), cellOf(InputsPageName, "SG_syg", 3, row),
            { Mem::SirenInputs + s });
        add(item, QStringLiteral("IN2"), flagText(triggers & 2), cellOf(InputsPageName, "SG_syg", 4, row),
            { Mem::SirenInputs + s });
        // The second byte is taken modulo 60 before SirenTimeText, so stored bytes 2 and 75 are
        // passed as 2 and 15.
        add(item, TimeHeader, SirenTimeText(image[time], image[time + 1] % 60),
            cellOf(InputsPageName, "SG_syg", 5, row), span(int(time), 2));
        add(item, SupervisionHeader, flagText(image[size_t(Mem::SirenSupervision + s)] != 0),
            cellOf(InputsPageName, "SG_syg", 6, row), { Mem::SirenSupervision + s });
        items.append(item);
    }
    return items;
}

// Regions of the write range whose bytes no field of a page describes in
// full, for the lines of bytes that differ but no field shows.
struct Region {
    int start;
    int length;
    const char* title;
};
// regionTitle searches these regions in this order, and the first one that holds the address wins.
// The detector-output region runs up to the siren-supervision region, so any bytes between the two
// are titled as detector outputs.
const Region Regions[] = {
    { Mem::OutputModes, Mem::OutputCount, "Tryby sterowania wyjść" },
    { Mem::InputPriorities, Mem::InputCount, "Priorytety wejść" },
    { Mem::RemoteSerials, 4 * Mem::RemoteCount, "Numery seryjne pilotów" },
    { Mem::DetectorSerials, 4 * Mem::DetectorCount, "Numery seryjne czujek" },
    { Mem::SirenSerials, 4 * Mem::SirenCount, "Numery seryjne sygnalizatorów" },
    { Mem::RemoteLinkTable, Mem::RemoteCount, "Konfiguracje pilotów" },
    { Mem::KeyTable, Mem::RemoteCount* Mem::KeysPerRemote, "Klawisze pilotów" },
    { Mem::AssignmentPool, 2 * Mem::PoolEntries, "Dodatkowe przypisania klawiszy" },
    { Mem::DetectorModels, Mem::DetectorCount, "Typy czujek" },
    { Mem::DetectorSupervision, Mem::DetectorCount, "Kontrola obecności czujek" },
    { Mem::DetectorActions, Mem::SirenSupervision - Mem::DetectorActions, "Wyjścia czujek" },
    { Mem::SirenSupervision, Mem::SirenCount, "Kontrola obecności sygnalizatorów" },
    { Mem::SirenInputs, Mem::SirenCount, "Wejścia sygnalizatorów" },
    { Mem::OutputTimers, 2 * Mem::TimerCount, "Czasy wyjść" },
    { Mem::LinkLossTime, 2, "Maks. czas braku łączności" },
    { Mem::SirenTimes, 2 * Mem::SirenCount, "Czasy sygnalizatorów" },
    { Mem::ContactTypes, Mem::ContactTypeCount, "Typy styków" },
    { Mem::InputSignals, Mem::InputCount, "Sygnalizacja wejść" },
    { Mem::SyncFlags, Mem::SyncFlagsSize, "Synchronizacja urządzeń" },
};
const QString MemoryTitle = QStringLiteral("Pamięć");
const QString SyncLabel = QStringLiteral("Synchronizacja");
const QString AddressWord = QStringLiteral("adres");

// An address outside every region gets the general title "Pamięć".
QString regionTitle(int address)
{
    for (const Region& r : Regions)
        if (address >= r.start && address < r.start + r.length)
            return QString::fromUtf8(r.title);
    return MemoryTitle;
}

ReportCell hexCell(int address)
{
    // The hex page: 8 bytes a row from the start of the area.
    const int offset = address - Mem::ConfigAreaStart;
    // For example, ConfigAreaStart + 19 is column 19 % 8 + 1 = 4 and row 19 / 8 + 1 = 3.
    return cellOf("TS_HEX", "SG_HEX", offset % 8 + 1, offset / 8 + 1);
}

// Lines for the bytes of [from, to) that differ and that no listed change
// accounts for.
QList<ReportChange> byteChanges(
    const MemoryImage& before, const MemoryImage& after, int from, int to, const QList<int>& covered)
{
    QList<ReportChange> out;
    const auto open = [&](int a) {
        // A byte needs a line only if it lies in [from, to), differs between the images, and is
        // not among the addresses of a change already kept.
        return a >= from && a < to && before[size_t(a)] != after[size_t(a)] && !covered.contains(a);
    };
    // However many password bytes differ, one secret line is added, with empty before and after
    // values. Its text then only says that the password changed.
    bool passwordSaid = false;
    for (int a = from; a < to; ++a) {
        if (!open(a))
            continue;
        if (a >= Mem::ServicePassword && a < Mem::ServicePassword + Mem::ServicePasswordLength) {
            if (!passwordSaid)
                out.append(
                    { PasswordTitle, PasswordTitle, {}, {}, {}, true, cellOf(OutputsPageName, "ME_pass"),
                        false, span(Mem::ServicePassword, Mem::ServicePasswordLength) });
            passwordSaid = true;
            continue;
        }
        if (a >= Mem::KeypadSerials && a < Mem::KeypadSerials + 4 * Mem::KeypadCount) {
            // A keypad has no page: its serial number in words, once a slot.
            const int slot = (a - Mem::KeypadSerials) / 4;
            // first is the slot's first serial byte. For example, offset 6 from KeypadSerials lies
            // in slot 1, whose first byte is at offset 4. A zero serial reads "(brak)".
            const int first = Mem::KeypadSerials + 4 * slot;
            const auto text = [&](const MemoryImage& image) {
                const uint32_t serial = ReadSerial(image, first);
                return serial == 0 ? AbsentText() : serialText(serial);
            };
            out.append({ DeviceKindText(KindKeypad), slotTitle(KindKeypad, slot + 1), SerialHeader,
                text(before), text(after), false, {}, false, span(first, 4) });
            // This skips the rest of the slot; the loop's ++a then lands on the next slot's first
            // byte, so each slot gives at most one line.
            a = first + 3;
            continue;
        }
        // changedBits has a 1 at each bit that differs: 0x05 before and 0x04 after give 0x01.
        const int changedBits = before[size_t(a)] ^ after[size_t(a)];
        if (a >= Mem::SyncFlags && a < Mem::SyncFlags + Mem::SyncFlagsSize) {
            // One 32-bit big-endian mask a kind: slot n is bit n mod 8 of byte 3 - n / 8.
            const int kind = (a - Mem::SyncFlags) / 4;
            const int byteFromEnd = 3 - (a - Mem::SyncFlags) % 4;
            int left = changedBits;
            // For example, with a = SyncFlags + 6, kind is 1 and byteFromEnd is 1. A change in bit
            // 2 is then slot 10 and is shown as number 11.
            for (int bit = 0; bit < 8; ++bit) {
                const int slot = byteFromEnd * 8 + bit;
                // Bits past the kind's slot count are not named, and they stay set in left.
                if (!(changedBits & (1 << bit)) || slot >= ControllerMemory::SlotCount(kind))
                    continue;
                left &= ~(1 << bit);
                out.append({ regionTitle(a), slotTitle(kind, slot + 1), SyncLabel,
                    flagText(before[size_t(a)] & (1 << bit)), flagText(after[size_t(a)] & (1 << bit)), false,
                    {}, false, { a } });
            }
            // When every changed bit was named, the byte needs no raw line; otherwise the raw line
            // below is added as well.
            if (left == 0)
                continue;
        }
        // The fallback line uses the region title as both section and item, and the address in hex
        // as label. It shows both byte values in hex and points at the byte's cell on the hex
        // page.
        out.append(
            { regionTitle(a), regionTitle(a), AddressWord + QStringLiteral(" 0x") + HexText(uint64_t(a)),
                HexText(before[size_t(a)]), HexText(after[size_t(a)]), false, hexCell(a), false, { a } });
    }
    return out;
}

QString fieldText(const ReportField& f)
{
    return f.label.isEmpty() ? f.value : f.label + u' ' + f.value;
}

QString key(const QString& section, const QString& item, const QString& label)
{
    // QChar(0) separates the parts, so "ab" + "c" and "a" + "bc" make different keys.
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
    // Sections are appended in this fixed order. DiffReports follows it on the after side, and
    // ReportHtml prints it.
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
    // Gives one line per field: the item title, a colon, then the label and value as fieldText
    // joins them.
    for (const ReportSection& s : sections)
        for (const ReportItem& item : s.items)
            for (const ReportField& f : item.fields)
                out.append(item.title + QStringLiteral(": ") + fieldText(f));
    return out;
}

QString ReportChange::text() const
{
    // An empty label is left out, so a line for a field without a label reads the item, a colon
    // and the change.
    QString head = item + QStringLiteral(": ");
    if (!label.isEmpty())
        head += label + u' ';
    // A secret change never shows its values, only "zmienione".
    if (secret)
        return head + ChangedText;
    return head + before + Arrow + after;
}

QList<ReportChange> DiffReports(const ConfigReport& before, const ConfigReport& after, bool withNames)
{
    // Every old field is stored by its key. The pointers point into before, which has to stay
    // alive during the call, and a repeated key keeps the last field.
    QHash<QString, const ReportField*> old;
    for (const ReportSection& s : before.sections)
        for (const ReportItem& item : s.items)
            for (const ReportField& f : item.fields)
                old.insert(key(s.title, item.title, f.label), &f);

    // Secret fields compare compareValue, so a password change is found even though both values
    // are "****".
    const auto compared = [](const ReportField& f) { return f.secret ? f.compareValue : f.value; };
    QList<ReportChange> changes;
    QHash<QString, bool> seen;
    const auto change
        = [&](const QString& section, const QString& item, const ReportField* b, const ReportField* a) {
              const ReportField& any = a ? *a : *b;
              // Names are skipped unless withNames is set, on whichever side the field is.
              if (any.isName && !withNames)
                  return;
              if (a && b && compared(*a) == compared(*b))
                  return;
              // A side without the field shows "(brak)". Label, secret, cell and isName come from
              // the new field when there is one, and from the old field otherwise.
              ReportChange c { section, item, any.label, b ? b->value : AbsentText(),
                  a ? a->value : AbsentText(), any.secret, any.cell, any.isName, {} };
              // The addresses of both sides are merged, each listed once, so that
              // DiffConfigurations can check them against the range.
              for (const ReportField* f : { b, a })
                  if (f)
                      for (int address : f->addresses)
                          if (!c.addresses.contains(address))
                              c.addresses.append(address);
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
        // If before has several sections with this title, the loop leaves the last of them.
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
                // The key is marked as seen before removed runs, so removed reports only the old
                // fields this pass did not match.
                seen.insert(k, true);
                // When there is no old field, b is null and the change shows "(brak)" as its
                // before value.
                change(s.title, item.title, old.value(k), &f);
            }
            // Right after an item's new fields come the fields that only the old item with the
            // same title had.
            if (oldSection)
                for (const ReportItem& o : oldSection->items)
                    if (o.title == item.title)
                        removed(*oldSection, o);
        }
        // Then come old items whose title no longer exists, such as a deleted detector, with each
        // of their fields going to "(brak)".
        if (oldSection)
            for (const ReportItem& o : oldSection->items)
                if (!itemsAfter.contains(o.title))
                    removed(*oldSection, o);
    }
    // Last come the items of sections that are gone as a whole, for example the detector section
    // when no detector is left.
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

QList<ReportChange> DiffConfigurations(const ControllerIdentity& beforeIdentity, const MemoryImage& before,
    const NamesStore& beforeNames, const ControllerIdentity& afterIdentity, const MemoryImage& after,
    const NamesStore& afterNames, int from, int to, bool withNames)
{
    // Both descriptions are built from their own identity, image and names.
    const QList<ReportChange> described
        = DiffReports(DescribeConfiguration(beforeIdentity, before, beforeNames),
            DescribeConfiguration(afterIdentity, after, afterNames), withNames);
    QList<ReportChange> out;
    QList<int> covered;
    for (const ReportChange& c : described) {
        // A field whose bytes a write would not change is not a change: a
        // deleted device keeps its settings, and bytes outside the range
        // stay as they are.
        bool sent = c.addresses.isEmpty();
        // A change is kept when any of its addresses lies in [from, to) and differs. If none does,
        // it is dropped even though its text differs.
        for (int a : c.addresses)
            sent = sent || (a >= from && a < to && before[size_t(a)] != after[size_t(a)]);
        if (!sent)
            continue;
        out.append(c);
        // Its addresses count as covered, so byteChanges adds no second line for them.
        covered.append(c.addresses);
    }
    // The raw byte lines come after all the field changes.
    out.append(byteChanges(before, after, from, to, covered));
    return out;
}

QStringList ReportHeaderLines(const QString& dateText, uint32_t serial, const QString& dataFile)
{
    // A zero serial is shown as "---", and an empty file name as "(brak)".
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
    // Escaping comes before the newlines are replaced, so the inserted <br> stays a tag while any
    // < in a header line is escaped.
    h += headerLines.join(QLatin1Char('\n')).toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
    h += QStringLiteral("</p><table border=\"1\" cellspacing=\"0\" width=\"100%\">");
    for (const ReportSection& s : report.sections) {
        // A section title row spans all three columns.
        h += QStringLiteral("<tr><td class=\"s\" colspan=\"3\">") + s.title.toHtmlEscaped()
            + QStringLiteral("</td></tr>");
        for (const ReportItem& item : s.items) {
            bool first = true;
            for (const ReportField& f : item.fields) {
                h += QStringLiteral("<tr>");
                // The item title goes only in the first row and spans all of the item's fields. An
                // item with three fields gives one th with rowspan 3, followed by two rows without
                // a th.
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
