/*
 * AssignmentMenu builds a fixed tree of checkable actions: BRAK, then one sub-menu per output
 * holding the sum, ON, OFF and BI entries and a MONO sub-menu. Each entry carries its assignment
 * byte as data, and each menu level has its own action group that may leave every entry unchecked.
 * Triggering an entry emits chosen() with its tag and the target current at that moment. On
 * aboutToShow, PopupMenu1Popup refreshes timer captions and the sum/non-sum layout of each output,
 * then checkEntries marks the value that currentValue derives from the target.
 */
#include "editors/assignmentmenu.h"

#include "config/controllermemory.h"
#include "words/texts_times.h"

#include <QActionGroup>

namespace
{
const QString OutputWord = QStringLiteral("Wyjście");
const QString BrakText = QStringLiteral("BRAK");
const QString MonoText = QStringLiteral("MONO");
const QString SumText = QStringLiteral("Suma stanów");
const QString SumFallback = QStringLiteral("State sum");

QString SumCaption()
{
    // The fallback applies only if SumText is empty.
    return SumText.isEmpty() ? SumFallback : SumText;
}

// "Wyjście OUT1" for the designed first output, "Wyjście OUT 2".. for the others.
QString OutputCaption(int n)
{
    return n == 1 ? OutputWord + QStringLiteral(" OUT1")
                  : OutputWord + QStringLiteral(" OUT ") + QString::number(n);
}

// Sub-entries of an output: the sum of states stands for pulse.
struct SubEntry {
    const char* name; // of the designed entry under OUT1
    int action;
};
// The sum entry's action equals FirstMonoAction, so it carries the same tag as that output's PULS
// entry.
const SubEntry SubEntries[] = { { "Sumastanw1", ActionPulse }, { "ON1", 1 }, { "OFF1", 2 }, { "BI1", 3 } };
const char* const MonoNames[] = { "puls1", "N2sek1", "N10sek1", "N30sek1", "N1min1", "tt1", "T21", "T31",
    "T41", "T51", "T61", "T71", "T81" };
constexpr int FirstTimerEntry = 5; // T1 is the sixth MONO entry
constexpr int FirstMonoAction = ActionPulse;

QString SubCaption(int i)
{
    switch (i) {
    case 0: return SumCaption();
    case 1: return QStringLiteral("ON");
    case 2: return QStringLiteral("OFF");
    default: return QStringLiteral("BI");
    }
}

QString MonoCaption(int i)
{
    switch (i) {
    case 0: return QStringLiteral("PULS");
    case 1: return QStringLiteral(" 2 ") + SecondsWord();
    case 2: return QStringLiteral("10 ") + SecondsWord();
    case 3: return QStringLiteral("30 ") + SecondsWord();
    case 4: return QStringLiteral(" 1 ") + MinutesWord();
    // Entries from FirstTimerEntry on are timers: i = 5 gives "T1" and i = 12 gives "T8".
    default: return QStringLiteral("T") + QString::number(i - FirstTimerEntry + 1);
    }
}

// Objects of the created outputs carry the designed name and their output.
QString EntryName(const char* designed, int n)
{
    const QString name = QString::fromLatin1(designed);
    // Output 1 keeps the designed name, other outputs get a suffix: EntryName("ON1", 3) gives
    // "ON1_3".
    return n == 1 ? name : name + u'_' + QString::number(n);
}

QActionGroup* RadioGroup(QObject* parent)
{
    auto* g = new QActionGroup(parent);
    // Nothing may be checked at all (add mode).
    g->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    return g;
}

int Tag(const QAction* a)
{
    return a->data().toInt();
}

// An entry that opens a sub-menu: a radio entry of its level with the output's base as tag.
QMenu* SubMenu(QMenu* parent, QActionGroup* group, const QString& caption, const QString& name, int base)
{
    QMenu* m = parent->addMenu(caption);
    m->setObjectName(name);
    // A sub-menu's own action takes the output's base tag, so checkEntries can mark it as the
    // parent of the chosen entry.
    m->menuAction()->setData(base);
    m->menuAction()->setCheckable(true);
    group->addAction(m->menuAction());
    return m;
}
} // namespace

AssignmentMenu::AssignmentMenu(const ControllerMemory& memory, QWidget* parent)
    : QMenu(parent)
    , memory_(memory)
{
    setObjectName(QStringLiteral("PopupMenu1"));
    setAccessibleName(OutputWord);
    QActionGroup* top = RadioGroup(this);
    // BRAK carries tag 0, the byte checkEntries treats as no assignment.
    BRAK1 = choosable(this, top, BrakText, 0);
    BRAK1->setObjectName(QStringLiteral("BRAK1"));
    for (int o = 0; o < Mem::OutputCount; ++o) {
        const int n = o + 1;
        const int base = MakeAssignment(o, 0);
        QMenu* out = SubMenu(this, top, OutputCaption(n), EntryName("Out11", n), base);
        outputMenus[size_t(o)] = out;

        QActionGroup* sub = RadioGroup(out);
        for (int i = 0; i < 4; ++i) {
            // Each entry's tag is the output's base plus the entry's action.
            QAction* a = choosable(out, sub, SubCaption(i), base + SubEntries[i].action);
            a->setObjectName(EntryName(SubEntries[i].name, n));
            outputEntries[size_t(o)][size_t(i)] = a;
        }
        // Sum entries of outputs 2..8 start hidden; every opening sets them anyway.
        outputEntries[size_t(o)][0]->setVisible(o == 0);
        QMenu* mono = SubMenu(out, sub, MonoText, EntryName("Mono1", n), base);
        miMONO[size_t(o)] = mono;

        QActionGroup* monoGroup = RadioGroup(mono);
        for (int i = 0; i < int(std::size(MonoNames)); ++i) {
            QAction* a = choosable(mono, monoGroup, MonoCaption(i), base + FirstMonoAction + i);
            a->setObjectName(EntryName(MonoNames[i], n));
            monoEntries[size_t(o)][size_t(i)] = a;
        }
    }
    // Captions, visibility and check marks are set at each opening, so they follow memory changes
    // made while the menu was closed.
    connect(this, &QMenu::aboutToShow, this, &AssignmentMenu::PopupMenu1Popup);
}

