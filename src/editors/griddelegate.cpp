/*
 * Draws and edits editor-grid cells from the roles GridModel computes. paint chooses the
 * background from the changed, highlight and selection state, then draws a bevel, the text or a
 * check mark, and the picture. createEditor opens a QLineEdit whose every textEdited writes
 * through setData, and setEditorData fills it only once. eventFilter routes keys for the open
 * editor through the view's keyDown, keyPress and mask check before the editor gets them; editor_
 * identifies that editor.
 */
#include "editors/griddelegate.h"

#include "editors/gridmodel.h"
#include "editors/gridview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

GridDelegate::GridDelegate(GridView* view)
    : QStyledItemDelegate(view)
    , view_(view)
{
}

void HighlightIfSelected(const QStyleOptionViewItem& option, bool current, QColor& background, QColor& text)
{
    // Always uses the Active colour group, so an unfocused grid still shows its current cell in
    // selection colours.
    if (current || (option.state & QStyle::State_Selected)) {
        background = option.palette.color(QPalette::Active, QPalette::Highlight);
        text = option.palette.color(QPalette::Active, QPalette::HighlightedText);
    }
}

void PaintCheckMark(QPainter* painter, const QRect& rect, const QColor& color)
{
    // s is 62% of the shorter side. For a 20×16 cell, s is about 9.9 and the pen is max(2, 1.65) =
    // 2 wide.
    const qreal s = std::min(rect.width(), rect.height()) * 0.62;
    const QPointF c = QRectF(rect).center();
    QPainterPath path;
    path.moveTo(c.x() - s * 0.45, c.y() + s * 0.02);
    path.lineTo(c.x() - s * 0.12, c.y() + s * 0.35);
    path.lineTo(c.x() + s * 0.48, c.y() - s * 0.38);
    // save/restore keeps the antialiasing and pen off the caller's painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color, std::max(2.0, s / 6.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
    painter->restore();
}

void GridDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect r = option.rect;
    const bool fixed = index.data(GridModel::FixedRole).toBool();
    const QBrush bgBrush = index.data(Qt::BackgroundRole).value<QBrush>();
    const QVariant fgValue = index.data(Qt::ForegroundRole);
    QColor text = fgValue.isValid() ? fgValue.value<QBrush>().color() : QColor(Qt::black);
    QColor background = bgBrush.color();
    bool plain = true;
    // Selection colours apply only to non-fixed, unchanged cells that allow highlighting, so a
    // changed cell stays #FF8080 even when it is current.
    if (!fixed && !index.data(GridModel::ChangedRole).toBool()
        && index.data(GridModel::HighlightRole).toBool()) {
        const QColor before = background;
        HighlightIfSelected(option, view_->currentIndex() == index, background, text);
        // plain stays true when HighlightIfSelected left the colour alone.
        plain = background == before;
    }

    painter->save();
    painter->setClipRect(r);
    // bgBrush keeps a gradient such as FixedGradient, whereas background holds only a flat colour.
    // The brush is used unless the selection replaced the colour.
    if (plain)
        painter->fillRect(r, bgBrush);
    else
        painter->fillRect(r, background);
    if (fixed) {
        // The raised look of fixed cells.
        painter->setPen(QColor(Qt::white));
        painter->drawLine(r.topLeft(), r.topRight());
        painter->drawLine(r.topLeft(), r.bottomLeft());
        painter->setPen(GridColors::Gray);
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->drawLine(r.topRight(), r.bottomRight());
    }
    const QPoint off = index.data(GridModel::TextOffsetRole).toPoint();
    if (index.data(GridModel::CheckRole).toBool()) {
        // The check mark ignores the horizontal offset and only moves down.
        PaintCheckMark(painter, r.translated(0, off.y()), text);
    } else {
        painter->setFont(option.font);
        painter->setPen(text);
        const QRect tr = r.adjusted(off.x(), off.y(), 0, 0);
        painter->drawText(
            tr, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
    }
    const QVariant picture = index.data(GridModel::PictureRole);
    if (picture.isValid())
        painter->drawPixmap(
            r.topLeft() + index.data(GridModel::PictureOffsetRole).toPoint(), picture.value<QPixmap>());
    painter->restore();
}

QWidget* GridDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setFont(option.font);
    // An empty notation leaves a plain, unmasked editor.
    const EditMask mask = ConvertEditMask(index.data(GridModel::EditMaskRole).toString());
    if (!mask.isEmpty())
        editor->setInputMask(mask.qtMask);
    // A persistent index lets the lambda notice that the cell went away. The mask is captured by
    // value, so the lambda does not depend on this call's locals.
    const QPersistentModelIndex at(index);
    connect(editor, &QLineEdit::textEdited, editor, [editor, mask, at] {
        if (!at.isValid())
            return;
        // A masked editor hands over handlerText of displayText, so blanks and literals follow the
        // saveLiterals rule.
        const QString text = mask.isEmpty() ? editor->text() : mask.handlerText(editor->displayText());
        // at.model() is const, but setData needs a mutable model. Each keystroke is stored here,
        // which is why setModelData does nothing.
        const_cast<QAbstractItemModel*>(at.model())->setData(at, text, Qt::EditRole);
    });
    // The QPointer becomes null when the editor is destroyed, so openEditor and the filter never
    // see a dead editor.
    editor_ = editor;
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Only the opening value: while typing, the model's refreshes must not
    // reset the editor under the user's cursor.
    if (editor->property("kvrFilled").toBool())
        return;
    editor->setProperty("kvrFilled", true);
    // The cast holds because createEditor only ever makes QLineEdit editors. selectAll gives the
    // opened editor the selection that MaskRefusesKey expects.
    auto* line = static_cast<QLineEdit*>(editor);
    line->setText(index.data(Qt::EditRole).toString());
    line->selectAll();
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && object == editor_.data() && !view_->forwardingKey()) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // keyDown returning true swallows the key.
        if (view_->keyDown && view_->keyDown(ke))
            return true;
        QChar k = TypedCharacter(ke);
        if (!k.isNull()) {
            // keyPress may rewrite k through its reference or null it to swallow the key. A key
            // the mask would refuse is also swallowed, so it cannot just wipe the selection.
            if (view_->keyPress)
                view_->keyPress(k);
            if (k.isNull() || view_->maskRefuses(k))
                return true;
            // A replaced character goes to the editor in a new event with this filter removed, so
            // that event is not filtered again. The filter is reinstalled only if the editor still
            // exists.
            if (k != ke->text().at(0)) {
                QKeyEvent changed(ke->type(), ke->key(), ke->modifiers(), QString(k));
                editor_->removeEventFilter(this);
                QCoreApplication::sendEvent(editor_.data(), &changed);
                if (editor_)
                    editor_->installEventFilter(this);
                return true;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
