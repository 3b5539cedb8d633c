/*
 * Walks a window through Qt's accessibility interfaces into a flat depth-first list of
 * SpokenObject, then runs checks over that list or over the window's widgets. The list keeps the
 * tree only through each entry's depth, and pathTo and NamedAlike rebuild ancestry from those
 * depths alone. Unspoken and NamedAlike read only the list, SharedKeys reads the widgets directly,
 * and Transcript turns the list into indented text. RoleName is shared by all of them to print a
 * role.
 */
#include "screenreader.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QTabBar>
#include <QAccessibleInterface>
#include <QMap>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>

namespace
{
// Appends the object, then each child subtree with depth one higher. seen holds every QObject
// already listed, so an object reached twice is written once and a cycle cannot recurse forever;
// entries with no QObject are not tracked.
void walk(QAccessibleInterface* iface, int depth, QList<SpokenObject>& out, QSet<QObject*>& seen)
{
    if (!iface || !iface->isValid())
        return;
    QObject* object = iface->object();
    if (object) {
        if (seen.contains(object))
            return;
        seen.insert(object);
    }
    // A hidden object returns before its children are visited, so its whole subtree is dropped,
    // except that hidden cells and list items stay.
    const QAccessible::State state = iface->state();
    const QAccessible::Role role = iface->role();
    // Cells scrolled out of view are read all the same.
    if (state.invisible && role != QAccessible::Cell && role != QAccessible::ListItem)
        return;
    SpokenObject o;
    o.depth = depth;
    o.role = role;
    o.state = state;
    o.name = iface->text(QAccessible::Name);
    o.description = iface->text(QAccessible::Description);
    // Object and class names come only from widgets; for other objects they stay empty, which
    // pathTo prints as "<>".
    if (auto* w = qobject_cast<QWidget*>(object)) {
        o.objectName = w->objectName();
        o.className = QString::fromLatin1(w->metaObject()->className());
        o.handsFocusOn = w->focusProxy() != nullptr;
        o.scrolls = qobject_cast<QAbstractScrollArea*>(w) != nullptr;
    }
    out << o;
    const int n = iface->childCount();
    for (int i = 0; i < n; ++i)
        walk(iface->child(i), depth + 1, out, seen);
}

// Roles that say what a control the user can focus or press is.
bool tellsWhatItIs(QAccessible::Role role)
{
    // Any role not listed here, such as Client or Grouping, counts in Unspoken as saying nothing
    // about what the control is.
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Table:
    case QAccessible::Cell:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
    case QAccessible::PopupMenu:
    case QAccessible::MenuBar:
    case QAccessible::PageTab:
    case QAccessible::PageTabList:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Slider:
    case QAccessible::ScrollBar:
    case QAccessible::Link:
    case QAccessible::Dialog:
    case QAccessible::Window:
    case QAccessible::ToolBar:
    case QAccessible::StaticText: return true;
    default: return false;
    }
}

// Words a control of ours would have only by mistake: they are Qt's or ours
// left untranslated.
const QStringList EnglishWords { QStringLiteral("header"), QStringLiteral("close"), QStringLiteral("cancel"),
    QStringLiteral("yes"), QStringLiteral("no"), QStringLiteral("open"), QStringLiteral("save"),
    QStringLiteral("apply"), QStringLiteral("button"), QStringLiteral("table"), QStringLiteral("help") };

// Builds the ancestor chain of objects[at]: in a depth-first list the nearest earlier entry with a
// smaller depth is the parent. With depths [0, 1, 2, 1, 2] and at = 4 it takes entries 4, 3 and 0,
// skips 2 and 1, and stops at depth 0.
QString pathTo(const QList<SpokenObject>& objects, int at)
{
    QStringList parts;
    // Starting one deeper makes the object itself the first match.
    int depth = objects[at].depth + 1;
    for (int i = at; i >= 0 && depth > 0; --i)
        if (objects[i].depth < depth) {
            depth = objects[i].depth;
            const SpokenObject& o = objects[i];
            // Named entries print their quoted name, unnamed ones their object name in angle
            // brackets.
            parts.prepend(RoleName(o.role) + QLatin1Char(' ')
                + (o.name.isEmpty() ? QLatin1Char('<') + o.objectName + QLatin1Char('>')
                                    : QLatin1Char('"') + o.name + QLatin1Char('"')));
        }
    return parts.join(QStringLiteral(" / "));
}
} // namespace

