#pragma once
// Toolbar pictures that the style does not offer in a usable size.
#include <QIcon>

// A 9-pin serial connector.
QIcon SerialPortIcon();
