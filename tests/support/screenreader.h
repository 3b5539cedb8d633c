#pragma once
// Reads a window the way a screen reader does, through its accessibility
// interfaces: every object with its role, name, description and state, as
// a transcript a person can read, and what a user of a screen reader would
// miss in it.
#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

struct SpokenObject {
    int depth = 0;
    QAccessible::Role role = QAccessible::NoRole;
    QAccessible::State state;
    QString name;
    QString description;
    QString objectName; // of the widget behind it; empty for cells and items
    QString className; // of the widget behind it
    bool handsFocusOn = false; // a focus proxy takes the focus for it
    bool scrolls = false; // a scroll area: what it shows is its children
};

// Depth first, every object under root that is not hidden, table cells and
// list items included.
QList<SpokenObject> ReadAloud(QObject* root);

// A control the user can focus or press without a name, with a name that
// is an object name or a name in English, or with a role that does not say
// what it is. One line each, with the path to it.
QStringList Unspoken(const QList<SpokenObject>& objects);

// Controls of one window that read the same (role and name) although they
// are different controls: a listener cannot tell them apart.
QStringList NamedAlike(const QList<SpokenObject>& objects);

// Keys that reach more than one visible control of a window (Alt with a
// mnemonic, or a button's own shortcut): the first press goes to one of
// them and the user cannot tell which.
QStringList SharedKeys(QWidget* window);

// One line an object, indented by depth: role, name, description, state.
QString Transcript(const QList<SpokenObject>& objects);
QString RoleName(QAccessible::Role role);