QAction* AssignmentMenu::choosable(QMenu* menu, QActionGroup* group, const QString& caption, int tag)
{
    QAction* a = menu->addAction(caption);
    a->setData(tag);
    a->setCheckable(true);
    group->addAction(a);
    // target_ is read when the entry fires, not when it is created, so the emitted target is
    // whatever the opener set last.
    connect(a, &QAction::triggered, this, [this, a] { emit chosen(uint8_t(Tag(a)), target_); });
    return a;
}

AssignmentMenu::Mode AssignmentMenu::ModeOf(int target)
{
    if (target == AddTarget)
        return Mode::Add;
    // A target equal to the image size still counts as an address. EditTarget ORs in EditFlag,
    // which places every edit target above the image.
    return target > Mem::ImageSize ? Mode::Edit : Mode::Address;
}

void AssignmentMenu::setBrakVisible(bool visible)
{
    BRAK1->setVisible(visible);
}

void AssignmentMenu::SetOutputItemsEnabled()
{
    for (QMenu* out : outputMenus)
        out->menuAction()->setEnabled(true);
}

void AssignmentMenu::SetOutputItemsEnabled(const AssignmentList& items)
{
    unsigned mask = 0;
    // One bit per output; several items on one output set the same bit.
    for (const AssignmentItem& item : items)
        mask |= 1u << AssignmentOutput(item.assignment);
    for (int o = 0; o < Mem::OutputCount; ++o)
        outputMenus[size_t(o)]->menuAction()->setEnabled(!(mask & (1u << o)));
}

std::optional<uint8_t> AssignmentMenu::currentValue() const
{
    switch (mode()) {
    case Mode::Add: return std::nullopt;
    // The low byte of an edit target is the value passed to EditTarget.
    case Mode::Edit: return uint8_t(target_ & 0xFF);
    case Mode::Address:
        // Address 8192 counts as an address but lies past the image.
        if (target_ >= Mem::ImageSize)
            return std::nullopt;
        return memory_.cfg(target_);
    }
    return std::nullopt;
}

void AssignmentMenu::PopupMenu1Popup()
{
    for (int o = 0; o < Mem::OutputCount; ++o) {
        // Timer captions follow the timers page.
        for (int t = 0; t < Mem::TimerCount; ++t) {
            // Each timer takes two bytes, starting at OutputTimers, and both go to TimerText.
            const int a = Mem::OutputTimers + 2 * t;
            monoEntries[size_t(o)][size_t(FirstTimerEntry + t)]->setText(
                QStringLiteral("T%1 = ").arg(t + 1) + TimerText(memory_.cfg(a), memory_.cfg(a + 1)));
        }
        // A state-sum output offers one choice only.
        const bool sum = memory_.IsSumOutput(o);
        auto& entries = outputEntries[size_t(o)];
        // A sum output shows only its sum entry; every other output hides it and shows ON, OFF, BI
        // and MONO.
        entries[0]->setVisible(sum);
        for (size_t i = 1; i < entries.size(); ++i)
            entries[i]->setVisible(!sum);
        miMONO[size_t(o)]->menuAction()->setVisible(!sum);
    }
    // Checking comes after the visibility pass because checkEntries uses the sum entry's
    // visibility to choose what to mark.
    checkEntries(currentValue());
}

void AssignmentMenu::checkEntries(std::optional<uint8_t> value)
{
    // Every mark is cleared first; the groups allow all entries to stay unchecked, which is what
    // add mode and out-of-image addresses need.
    BRAK1->setChecked(false);
    for (int o = 0; o < Mem::OutputCount; ++o) {
        outputMenus[size_t(o)]->menuAction()->setChecked(false);
        for (QAction* a : outputEntries[size_t(o)])
            a->setChecked(false);
        miMONO[size_t(o)]->menuAction()->setChecked(false);
        for (QAction* a : monoEntries[size_t(o)])
            a->setChecked(false);
    }
    if (!value)
        return;
    const uint8_t v = *value;
    // Byte 0 is BRAK and belongs to no output.
    if (v == 0) {
        BRAK1->setChecked(true);
        return;
    }
    const int o = AssignmentOutput(v);
    outputMenus[size_t(o)]->menuAction()->setChecked(true);
    auto& entries = outputEntries[size_t(o)];
    // On a sum output only the sum entry is marked, whatever action the byte holds.
    if (entries[0]->isVisible()) {
        entries[0]->setChecked(true);
        return;
    }
    // The sum entry is skipped because its tag equals PULS's; other entries are marked only on an
    // exact tag match.
    for (size_t i = 1; i < entries.size(); ++i)
        if (Tag(entries[i]) == v)
            entries[i]->setChecked(true);
    const int action = AssignmentAction(v);
    // Actions from FirstMonoAction on map to MONO entries in order: FirstMonoAction + 5 marks T1.
    if (action >= FirstMonoAction && action <= MaxAction) {
        miMONO[size_t(o)]->menuAction()->setChecked(true);
        monoEntries[size_t(o)][size_t(action - FirstMonoAction)]->setChecked(true);
    }
}
