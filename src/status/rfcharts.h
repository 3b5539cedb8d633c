#pragma once
// Where RF levels are charted. Reply 08 draws on the "433 MHz" window while
// it shows, else on the chart page; both share one sweep state. The "RSSI"
// switch (the poll asks for 08 instead of the status) is kept here so that
// the window can drive it whether the chart page exists or not.
#include "status/chart.h"

#include <QCheckBox>
#include <QPointer>
#include <cstdint>

class CommandEngine;

class RfCharts
{
public:
    explicit RfCharts(CommandEngine& engine);

    ChartState state;
    QPointer<ChartBox> windowSurface; // PB1 of the "433 MHz" window
    QPointer<ChartBox> pageSurface; // PB1 of the chart page, when there is one
    QPointer<QCheckBox> rssiBox; // CB_RSSI of the chart page, when there is one

    // CB_RSSI ticked or not.
    void setRssi(bool on);
    // Reply 08.
    void RfLevel(uint8_t level);

private:
    CommandEngine& engine_;
};
