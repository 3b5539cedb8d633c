#include "app/accessiblenames.h"

#include "editors/page.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

namespace
{
bool needsName(const QWidget* w)
{
    if (!w->accessibleName().isEmpty())
        return false;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text().isEmpty(); // a button with a caption is spoken by it
    return qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QLineEdit*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

// The label that names the field, the title of its group, or the name of
// the page it fills.
QString contextName(const QWidget* w, const QWidget* root)
{
    // The text field of an editable combo box is the combo box.
    if (auto* combo = qobject_cast<const QComboBox*>(w->parentWidget()); combo && combo->lineEdit() == w)
        return combo->accessibleName().isEmpty() ? contextName(combo, root) : combo->accessibleName();
    for (const QLabel* l : root->findChildren<QLabel*>())
        if (l->buddy() == w && !l->text().isEmpty()) {
            QString text = l->text().remove(QLatin1Char('&'));
            while (text.endsWith(QLatin1Char(':')))
                text.chop(1);
            return text;
        }
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto* g = qobject_cast<const QGroupBox*>(p); g && !g->title().isEmpty())
            return g->title();
        if (qobject_cast<const Page*>(p))
            return p->accessibleName();
    }
    return {};
}
} // namespace

void NameForAssistiveTools(QWidget* root)
{
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!needsName(w))
            continue;
        QString name = w->toolTip();
        if (name.isEmpty())
            name = contextName(w, root);
        if (!name.isEmpty())
            w->setAccessibleName(name);
    }
}

void NameForAssistiveTools(QTabWidget* pages)
{
    for (int i = 0; i < pages->count(); ++i) {
        QWidget* page = pages->widget(i);
        if (page->accessibleName().isEmpty())
            page->setAccessibleName(pages->tabText(i).remove(QLatin1Char('&')));
        // A page whose caption is a code names its tab in words.
        else if (page->accessibleName() != pages->tabText(i).remove(QLatin1Char('&')))
            pages->tabBar()->setAccessibleTabName(i, page->accessibleName());
    }
}
