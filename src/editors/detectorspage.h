#pragma once
// The "Czujki" page (TS_czujki): the sixteen wireless detector slots with
// name, serial number, model, the output each one drives and presence
// supervision. Every keystroke goes straight into ConfigImage (names into
// the NamesStore); nothing here talks to the controller. The "..." button
// floats over the selected row's output cell and opens the output
// assignment menu for that detector.
#include "editors/gridview.h"
#include "editors/page.h"

class AssignmentMenu;
class QPushButton;

class DetectorsPage : public Page
{
    Q_OBJECT
public:
    explicit DetectorsPage(const PageContext& context, QWidget* parent = nullptr);

    // Page activation and Update_: the grid redrawn, BB_ucz enabled for an
    // occupied row.
    void refresh() override;

    GridView* SG_CZ = nullptr;
    QPushButton* B_1 = nullptr;
    QPushButton* BB_ucz = nullptr;
    AssignmentMenu* PopupMenu1 = nullptr;
    // B_1's tag: the output byte of the row it was placed on.
    int B_1Tag = 0;

    GridCell SG_CZDrawCell(int col, int row) const;
    QString SG_CZGetEditMask(int col, int row) const;
    CellAccess SG_CZSelectCell(int col, int row) const;
    void SG_CZSetEditText(int col, int row, const QString& text);
    void SG_CZKeyPress(QChar& key);
    void SG_CZDblClick();
    void B_1Click();
    void BB_uczClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    // SelectCell's side effects: B_1 over the row's output cell, BB_ucz.
    void cellSelected(int col, int row);
    void placeB_1();
    void enableDelete();
    bool serialCellEmpty(int row) const;
    bool keyDown(QKeyEvent* event);
    void assignmentChosen(uint8_t value, int target);

    PageContext context_;
};
