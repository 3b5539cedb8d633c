/*
 * Draws the sweeping strip chart. ChartColumn paints one column per call into a ChartSurface's
 * image at its sweep position x, and ChartState carries each channel's previous height so the
 * traces join up. ChartBox shows that image. ChartBox::column resizes the surface to the widget
 * before each column, and resizeEvent does the same, so the image follows the widget's size and
 * pixel ratio.
 */
#include "status/chart.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

const std::array<uint32_t, ChannelCount> ChannelColors
    = { 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0xFFFFFF, 0xFF00FF, 0xD9E9EA, 0xFF8000, 0xFF80FF, 0x8000FF };

namespace
{
constexpr int FullScale = 1000;
constexpr int GridSteps = 20; // a dot every 5 % of the plot height
constexpr int MiddleStep = 10; // the 50 % line is drawn in every column
constexpr int DotEvery = 5;
constexpr int MarkEvery = 50;
constexpr int BigMarkEvery = 500;
const QColor GridBlue(0x00, 0x00, 0x80);
const QColor MarkGreen(0x00, 0x80, 0x00);
const QColor MarkLime(0x00, 0xFF, 0x00);
const QColor Cursor(0xC0, 0xC0, 0xC0);

} // namespace

QColor RgbColor(uint32_t rgb)
{
    // 0xFF8000 gives red 255, green 128 and blue 0.
    return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

void SetPanelColours(QWidget* widget, const QColor& background, const QColor& text)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    widget->setPalette(p);
    // Without auto-fill the Window colour would not be painted behind the widget.
    widget->setAutoFillBackground(true);
}

int ChartSurface::width() const
{
    // Rounded device-independent size. A null image gives 0, which makes ChartColumn draw nothing.
    return image.isNull() ? 0 : int(std::lround(image.deviceIndependentSize().width()));
}

int ChartSurface::height() const
{
    return image.isNull() ? 0 : int(std::lround(image.deviceIndependentSize().height()));
}

void ChartSurface::resize(const QSize& size, qreal devicePixelRatio)
{
    // Device pixels: 200 x 100 at ratio 1.5 is 300 x 150. An unchanged size and ratio keeps the
    // image as it is.
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    if (!image.isNull() && image.size() == pixels && image.devicePixelRatio() == devicePixelRatio)
        return;
    QImage next(pixels, QImage::Format_RGB32);
    next.setDevicePixelRatio(devicePixelRatio);
    next.fill(Qt::black);
    // The old picture is copied to the top-left only when the ratio is unchanged. After a ratio
    // change the chart starts black.
    if (!image.isNull() && image.devicePixelRatio() == devicePixelRatio) {
        QPainter p(&next);
        p.drawImage(QPoint(0, 0), image);
    }
    image = next;
}

void ChartColumn(
    ChartState& state, ChartSurface& surface, const std::array<uint16_t, ChannelCount>& values, uint16_t mask)
{
    const int w = surface.width();
    const int ht = surface.height();
    if (w <= 0 || ht <= 0)
        return;
    QPainter p(&surface.image);
    // 1. A surface of another width starts afresh at the left.
    if (w != state.lastWidth) {
        surface.x = 0;
        p.fillRect(QRect(0, 0, w, ht), Qt::black);
    }
    state.lastWidth = w;
    // Columns are 0 .. w - 1: one at w would be drawn off the surface and
    // its value lost.
    if (surface.x >= w)
        surface.x = 0;
    int& x = surface.x;
    // 2. Plot height and scaled values.
    const int plot = int(ht * 0.9);
    std::array<int, ChannelCount> h {};
    for (int c = 0; c < ChannelCount; ++c)
        h[size_t(c)] = std::min<int>(values[size_t(c)], FullScale) * plot / FullScale;
    // g is 10 % of the plot (18 for a plot of 180). Dots step by g / 2, so k from 0 to 20 runs
    // from the bottom of the plot to its top.
    const int g = plot * 100 / FullScale;
    // 3. Erase the column.
    p.fillRect(QRect(x, 0, 1, ht), Qt::black);
    // 4. Grid dots.
    const QColor dot = x % BigMarkEvery == 0 ? MarkLime : x % MarkEvery == 0 ? MarkGreen : GridBlue;
    for (int k = 0; k <= GridSteps; ++k) {
        // The 50 % line gets a dot in every column; the other dots appear in every fifth column.
        // Even k get 2-pixel dots.
        if (k != MiddleStep && x % DotEvery != 0)
            continue;
        const int size = k % 2 == 0 ? 2 : 1;
        p.fillRect(QRect(x, plot - (k * g) / 2, size, size), dot);
    }
    // 5. Traces from the previous column.
    for (int c = 0; c < ChannelCount; ++c) {
        if (!(mask & (1u << c)))
            continue;
        p.setPen(QPen(RgbColor(ChannelColors[size_t(c)]), 1));
        // At x = 0 the line starts at column -1, off the surface. Only selected channels update
        // last, so a channel switched back on joins from the height it had when it was last drawn.
        p.drawLine(QPoint(x - 1, plot - state.last[size_t(c)]), QPoint(x, plot - h[size_t(c)]));
        state.last[size_t(c)] = h[size_t(c)];
    }
    // 6. The cursor one column ahead, at the left edge after the last column.
    ++x;
    if (x >= w)
        x = 0;
    // Step 3 erases this cursor at the next call.
    p.fillRect(QRect(x, 0, 1, ht), Cursor);
}

ChartBox::ChartBox(QWidget* parent)
    : QWidget(parent)
{
    // Marked opaque because paintEvent fills the whole update area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetPanelColours(this, Qt::black, Qt::white);
    setMinimumSize(40, 40);
}

void ChartBox::column(ChartState& state, const std::array<uint16_t, ChannelCount>& values, uint16_t mask)
{
    // Resizing first keeps the column on a surface that matches the widget's current size.
    surface_.resize(size(), devicePixelRatioF());
    ChartColumn(state, surface_, values, mask);
    update();
}

void ChartBox::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), Qt::black);
    if (!surface_.image.isNull())
        p.drawImage(QPoint(0, 0), surface_.image);
}

void ChartBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    surface_.resize(size(), devicePixelRatioF());
}
