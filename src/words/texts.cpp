#include "words/texts.h"

#include "config/textutil.h"

#include <QLocale>

namespace
{
QString unknown3()
{
    return QStringLiteral("???");
}

QString unknownModel(int code)
{
    return QString::number(code) + QStringLiteral(": ????");
}

QString soundText(int sound)
{
    static constexpr char letters[] = { 'A', 'B', 'C', 'D', 'F' };
    // Index 0..4 picks A, B, C, D or F. Its only calls, in InputSignallingText, pass values in
    // that range.
    return QStringLiteral("Dźwięk ") + QLatin1Char(letters[sound]);
}

QString fireText()
{
    // The fire note is lowercased with the user's locale and set in parentheses after the sound.
    return QStringLiteral(" (") + QLocale().toLower(QStringLiteral("Sygn. pożarowa.")) + QLatin1Char(')');
}
} // namespace

QString DeviceKindText(int kind)
{
    QString word;
    switch (kind) {
    case 0: word = QStringLiteral("pilot"); break;
    case 1: word = QStringLiteral("Czujka"); break;
    case 2: word = QStringLiteral("klawiatura"); break;
    case 3: word = QStringLiteral("sygnalizator"); break;
    default: word = unknown3(); break;
    }
    return CapitalizeFirst(word);
}

QString DeleteDeviceQuestion(int kind, int number)
{
    return QStringLiteral("Usunąć urządzenie: %1 nr %2 ?").arg(DeviceKindText(kind)).arg(number);
}

QString SirenModelText()
{
    return QStringLiteral("HRN-210");
}

QString DetectorModelText(int code)
{
    switch (code) {
    case 0: return QLocale().toLower(QStringLiteral("BRAK"));
    case 1: return QStringLiteral("DKC-210");
    case 2: return QStringLiteral("DLN-210");
    case 3: return QStringLiteral("DHY-210");
    case 4: return QStringLiteral("LBA-210");
    case 5: return QStringLiteral("DWA-210");
    case 6: return QStringLiteral("DKC-212");
    case 7: return QStringLiteral("DBR-210");
    default: return unknownModel(code);
    }
}

QString DetectorTypeText(int code)
{
    QString kind;
    switch (code) {
    // Code 0 has no kind in parentheses: it gives "0: " and the lowercased word for no detector.
    case 0: return QStringLiteral("0: ") + DetectorModelText(0);
    case 1: kind = QStringLiteral("kontaktron"); break;
    case 2: kind = QStringLiteral("PIR"); break;
    case 3: kind = QStringLiteral("czujka dymu"); break;
    case 4: kind = QStringLiteral("klawiatura"); break;
    case 5: kind = QStringLiteral("cz. zalania"); break;
    case 6: kind = QStringLiteral("roletowa"); break;
    case 7: kind = QStringLiteral("cz. zbicia szkła"); break;
    default: return unknownModel(code);
    }
    return QString::number(code) + QStringLiteral(": ") + DetectorModelText(code) + QStringLiteral(" (")
        + kind + QLatin1Char(')');
}

QString FunctionText(int code)
{
    switch (code) {
    case 0: return QStringLiteral("---");
    case 1: return QStringLiteral("Zał.");
    case 2: return QStringLiteral("Wył.");
    case 3: return QStringLiteral("Przeł.");
    case 4: return QStringLiteral("PULS");
    case 5: return QStringLiteral(" 2 sek.");
    case 6: return QStringLiteral("10 sek.");
    case 7: return QStringLiteral("30 sek.");
    case 8: return QStringLiteral(" 1 min.");
    default:
        // Codes above 8 are timers, from 9 ("T1 ") up to TimerCount + 8, and the trailing space
        // belongs to the text. Anything else gives an empty string.
        if (code >= 9 && code <= Mem::TimerCount + 8)
            return QStringLiteral("T%1 ").arg(code - 8);
        return {};
    }
}

QString AssignmentText(const ControllerMemory& memory, uint8_t assignment)
{
    const int out = AssignmentOutput(assignment);
    const int code = AssignmentAction(assignment);
    // Action 0 and codes above MaxAction both give an empty text, which the callers here take as
    // no assignment.
    if (code == 0 || code > MaxAction)
        return {};
    // On a state-sum output the action is replaced by SUMA. The output index is 0-based and is
    // shown from 1.
    const QString action = memory.IsSumOutput(out) ? QStringLiteral("SUMA") : FunctionText(code);
    return QStringLiteral("OUT") + QString::number(out + 1) + QStringLiteral(", ") + action;
}

QString AssignmentCodeText(uint8_t assignment)
{
    return HexText(uint64_t(AssignmentOutput(assignment))) + QLatin1Char('-')
        + HexText(uint64_t(AssignmentAction(assignment)));
}

QString AssignmentLongText(const ControllerMemory& memory, uint8_t assignment)
{
    QString text = AssignmentText(memory, assignment);
    // No code part is added for SUMA, since the short text already drops the action there.
    if (!text.isEmpty() && !memory.IsSumOutput(AssignmentOutput(assignment)))
        text += QStringLiteral(" (") + AssignmentCodeText(assignment) + QLatin1Char(')');
    return text;
}

