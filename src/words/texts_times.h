#pragma once
// Texts of the times kept in the configuration: output timers (minutes,
// seconds) and the maximum time without communication (hours, minutes).
#include <QString>

QString HoursWord(); // "godz."
QString MinutesWord(); // "min."
QString SecondsWord(); // "sek."

// "05 min. 30 sek."
QString TimerText(int minutes, int seconds);
// "00 godz. 20 min."
QString LinkLossText(int hours, int minutes);
// A siren's signalling time, minutes at least one digit: "1 min. 30 sek."
QString SirenTimeText(int minutes, int seconds);
