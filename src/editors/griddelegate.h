#pragma once
// The one delegate of the editor grids; GridView installs it, pages never
// create one. Painting: the cell background (#FF8080 when changed, otherwise
// the selection colours or the cell's colour), a fixed-cell bevel, the text
// at the cell's offset or a painted check mark for CheckText, then the
// cell's picture. Editing: a QLineEdit with the cell's edit mask
// (ConvertEditMask); every keystroke is applied at once through setData,
// so closing the editor stores nothing more. Keys typed in the editor pass
// through the view's keyDown and keyPress handlers first.
#include "editors/editmask.h"

#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

class GridView;

class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridDelegate(GridView* view);

    QLineEdit* openEditor() const { return editor_.data(); }

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override { }

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    GridView* view_;
    mutable QPointer<QLineEdit> editor_;
};

// The system selection colours for the current or a selected cell.
void HighlightIfSelected(const QStyleOptionViewItem& option, bool current, QColor& background, QColor& text);
// A check mark drawn with lines, centred in rect; needs no symbol font.
void PaintCheckMark(QPainter* painter, const QRect& rect, const QColor& color);
