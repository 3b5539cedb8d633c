#include "editors/editmask.h"

namespace
{

// Characters with a meaning in Qt masks; as literals they need a backslash.
bool qtSpecial(QChar c)
{
    return QStringLiteral("AaNnXx90DdHhBb#><![]{}\\;").contains(c);
}

QString literal(QChar c)
{
    return qtSpecial(c) ? QStringLiteral("\\") + c : QString(c);
}

QChar inputChar(QChar c)
{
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
    for (int n = 0; n < 2; ++n) {
        const int sep = body.lastIndexOf(u';');
        if (sep < 0 || (sep > 0 && body.at(sep - 1) == u'\\'))
            break;
        fields.prepend(body.mid(sep + 1));
        body.truncate(sep);
    }
    if (!fields.isEmpty())
        out.saveLiterals = fields.at(0) != QStringLiteral("0");
    if (fields.size() > 1 && !fields.at(1).isEmpty())
        out.blank = fields.at(1).at(0);

    QString qt;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == u'\\') {
            if (i + 1 < body.size()) {
                qt += QStringLiteral("\\") + body.at(++i);
                out.literalAt.append(true);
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
            out.literalAt.append(true);
        } else if (const QChar in = inputChar(c); !in.isNull()) {
            qt += in;
            out.literalAt.append(false);
        } else {
            qt += literal(c);
            out.literalAt.append(true);
        }
    }
    if (out.literalAt.isEmpty())
        return EditMask {};
    out.qtMask = qt + u';' + out.blank;
    return out;
}

QString EditMask::handlerText(const QString& displayText) const
{
    if (isEmpty())
        return displayText;
    QString text;
    for (int i = 0; i < literalAt.size(); ++i) {
        const QChar c = i < displayText.size() ? displayText.at(i) : blank;
        if (literalAt.at(i)) {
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
