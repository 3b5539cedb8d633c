/*
 * Collects the numbers of names matching COM0 to COM99 into an ordered set that starts with 1 to
 * 4, so COM10 sorts after COM9 and not after COM1. It then writes them back out as names.
 */
#include "link/portnames.h"

#include <QRegularExpression>
#include <set>

QStringList ComPortList(const QStringList& registered)
{
    static const QRegularExpression com(QStringLiteral("^COM(0|[1-9][0-9]?)$"));
    std::set<int> numbers { 1, 2, 3, 4 };
    for (const QString& name : registered) {
        const QRegularExpressionMatch m = com.match(name);
        if (m.hasMatch())
            numbers.insert(m.captured(1).toInt());
    }
    QStringList out;
    for (int n : numbers)
        out << QStringLiteral("COM%1").arg(n);
    return out;
}
