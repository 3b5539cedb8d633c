#include "config/controlleridentity.h"

QString ControllerIdentity::versionNumber() const
{
    if (versionText.size() > 4)
        return QString::fromLatin1(versionText.left(4));
    return QStringLiteral("1.00");
}

bool ControllerIdentity::hasOutputModes() const
{
    return QString::compare(versionNumber(), QStringLiteral("1.01"), Qt::CaseSensitive) >= 0;
}