QString KeyAssignmentsText(
    const ControllerMemory& memory, const MemoryImage& image, int remote, int key, AssignmentList* list)
{
    if (list)
        list->clear();
    // A remote or key out of range gives an empty text and, when a list is given, an empty list.
    if (key < 0 || key >= Mem::KeysPerRemote || remote < 0 || remote >= Mem::RemoteCount)
        return {};
    int count = 0;
    uint8_t mask = 0;
    // The key's first assignment is one byte in KeyTable, with KeysPerRemote bytes per remote.
    const uint8_t first = image[size_t(Mem::KeyTable + remote * Mem::KeysPerRemote + key)];
    const QString result = AssignmentText(memory, first);
    if (!result.isEmpty()) {
        if (list)
            list->append({ AssignmentLongText(memory, first), first });
        // mask gets one bit per output used, for OutputListText.
        mask |= uint8_t(1u << AssignmentOutput(first));
        ++count;
    }
    // Further assignments live in the pool as byte pairs: a reference key * 32 + remote, then the
    // assignment. Remote 2, key 1 matches entries whose first byte is 34.
    const int reference = key * 32 + remote;
    for (int j = 0; j < Mem::PoolEntries; ++j) {
        const size_t entry = size_t(Mem::AssignmentPool + 2 * j);
        if (image[entry] != reference)
            continue;
        const uint8_t assignment = image[entry + 1];
        const QString text = AssignmentLongText(memory, assignment);
        // Assignments that do nothing are neither listed nor counted.
        if (text.isEmpty())
            continue;
        if (list)
            list->append({ text, assignment });
        mask |= uint8_t(1u << AssignmentOutput(assignment));
        ++count;
    }
    // With two or more assignments the cell names only the outputs. Outputs 1 and 3 give "OUT1,3
    // ".
    if (count > 1)
        return QStringLiteral("OUT") + OutputListText(mask, 1);
    return result;
}

QString KeyAssignmentsText(const ControllerMemory& memory, int remote, int key, AssignmentList* list)
{
    return KeyAssignmentsText(memory, memory.ConfigImage, remote, key, list);
}

QString OutputListText(std::span<const uint8_t> bits, int first)
{
    const QChar range(0x00F7);
    const QChar comma(u',');
    // Trace for bits 0xBB with first 1: "1,", then "1÷", "1÷2,", "1÷2,4,", "1÷2,4÷", "1÷2,4÷6,",
    // "1÷2,4÷6,8,". The final comma then becomes a space.
    QString s;
    int last = 0;
    // Numbering runs across the bytes, so bit 0 of byte 1 is first + 8.
    for (size_t byte = 0; byte < bits.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            const int n = int(byte) * 8 + bit + first;
            if (bits[byte] & (1u << bit)) {
                if (s.isEmpty()) {
                    s = QString::number(n) + comma;
                } else if (n == last + 1) {
                    if (s.endsWith(comma))
                        s.back() = range;
                    if (!s.endsWith(range))
                        s += range;
                } else {
                    s += QString::number(n) + comma;
                }
                last = n;
            } else if (s.endsWith(range)) {
                s += QString::number(last) + comma;
            }
        }
    }
    // A run still open after the last bit gets its last number here.
    if (s.endsWith(range))
        s += QString::number(last);
    if (s.isEmpty())
        return QStringLiteral("-");
    // The trailing comma is replaced by a space, not removed.
    if (s.endsWith(comma))
        s.back() = QLatin1Char(' ');
    return s;
}

QString OutputListText(uint8_t bits, int first)
{
    return OutputListText(std::span<const uint8_t>(&bits, 1), first);
}

QString KeyNameText(int key)
{
    if (key >= 0 && key <= 3)
        return QString::number(key + 1);
    if (key == 4)
        return QStringLiteral("1+2");
    if (key == 5)
        return QStringLiteral("1+3");
    return unknown3();
}

QString InputSignallingText(int code)
{
    const QString optical = QStringLiteral("opt.");
    const QString arming = QStringLiteral("Sygn. zał./wył. czuw.");
    switch (code) {
    case 0: return QStringLiteral("BRAK");
    case 2:
    case 3:
    case 4:
    // Codes 2..5 are sounds A..D, and code 6 is sound F with the fire note.
    case 5: return soundText(code - 2);
    case 6: return soundText(4) + fireText();
    case 8: return CapitalizeFirst(QStringLiteral("sygn. optyczna"));
    case 10:
    case 11:
    case 12:
    // Codes 10..14 repeat codes 2..6 with optical signalling added.
    case 13: return soundText(code - 10) + QStringLiteral(" + ") + optical;
    case 14: return soundText(4) + QStringLiteral(" + ") + optical + fireText();
    case 20: return arming + QStringLiteral(" (akust.)");
    case 24: return arming + QStringLiteral(" (") + optical + QLatin1Char(')');
    case 28: return arming + QStringLiteral(" (akust.+") + optical + QLatin1Char(')');
    default: return unknown3();
    }
}

bool IsValidInputSignalling(int code)
{
    return InputSignallingText(code) != unknown3();
}

QString ContactTypeText(uint8_t contact)
{
    return contact != 0 ? QStringLiteral("NC") : QStringLiteral("NO");
}

QString OutputModeText(bool stateSum)
{
    return stateSum ? QStringLiteral("Sumą stanów") : QStringLiteral("Niezależnie");
}

QString ServiceOutputTag(int index)
{
    // Any index other than 0 and 1 gives FTB.
    switch (index) {
    case 0: return QStringLiteral("TMP");
    case 1: return QStringLiteral("FTR");
    default: return QStringLiteral("FTB");
    }
}

QString ServiceOutputText(int index)
{
    switch (index) {
    case 0: return QStringLiteral("Wyjście sabotażowe");
    case 1: return QStringLiteral("Awaria łączności");
    default: return QStringLiteral("Awaria baterii");
    }
}
