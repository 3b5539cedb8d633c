#pragma once
// The service page "HEX" (TS_HEX): the whole configuration area of
// ConfigImage byte by byte, eight bytes a row, every byte that differs from
// ModuleCopy in #FF8080. Any byte takes any value; the rules of the other
// pages do not apply here.
#include "editors/gridview.h"
#include "editors/page.h"

class ControllerMemory;
class EngineHost;
class QMenu;

class HexPage : public Page
{
    Q_OBJECT
public:
    explicit HexPage(const PageContext& context, QWidget* parent = nullptr);

    // Activation and Update_: the grid shows the current ConfigImage.
    void refresh() override;

    GridView* SG_HEX = nullptr;
    // Its context menu (menu key, Shift+F10, right button): accepting all
    // changes from the keyboard, after a question.
    QMenu* PopupMenuHex = nullptr;
    QAction* AcceptAllAction = nullptr;

    // Address of a byte cell (columns 1..8, rows 1..128); -1 elsewhere.
    static int CellAddress(int col, int row);

    GridCell SG_HEXDrawCell(int col, int row) const;
    QString SG_HEXGetEditMask(int col, int row) const;
    void SG_HEXSelectCell(int col, int row);
    void SG_HEXKeyPress(QChar& key);
    bool SG_HEXKeyDown(QKeyEvent* event);
    void SG_HEXSetEditText(int col, int row, const QString& text);
    void SG_HEXDblClick();
    void AcceptAllClick();

private:
    void openMenu(const QPoint& at); // in the viewport
    // Ctrl+C: the selected bytes in hex, one line a grid row.
    QString selectedBytesText() const;

    ControllerMemory& memory_;
    EngineHost& host_;
    QString addressText_; // row 0, column 9
};
