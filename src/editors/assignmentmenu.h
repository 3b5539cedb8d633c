#pragma once
// The output assignment menu (PopupMenu1): the one way to choose an
// OutputAssignment. BRAK, then OUT1..OUT8, each with the sum of states, ON,
// OFF, BI and MONO (PULS, 2/10/30 s, 1 min, T1..T8). Every choosable entry
// carries the assignment byte it stands for as its tag.
//
// The opener decides what a choice does. It sets the target (its mode and
// what it points at), the BRAK entry's visibility and the enabled outputs,
// then opens the menu (popup(), or as a context menu); the menu prepares
// itself as it opens (captions of T1..T8, sum entries, check marks of the
// current value) and reports the choice through chosen(). Target, BRAK
// visibility and enabled outputs stay until the opener sets them again, so
// a context menu opens with whatever the last opening left.
//
//   target 0            add: nothing is marked
//   target 1..8192      address: the byte of ConfigImage there is marked
//                       (8192 lies past the image: nothing is marked)
//   target above 8192   edit: the low byte is marked (EditTarget(value))
#include "words/texts.h"

#include <QMenu>
#include <array>
#include <optional>

class ControllerMemory;

class AssignmentMenu : public QMenu
{
    Q_OBJECT
public:
    enum class Mode { Add, Address, Edit };

    explicit AssignmentMenu(const ControllerMemory& memory, QWidget* parent = nullptr);

    static constexpr int AddTarget = 0;
    static constexpr int EditFlag = 0xFF0000;
    static int EditTarget(uint8_t value) { return value | EditFlag; }
    static Mode ModeOf(int target);

    // The menu's tag.
    void setTarget(int target) { target_ = target; }
    int target() const { return target_; }
    Mode mode() const { return ModeOf(target_); }
    void setBrakVisible(bool visible);

    // Every output entry enabled.
    void SetOutputItemsEnabled();
    // An output already used by one of the items is disabled, so it cannot
    // be added a second time. BRAK is not touched.
    void SetOutputItemsEnabled(const AssignmentList& items);

    // The value the check marks show: none in add mode (and for an address
    // outside the image), the image's byte in address mode, the target's low
    // byte in edit mode.
    std::optional<uint8_t> currentValue() const;

    // Preparation as the menu opens; aboutToShow runs it.
    void PopupMenu1Popup();

    // The designed entries and the created ones, by output (0..7).
    QAction* BRAK1 = nullptr;
    std::array<QMenu*, 8> outputMenus {};
    std::array<QMenu*, 8> miMONO {};
    // The entries of one output's sub-menu, in order: sum, ON, OFF, BI.
    std::array<std::array<QAction*, 4>, 8> outputEntries {};
    // PULS, 2 s, 10 s, 30 s, 1 min, T1..T8.
    std::array<std::array<QAction*, 13>, 8> monoEntries {};

signals:
    // An entry with the assignment byte value was chosen; target is the
    // menu's target at that moment.
    void chosen(uint8_t value, int target);

private:
    QAction* choosable(QMenu* menu, QActionGroup* group, const QString& caption, int tag);
    void checkEntries(std::optional<uint8_t> value);

    const ControllerMemory& memory_;
    int target_ = AddTarget;
};
