#pragma once
// The "Wejścia/sygnalizatory" page (TS_SYG): the wired inputs IN1, IN2 (name,
// NO/NC, how the sirens signal them, priority) and the four wireless siren
// slots (name, serial, triggering inputs, signalling time, supervision).
// Edits go straight into ConfigImage; deleting a siren is the one action
// that also queues a command to the controller.
#include "editors/gridview.h"
#include "editors/page.h"

#include <array>
#include <cstdint>

class CommandEngine;
class ControllerMemory;
class EngineHost;
class NamesStore;
class QAction;
class QGroupBox;
class QMenu;
class QPushButton;

class InputsPage : public Page
{
    Q_OBJECT
public:
    explicit InputsPage(const PageContext& context, QWidget* parent = nullptr);

    // Page activation and Update_: both grids redrawn, BB_usyg follows the
    // current siren row.
    void refresh() override;

    QGroupBox* GroupBox8 = nullptr;
    GridView* SG_INs = nullptr;
    QPushButton* B_2 = nullptr;
    QGroupBox* GroupBox10 = nullptr;
    GridView* SG_syg = nullptr;
    QPushButton* BB_usyg = nullptr;
    // The signalling menu; inFn maps a menu position to a signalling code.
    QMenu* PopupMenu2 = nullptr;
    QAction* N0brak1 = nullptr;
    std::array<uint8_t, 256> inFn {};

    // First menu position holding code; 0 when none does.
    int InputMenuIndex(int code) const;

    GridCell SG_INsDrawCell(int col, int row) const;
    GridCell SG_sygDrawCell(int col, int row) const;
    QString SG_INsGetEditMask(int col, int row) const;
    QString SG_sygGetEditMask(int col, int row) const;
    CellAccess SG_INsSelectCell(int col, int row) const;
    CellAccess SG_sygSelectCell(int col, int row) const;
    void SG_INsSetEditText(int col, int row, const QString& text);
    void SG_sygSetEditText(int col, int row, const QString& text);
    void SG_INsKeyPress(QChar& key);
    void SG_sygKeyPress(QChar& key);
    void SG_INsDblClick();
    void SG_sygDblClick();
    void B_2Click();
    void N0brak1Click(QAction* entry);
    void BB_usygClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void buildSignallingMenu();
    // B_2 over the right end of the signalling cell of the current input row.
    void placeB_2();
    // BB_usyg may delete the siren of this row now.
    bool deleteAllowed(int row) const;
    void updateDeleteButton();
    uint32_t sirenSerial(int row) const;

    ControllerMemory& memory_;
    NamesStore& names_;
    CommandEngine& engine_;
    EngineHost& host_;
    std::function<void(const QString&)> showProgress_;
    int menuAddress_ = 0; // the signalling byte the open menu is for
};

// A siren's signalling time in seconds as it is stored: clamped to 10..180,
// then to a multiple of ten, halves to the even multiple (25 -> 20, 35 -> 40).
int SirenTimeStep(int seconds);
