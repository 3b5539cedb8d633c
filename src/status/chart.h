#pragma once
// The live strip charts: one column per reply, sweeping left to right over a
// black surface. Columns are painted into an image that the widget shows, so
// the history survives covering, moving and repainting the window.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>

constexpr int ChannelCount = 10; // A..J

// The colour of each trace A..J as 0xRRGGBB.
extern const std::array<uint32_t, ChannelCount> ChannelColors;

// 0xRRGGBB as a colour.
QColor RgbColor(uint32_t rgb);
// Background and text colours of a strip or label (the charts' black panels).
void SetPanelColours(QWidget* widget, const QColor& background, const QColor& text);

// What every surface shares: the width last drawn and each channel's last
// plotted height.
struct ChartState {
    int lastWidth = 0;
    std::array<int, ChannelCount> last {};
};

// A drawing area and its sweep column.
struct ChartSurface {
    QImage image; // at the screen's device pixel ratio
    int x = 0;

    // In device-independent pixels.
    int width() const;
    int height() const;
    // A new size keeps what fits; the rest is black.
    void resize(const QSize& size, qreal devicePixelRatio);
};

// One column of the chart. values are on the 0..1000 scale (larger ones are
// drawn at the top); mask bit i selects channel i (A = bit 0).
void ChartColumn(ChartState& state, ChartSurface& surface, const std::array<uint16_t, ChannelCount>& values,
    uint16_t mask);

// A black area showing a chart surface (PB1 of the chart page and of the
// "433 MHz" window).
class ChartBox : public QWidget
{
    Q_OBJECT
public:
    explicit ChartBox(QWidget* parent = nullptr);

    ChartSurface& surface() { return surface_; }
    // Draws one column and shows it.
    void column(ChartState& state, const std::array<uint16_t, ChannelCount>& values, uint16_t mask);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ChartSurface surface_;
};