// If root has no accessible interface, walk returns at once and the list is empty.
QList<SpokenObject> ReadAloud(QObject* root)
{
    QList<SpokenObject> out;
    QSet<QObject*> seen;
    walk(QAccessible::queryAccessibleInterface(root), 0, out, seen);
    return out;
}

QString RoleName(QAccessible::Role role)
{
    // A role value with no enum key prints as bare hexadecimal digits.
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(int(role), 16);
}

// Skips cells, list items, scroll bars, unfocusable objects and objects whose focus goes to a
// proxy; for each one left it may report a role finding and at most one name finding, because the
// name checks form one else-if chain.
QStringList Unspoken(const QList<SpokenObject>& objects)
{
    // Matches names shaped like identifiers: "save_button" matches, "Save" does not.
    static const QRegularExpression objectNameLike(QStringLiteral("^[A-Za-z]+_[A-Za-z0-9_]*$"));
    QStringList found;
    for (int i = 0; i < objects.size(); ++i) {
        const SpokenObject& o = objects[i];
        // Cells say what they show, which may be nothing; items of Qt's own
        // scroll bars and title bars are Qt's.
        if (o.role == QAccessible::Cell || o.role == QAccessible::ListItem
            || o.role == QAccessible::ScrollBar)
            continue;
        // The focus lands on the proxy, never on it.
        if (!o.state.focusable || o.handsFocusOn)
            continue;
        const QString path = pathTo(objects, i);
        // A focusable scroll area reads as Client, which is accepted because what it says comes
        // from its children.
        if (!tellsWhatItIs(o.role) && !(o.scrolls && o.role == QAccessible::Client))
            found << QStringLiteral("role %1 says nothing: %2").arg(RoleName(o.role), path);
        // Trimmed, so a name of only spaces counts as empty; for the English check it is also
        // lowercased with '&' removed, so "&Cancel" matches "cancel".
        const QString name = o.name.trimmed();
        // An empty text that can be selected has nothing to say yet.
        if (name.isEmpty() && o.role != QAccessible::StaticText)
            found << QStringLiteral("no name: ") + path;
        else if (name == o.objectName || objectNameLike.match(name).hasMatch())
            found << QStringLiteral("object name for a name: ") + path;
        else if (EnglishWords.contains(name.toLower().remove(QLatin1Char('&'))))
            found << QStringLiteral("name in English: ") + path;
    }
    return found;
}

// Keys each focusable, named control by its nearest named Grouping ancestor, role and name, and
// reports keys seen more than once: two PushButtons "OK" under group "Alarm" give "2 controls read
// as Alarm: PushButton "OK"". Controls in no named group get a key that begins with ": ".
QStringList NamedAlike(const QList<SpokenObject>& objects)
{
    // A reader says the name of the group a control is in as the focus
    // enters it.
    QMap<QString, int> count;
    // Holds, for each depth on the current path, the name of the Grouping at that depth, or an
    // empty string.
    QStringList groups; // by depth
    for (const SpokenObject& o : objects) {
        // Resizing to this entry's depth drops the levels a previous deeper branch left behind, so
        // a sibling subtree never inherits its group.
        groups.resize(o.depth + 1);
        // Set before the skip below, so unfocusable entries still overwrite their level.
        groups[o.depth] = o.role == QAccessible::Grouping ? o.name : QString();
        if (!o.state.focusable || o.name.isEmpty() || o.role == QAccessible::Cell
            || o.role == QAccessible::ListItem)
            continue;
        QString group;
        // Climbs upward past unnamed levels; the object's own level is left out, so a Grouping is
        // keyed by the group above it.
        for (int d = o.depth - 1; d >= 0 && group.isEmpty(); --d)
            group = groups[d];
        ++count[group + QStringLiteral(": ") + RoleName(o.role) + QStringLiteral(" \"") + o.name
            + QLatin1Char('"')];
    }
    QStringList found;
    for (auto i = count.cbegin(); i != count.cend(); ++i)
        if (i.value() > 1)
            found << QStringLiteral("%1 controls read as %2").arg(i.value()).arg(i.key());
    return found;
}

