#pragma once
// Words that several places show: the editor grids' headers, the pages'
// group and page titles, and the configuration report that speaks of them.
// One spelling for all of them.
#include <QString>

namespace Words
{
inline const QString Name = QStringLiteral("Nazwa");
inline const QString Serial = QStringLiteral("Nr seryjny");
inline const QString ContactType = QStringLiteral("NO/NC");
inline const QString ControlMode = QStringLiteral("Sterowanie");
inline const QString Time = QStringLiteral("Czas");
inline const QString DetectorType = QStringLiteral("Typ czujki");
inline const QString Output = QStringLiteral("Wyjście");
inline const QString Supervision = QStringLiteral("Kontr. obecn.");
inline const QString Link = QStringLiteral("Konf.");
inline const QString OwnConfiguration = QStringLiteral("ORG.");
inline const QString Key = QStringLiteral("klawisz");
inline const QString Signalling = QStringLiteral("Sygn. akustyczna/optyczna");
inline const QString Priority = QStringLiteral("Priorytet");

inline const QString PasswordTitle = QStringLiteral("Hasło serwisowe");
inline const QString OutputsTitle = QStringLiteral("Wyjścia");
inline const QString TimesTitle = QStringLiteral("Czasy");
inline const QString LinkLossTitle = QStringLiteral("Maks. czas braku łączności");
inline const QString DetectorsTitle = QStringLiteral("Czujki");
inline const QString RemotesTitle = QStringLiteral("Piloty");
inline const QString InputsTitle = QStringLiteral("Wejścia");
inline const QString SirensTitle = QStringLiteral("Sygnalizatory");
} // namespace Words
