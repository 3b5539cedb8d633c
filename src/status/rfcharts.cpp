/*
 * Sends each RF level reply to the chart box that is showing and mirrors the RSSI switch into the
 * engine flag and the page's check box.
 */
#include "status/rfcharts.h"

#include "protocol/commandengine.h"
#include "protocol/levels.h"

namespace
{
constexpr int RfChannel = 3; // D
}

RfCharts::RfCharts(CommandEngine& engine)
    : engine_(engine)
{
}

void RfCharts::setRssi(bool on)
{
    engine_.CB_RSSI = on;
    if (rssiBox)
        rssiBox->setChecked(on);
}

void RfCharts::RfLevel(uint8_t level)
{
    // The window's box wins while visible. A QPointer is null once its box is deleted, so target
    // can be null.
    ChartBox* target
        = windowSurface && windowSurface->isVisible() ? windowSurface.data() : pageSurface.data();
    if (!target)
        return;
    std::array<uint16_t, ChannelCount> values {};
    values[RfChannel] = RfLevelValue(level);
    target->column(state, values, uint16_t(1u << RfChannel));
}