// Maps each key sequence to the visible controls of this window that it reaches and reports keys
// with more than one. Widgets whose window() differs, such as those in a separate dialog, are left
// out. Labels count only with a buddy, group boxes only when checkable, tab bars and menu bars per
// visible tab or action, and buttons through their shortcut, which Qt sets from an '&' in the
// button text; so a label "&Name" and a button "&New" both land on Alt+N.
QStringList SharedKeys(QWidget* window)
{
    QMap<QString, QStringList> reached;
    // Text without a mnemonic yields an empty sequence and adds nothing; each control is listed by
    // object name, or class name when that is empty, with '&' removed from its text.
    const auto add = [&](const QKeySequence& key, QWidget* w, const QString& text) {
        if (!key.isEmpty())
            reached[key.toString()] << QStringLiteral("%1 \"%2\"").arg(
                w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(),
                QString(text).remove(QLatin1Char('&')));
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != window)
            continue;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->buddy())
                add(QKeySequence::mnemonic(l->text()), w, l->text());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            add(b->shortcut(), w, b->text());
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (g->isCheckable())
                add(QKeySequence::mnemonic(g->title()), w, g->title());
        } else if (auto* t = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i))
                    add(QKeySequence::mnemonic(t->tabText(i)), w, t->tabText(i));
        } else if (auto* m = qobject_cast<QMenuBar*>(w)) {
            for (QAction* a : m->actions())
                if (a->isVisible())
                    add(QKeySequence::mnemonic(a->text()), w, a->text());
        }
    }
    QStringList found;
    for (auto i = reached.cbegin(); i != reached.cend(); ++i)
        if (i.value().size() > 1)
            found << QStringLiteral("%1 reaches %2").arg(i.key(), i.value().join(QStringLiteral(", ")));
    return found;
}

// One line per object: two spaces per depth level, role, quoted name, then description in
// parentheses, states in brackets, object name in angle brackets and class name, each only when
// present. A focusable PushButton "OK" at depth 1 gives "  PushButton "OK" [focusable]".
QString Transcript(const QList<SpokenObject>& objects)
{
    QString text;
    for (const SpokenObject& o : objects) {
        QStringList states;
        if (o.state.focusable)
            states << QStringLiteral("focusable");
        if (o.state.focused)
            states << QStringLiteral("focused");
        if (o.state.disabled)
            states << QStringLiteral("disabled");
        if (o.state.checkable)
            states << QStringLiteral("checkable");
        if (o.state.checked)
            states << QStringLiteral("checked");
        if (o.state.invisible)
            states << QStringLiteral("invisible");
        text += QString(2 * o.depth, QLatin1Char(' ')) + RoleName(o.role) + QStringLiteral(" \"") + o.name
            + QLatin1Char('"');
        if (!o.description.isEmpty())
            text += QStringLiteral(" (") + o.description + QLatin1Char(')');
        if (!states.isEmpty())
            text += QStringLiteral(" [") + states.join(QStringLiteral(", ")) + QLatin1Char(']');
        if (!o.objectName.isEmpty())
            text += QStringLiteral("  <") + o.objectName + QLatin1Char('>');
        if (!o.className.isEmpty())
            text += QStringLiteral(" ") + o.className;
        text += QLatin1Char('\n');
    }
    return text;
}
