#pragma once
// Edit masks of the editor grids and masked fields, written in the common
// notation "mask;saveLiterals;blank" ("99999999;0; ", "9-99;1;_"), turned
// into a Qt input mask plus what is needed to rebuild the text the page
// handlers expect:
//   - unfilled positions read as blanks;
//   - saveLiterals 1: literal characters are part of that text, which keeps
//     the mask's full length ("9-99;1;_" hands "2-5" over as "2-5 ");
//   - saveLiterals 0: only the input positions, trailing blanks dropped.
// Usage: GridCell::editMask takes the notation as it is; the grid delegate
// converts it. A masked QLineEdit outside a grid: setInputMask(qtMask), pass
// handlerText(displayText()) to the handler and drop the keys for which
// MaskRefusesKey is true.
// Notation: 0 digit, 9 optional digit, # optional digit or sign, L/l letter,
// A/a letter or digit, C/c any character (upper case = required), > and <
// case conversion, <> no conversion, \x the literal x, _ a literal blank,
// ! ignored; everything else is a literal.
#include <QChar>
#include <QList>
#include <QString>

class QLineEdit;

struct EditMask {
    QString qtMask; // for QLineEdit::setInputMask; empty = no mask
    bool saveLiterals = true;
    QChar blank = u'_';
    // One entry per position of the mask: the Qt mask character of an input
    // position, a null QChar for a literal.
    QList<QChar> kindAt;

    bool isEmpty() const { return qtMask.isEmpty(); }
    bool literalAt(int position) const { return kindAt.at(position).isNull(); }
    // The handler text for an editor's displayText().
    QString handlerText(const QString& displayText) const;
    // Whether an input position from `from` on takes key as a character of
    // its own. Blanks and literals are not taken: typed over a selection they
    // only clear it. Letters and digits are ASCII ones, the only ones the
    // handlers read.
    bool takes(QChar key, int from = 0) const;
};

EditMask ConvertEditMask(const QString& mask);

// A printable key that would only wipe the masked field: the field has text
// selected (a grid cell's editor opens with all of it selected; pass null
// for an editor not open yet) and no input position from the selection on
// takes the key. Qt's masked QLineEdit removes the selection before it
// refuses such a key, and the handler would then store the emptied text.
bool MaskRefusesKey(const EditMask& mask, QChar key, const QLineEdit* field);
