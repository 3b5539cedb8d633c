/*
 * Number and text helpers built on QString and QLocale. Hex conversion keeps an even digit count
 * and ignores characters that are not hex digits. ParseCount reads a decimal prefix and saturates
 * at the 32-bit maximum. The pad functions wrap Qt's justify calls, which leave longer text
 * untruncated. FileSafeText maps characters through a fixed table before replacing those a file
 * name must not hold. LongTimeText removes time-zone fields from the locale's long time format.
 */
#include "config/textutil.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <limits>

QString HexText(uint64_t value)
{
    QString digits = QString::number(value, 16).toUpper();
    // An odd count gets a leading zero: 0xABC gives "ABC", then "0ABC".
    if (digits.size() % 2 != 0)
        digits.prepend(QLatin1Char('0'));
    return digits;
}

uint64_t HexValue(const QString& text)
{
    QString digits;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f'))
            digits.append(c);
    }
    // More than 16 hex digits would not fit in 64 bits, so such text gives 0 rather than a
    // truncated value.
    if (digits.isEmpty() || digits.size() > 16)
        return 0;
    return digits.toULongLong(nullptr, 16);
}

uint32_t ParseCount(const QString& text)
{
    constexpr uint64_t max = std::numeric_limits<uint32_t>::max();
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        value = std::min(max + 1, value * 10 + uint64_t(text[i].unicode() - '0'));
    // The sign is checked only after the digits are read, so "-0" and "-5" both give 0.
    if (negative)
        return 0;
    return uint32_t(std::min(value, max));
}

QString ZeroPad(const QString& text, int width)
{
    return text.rightJustified(width, QLatin1Char('0'));
}

QString PadLeft(const QString& text, int width)
{
    return text.rightJustified(width, QLatin1Char(' '));
}

QString PadRight(const QString& text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '));
}

QString PadRightWith(const QString& text, int width, QChar fill)
{
    return text.leftJustified(width, fill);
}

QString CapitalizeFirst(const QString& text, const QLocale& locale)
{
    if (text.isEmpty())
        return text;
    // Upper-casing can lengthen a character (German sharp s becomes "SS"), so only the first
    // character of the result is kept.
    return locale.toUpper(text.left(1)).left(1) + text.mid(1);
}

QString BaseName(const QString& path)
{
    // When neither separator occurs, both searches give -1 and mid(0) keeps the whole path.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name = path.mid(slash + 1);
    // Only the last extension goes: "archive.tar.gz" gives "archive.tar", and ".profile" gives an
    // empty name.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

QString EscapeMask(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() * 2);
    for (QChar c : text) {
        escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    return escaped;
}

namespace
{
struct CharMapping {
    char16_t from;
    char16_t to;
};

// Searched in order by mapFileSafe; the first matching pair wins, and characters not listed pass
// through unchanged.
constexpr CharMapping fileSafeMap[] = {
    { 0x0090, 0x0118 },
    { 0x0098, 0x015A },
    { 0x00A0, 0x0179 },
    { 0x00A4, 0x0144 },
    { 0x00A6, 0x017A },
    { 0x00A7, 0x017C },
    { 0x0104, 0x0143 },
    { 0x0141, 0x00D3 },
    { 0x015B, 0x0141 },
    { 0x0164, 0x0107 },
    { 0x0179, 0x0104 },
    { 0x017E, 0x015B },
    { 0x02C7, 0x017B },
    { 0x02D8, 0x00F3 },
    { 0x2018, 0x0119 },
    { 0x2019, 0x0142 },
    { 0x2020, 0x0105 },
    { 0x2022, 0x0106 },
};

char16_t mapFileSafe(char16_t c)
{
    for (const CharMapping& m : fileSafeMap)
        if (m.from == c)
            return m.to;
    return c;
}
} // namespace

QString FileSafeText(const QString& text)
{
    // The literal's terminating zero is part of the array, so the loop below skips entries equal
    // to 0.
    static constexpr char16_t forbidden[] = u"*,./:<>?\\|";
    QString safe;
    safe.reserve(text.size());
    for (QChar c : text) {
        // Mapping comes first, so a character the table maps onto a forbidden one is also replaced
        // with "_".
        const char16_t mapped = mapFileSafe(c.unicode());
        bool replace = false;
        for (char16_t f : forbidden)
            replace = replace || (f != 0 && f == mapped);
        safe.append(replace ? QChar(u'_') : QChar(mapped));
    }
    return safe;
}

QString ShortDateText(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, QLocale::ShortFormat);
}

QString LongTimeText(const QTime& time, const QLocale& locale)
{
    // Qt's long format may end in a time-zone name; the log and its file
    // name want the clock time alone.
    QString format = locale.timeFormat(QLocale::LongFormat);
    QString cleaned;
    bool quoted = false;
    // Quote characters toggle a literal section; a "t" inside quotes is literal text and is kept.
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        // Each unquoted "t" is dropped: "HH:mm:ss t" becomes "HH:mm:ss ", and trimmed() removes
        // the space left behind.
        if (!quoted && c == QLatin1Char('t'))
            continue;
        cleaned.append(c);
    }
    return locale.toString(time, cleaned.trimmed());
}

QString TrimBlanks(const QString& text)
{
    // Every code unit up to 0x20 counts as blank, together with any character in the control
    // category.
    const auto isBlank = [](QChar c) { return c.unicode() <= 0x20 || c.category() == QChar::Other_Control; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}
