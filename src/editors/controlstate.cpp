/*
 * EnableControl and DisableControl switch a widget's enabled state together with its look. Line
 * edits, text edits, spin boxes and list views are also made read-only (lists by setting their
 * edit triggers aside), and those, combo boxes and table views are repainted: base and text
 * colours while on, button-face and dark colours while off. Other widgets only change their
 * enabled state, and a null control is ignored.
 */
#include "editors/controlstate.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>

namespace
{
// Edit, masked edit, memo, list box, spin box.
bool setReadOnly(QWidget* w, bool on)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(on);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setReadOnly(on);
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        t->setReadOnly(on);
    else if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
        s->setReadOnly(on);
    else if (auto* l = qobject_cast<QListView*>(w)) {
        // A list has no read-only switch: its edit triggers are put aside.
        const char* saved = "kvrEditTriggers";
        // Triggers are saved only once, so disabling twice does not overwrite the saved value with
        // NoEditTriggers.
        if (on && !l->property(saved).isValid()) {
            l->setProperty(saved, int(l->editTriggers()));
            l->setEditTriggers(QAbstractItemView::NoEditTriggers);
        } else if (!on && l->property(saved).isValid()) {
            l->setEditTriggers(QAbstractItemView::EditTriggers(l->property(saved).toInt()));
            l->setProperty(saved, QVariant());
        }
    } else
        return false;
    return true;
}

void setColours(QWidget* w, QPalette::ColorRole background, QPalette::ColorRole text)
{
    // Colours come from the application palette for this widget's class, not from the widget's own
    // possibly changed palette.
    const QPalette system = QApplication::palette(w);
    QPalette p = w->palette();
    // The same colours go into every group, so a disabled widget shows the chosen pair instead of
    // the style's disabled colours.
    for (QPalette::ColorGroup g : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        p.setColor(g, QPalette::Base, system.color(QPalette::Active, background));
        p.setColor(g, QPalette::Text, system.color(QPalette::Active, text));
    }
    w->setPalette(p);
}

void setState(QWidget* w, bool on)
{
    if (!w)
        return;
    w->setEnabled(on);
    const bool editLike = setReadOnly(w, !on);
    if (editLike || qobject_cast<QComboBox*>(w) || qobject_cast<QTableView*>(w)) {
        if (on)
            setColours(w, QPalette::Base, QPalette::Text);
        else
            setColours(w, QPalette::Button, QPalette::Dark);
    }
}
} // namespace

void EnableControl(QWidget* control)
{
    setState(control, true);
}

void DisableControl(QWidget* control)
{
    setState(control, false);
}
