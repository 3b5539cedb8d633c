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
// converts it. A masked QLineEdit outside a grid: setInputMask(qtMask) and
// pass handlerText(displayText()) to the handler.
// Notation: 0 digit, 9 optional digit, # optional digit or sign, L/l letter,
// A/a letter or digit, C/c any character (upper case = required), > and <
// case conversion, <> no conversion, \x the literal x, _ a literal blank,
// ! ignored; everything else is a literal.
#include <QChar>
#include <QList>
#include <QString>

struct EditMask {
    QString qtMask; // for QLineEdit::setInputMask; empty = no mask
    bool saveLiterals = true;
    QChar blank = u'_';
    QList<bool> literalAt; // one entry per position of the mask

    bool isEmpty() const { return qtMask.isEmpty(); }
    // The handler text for an editor's displayText().
    QString handlerText(const QString& displayText) const;
};

EditMask ConvertEditMask(const QString& mask);
