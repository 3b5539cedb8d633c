#pragma once
// The "Piloty" page (TS_PLT): the 32 remote slots with name, serial number,
// configuration link ("Konf.") and, for each of the six keys, the outputs
// the key drives. The side panel edits the selected key's list; every
// change is stored into ConfigImage at once through the key assignment
// operations, and the list is then read back from ConfigImage, so it always
// shows what the image holds. A remote can borrow another's whole key
// configuration: its keys then show the other's lists in gray, read-only.
#include "editors/gridview.h"
#include "editors/page.h"
#include "words/texts.h"

#include <QHash>

class AssignmentMenu;
class QKeyEvent;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;

class RemotesPage : public Page
{
    Q_OBJECT
public:
    explicit RemotesPage(const PageContext& context, QWidget* parent = nullptr);

    // Page activation and Update_: the grid redrawn, the selection's side
    // panel rebuilt.
    void refresh() override;

    GridView* SG_plt = nullptr;
    QLabel* Label_btn = nullptr;
    QListWidget* LB_outs = nullptr;
    QPushButton* Button_dodaj = nullptr;
    QPushButton* Button_edit = nullptr;
    QPushButton* Button_usun = nullptr;
    QPushButton* BB_uplt = nullptr;
    QPushButton* B_p = nullptr;
    AssignmentMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu4 = nullptr;
    QAction* N0ORG1 = nullptr;

    GridCell SG_pltDrawCell(int col, int row) const;
    CellAccess SG_pltSelectCell(int col, int row) const;
    QString SG_pltGetEditMask(int col, int row) const;
    void SG_pltSetEditText(int col, int row, const QString& text);
    void SG_pltKeyPress(QChar& key);
    // F4 or Alt+Down: the link menu in "Konf.", the add menu in a key column.
    bool SG_pltKeyDown(QKeyEvent* event);
    void SG_pltTopLeftChanged();
    void Button_dodajClick();
    void Button_editClick();
    void Button_usunClick();
    void B_pClick();
    void N0ORG1Click(QAction* entry);
    void BB_upltClick();
    // A choice in the output assignment menu: added, changed or deleted in
    // the selected key's list according to the menu's target.
    void PopupMenu1Choice(uint8_t value, int target);

    // The side panel and buttons for the cell (col, row); the grid runs it
    // for every new current cell.
    void selectCell(int col, int row);
    // The remote whose lists a linked remote shows, or -1.
    int SourceRemote(int remote) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void placeB_p();
    // A typed link the rules refuse: the stored one stays, the user is told why.
    void refuseTypedLink(int row, const QString& why);
    // The selected key of an own configuration, or false.
    bool ownKey(int& remote, int& key) const;
    // Stores values as the key's list, reads it back into LB_outs and
    // selects the item at select (clamped).
    void storeList(int remote, int key, const QList<uint8_t>& values, int select);
    void fillList(int source, int key);
    QList<uint8_t> listValues() const;
    void enableListButtons(int remote, int key);
    void setListLook(bool enabled);
    QPixmap keyPicture(int key) const;

    PageContext context_;
    int popupMenu4Tag_ = 0;
    mutable QHash<int, QPixmap> pictures_;
    mutable qreal picturesRatio_ = 0;
};
