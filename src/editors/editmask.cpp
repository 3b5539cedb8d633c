/*
 * Converts the common mask notation into a Qt input mask plus a per-position list of input kinds,
 * and then uses that list to rebuild handler text and to judge typed keys. ConvertEditMask must
 * run first. handlerText, takes and MaskRefusesKey read only the EditMask it returns, whose kindAt
 * has one entry for each position the editor displays.
 */
#include "editors/editmask.h"

#include <QLineEdit>

namespace
{

// Characters with a meaning in Qt masks; as literals they need a backslash.
bool qtSpecial(QChar c)
{
    return QStringLiteral("AaNnXx90DdHhBb#><![]{}\\;").contains(c);
}

QString literal(QChar c)
{
    // Only characters that inputChar left unmapped arrive here. For example, 'H' is a Qt hex
    // character, so it becomes "\H", while '-' passes through unchanged.
    return qtSpecial(c) ? QStringLiteral("\\") + c : QString(c);
}

QChar inputChar(QChar c)
{
    // The notation's required digit '0' becomes Qt's required '9', and its optional '9' becomes
    // Qt's optional '0', so the two swap. A null result marks a literal.
    switch (c.unicode()) {
    case '0': return u'9';
    case '9': return u'0';
    case '#': return u'#';
    case 'L': return u'A';
    case 'l': return u'a';
    case 'A': return u'N';
    case 'a': return u'n';
    case 'C': return u'X';
    case 'c': return u'x';
    default: return QChar();
    }
}

} // namespace

EditMask ConvertEditMask(const QString& mask)
{
    EditMask out;
    if (mask.isEmpty())
        return out;

    // The two trailing fields; a ';' escaped by a backslash belongs to the mask.
    QString body = mask;
    QStringList fields;
    // Peels at most two fields off the end. For "9-99;1;_" the first pass takes "_" and the second
    // takes "1", leaving "9-99". Prepend keeps the fields in the order saveLiterals, blank. A mask
    // with one ';' yields one field and keeps the default blank.
    for (int n = 0; n < 2; ++n) {
        const int sep = body.lastIndexOf(u';');
        if (sep < 0 || (sep > 0 && body.at(sep - 1) == u'\\'))
            break;
        fields.prepend(body.mid(sep + 1));
        body.truncate(sep);
    }
    if (!fields.isEmpty())
        out.saveLiterals = fields.at(0) != QStringLiteral("0");
    // Only the first character counts. "99999999;0; " gives a space as the blank, and an empty
    // field keeps '_'.
    if (fields.size() > 1 && !fields.at(1).isEmpty())
        out.blank = fields.at(1).at(0);

    QString qt;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        // An escaped character is two characters in the Qt mask but one position, so kindAt gets a
        // single null entry. A lone trailing backslash is dropped.
        if (c == u'\\') {
            if (i + 1 < body.size()) {
                qt += QStringLiteral("\\") + body.at(++i);
                out.kindAt.append(QChar());
            }
        } else if (c == u'<' && i + 1 < body.size() && body.at(i + 1) == u'>') {
            qt += u'!';
            ++i;
        } else if (c == u'>' || c == u'<') {
            qt += c;
        } else if (c == u'!') {
            // Leading-blank trimming has no counterpart; the handlers skip blanks.
        } else if (c == u'_') {
            qt += u' ';
            out.kindAt.append(QChar());
        } else if (const QChar in = inputChar(c); !in.isNull()) {
            qt += in;
            out.kindAt.append(in);
        } else {
            qt += literal(c);
            out.kindAt.append(QChar());
        }
    }
    // A notation with no positions at all, for example only case markers, counts as no mask.
    if (out.kindAt.isEmpty())
        return EditMask {};
    out.qtMask = qt + u';' + out.blank;
    return out;
}

// With "9-99;1;_" and display "2-5_": '2' is kept, the literal '-' is kept, '5' is kept, and the
// blank '_' becomes a space, giving "2-5 ". The same display under ";0;" gives "25 ", which is
// then trimmed to "25".
QString EditMask::handlerText(const QString& displayText) const
{
    if (isEmpty())
        return displayText;
    QString text;
    for (int i = 0; i < kindAt.size(); ++i) {
        // Positions past the end of the display text read as blanks.
        const QChar c = i < displayText.size() ? displayText.at(i) : blank;
        if (literalAt(i)) {
            if (saveLiterals)
                text += c;
        } else {
            text += c == blank ? QChar(u' ') : c;
        }
    }
    // Without literals the text ends at its last filled position; with them
    // it keeps the whole mask, unfilled positions as blanks.
    if (!saveLiterals) {
        while (text.endsWith(u' '))
            text.chop(1);
    }
    return text;
}

// Returns true at the first input position from `from` on whose kind accepts the key. Literal
// entries are null, match no case and never accept. For "9-99", '7' is taken but '+' is refused
// everywhere.
bool EditMask::takes(QChar key, int from) const
{
    const char16_t k = key.unicode();
    const bool digit = k >= u'0' && k <= u'9';
    const bool letter = (k >= u'a' && k <= u'z') || (k >= u'A' && k <= u'Z');
    for (int i = std::max(0, from); i < kindAt.size(); ++i) {
        bool ok = false;
        switch (kindAt.at(i).unicode()) {
        case '9':
        case '0': ok = digit; break;
        case '#': ok = digit || k == u'+' || k == u'-'; break;
        case 'A':
        case 'a': ok = letter; break;
        case 'N':
        case 'n': ok = letter || digit; break;
        case 'X':
        case 'x': ok = key.isPrint() && key != blank; break;
        default: break;
        }
        if (ok)
            return true;
    }
    return false;
}

bool MaskRefusesKey(const EditMask& mask, QChar key, const QLineEdit* field)
{
    // An empty mask, control characters and DEL are never refused.
    if (mask.isEmpty() || key.unicode() < u' ' || key.unicode() == 0x7F)
        return false;
    // Without a selection the mask refuses the key and nothing changes.
    if (field && !field->hasSelectedText())
        return false;
    // The search starts at the selection, because positions before it stay as they are. A null
    // field searches from position 0.
    return !mask.takes(key, field ? field->selectionStart() : 0);
}
