#pragma once
// The "Czasy/Wyjścia" page (TS_OUTS): service password, outputs OUT1..OUT8
// with names, NO/NC and control mode, the service outputs TMP/FTR/FTB, the
// timers T1..T8 and the maximum time without communication. Every edit goes
// straight into ConfigImage (names into the NamesStore); nothing here talks
// to the controller.
#include "editors/editmask.h"
#include "editors/gridview.h"
#include "editors/page.h"

class ControllerMemory;
class NamesStore;
class QGroupBox;
class QLineEdit;
class QToolButton;

class OutputsPage : public Page
{
    Q_OBJECT
public:
    OutputsPage(ControllerMemory& memory, NamesStore& names, QWidget* parent = nullptr);

    // Page activation and Update_: grids redrawn, password and link-loss
    // fields rebuilt from ConfigImage.
    void refresh() override;

    QGroupBox* GB_pass = nullptr;
    QLineEdit* ME_pass = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QGroupBox* GB_outs = nullptr;
    GridView* SG_OUTS = nullptr;
    GridView* SG_FT_TMP = nullptr;
    QGroupBox* GB_tms = nullptr;
    GridView* SG_TMS = nullptr;
    QGroupBox* GB_trg = nullptr;
    QLineEdit* ME_TRG = nullptr;

    GridCell SG_OUTSDrawCell(int col, int row) const;
    GridCell SG_FT_TMPDrawCell(int col, int row) const;
    GridCell SG_TMSDrawCell(int col, int row) const;
    CellAccess SG_OUTSSelectCell(int col, int row) const;
    CellAccess SG_FT_TMPSelectCell(int col, int row) const;
    CellAccess SG_TMSSelectCell(int col, int row) const;
    void SG_OUTSSetEditText(int col, int row, const QString& text);
    void SG_OUTSKeyPress(QChar& key);
    void SG_FT_TMPKeyPress(QChar& key);
    void SG_OUTSDblClick();
    void SG_FT_TMPDblClick();
    QString SG_TMSGetEditMask(int col, int row) const;
    void SG_TMSSetEditText(int col, int row, const QString& text);

    QString PasswordText() const;
    void ME_passKeyPress(QChar& key);
    void ME_passChange();
    void ME_passExit();
    void SpeedButton1Click();
    void ME_TRGChange();
    void ME_TRGExit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    // NO/NC keys on a contact cell; address is the row's ContactTypes byte.
    void contactKey(QChar key, int address);

    ControllerMemory& memory_;
    NamesStore& names_;
    EditMask trgMask_;
};
