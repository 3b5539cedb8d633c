/*
 * Draws a device's radio level history from journal rows. setRows stores the rows, the time span
 * and the minutes each row covers, then asks for a repaint. paintEvent maps time linearly onto the
 * width and -dBm onto the height, strong at the top. It draws the frame, the colour-step lines
 * with their labels and the span's two end times. Then, clipped to the plot, it draws each row's
 * min-to-max band and joins the row means into one path that breaks wherever rows are not
 * consecutive.
 */
#include "status/levelhistorychart.h"

#include "journal/journalquery.h"
#include "protocol/levels.h"

#include <QPainter>
#include <QPainterPath>

namespace
{
// -dBm shown from top (strong) to bottom (weak).
constexpr int Strongest = 20;
// Levels outside Strongest..Weakest map above or below the plot and are cut off by the clip
// rectangle. Level 65 lands exactly halfway down.
constexpr int Weakest = 110;
} // namespace

LevelHistoryChart::LevelHistoryChart(QWidget* parent)
    : QWidget(parent)
{
    // Ten text lines of height leave room for the plot, the labels and the time line under it.
    setMinimumHeight(fontMetrics().height() * 10);
    setAccessibleName(QStringLiteral("Historia poziomu sygnału"));
}

void LevelHistoryChart::setRows(std::vector<JournalLevelRow> rows, qint64 fromMs, qint64 toMs, int minutes)
{
    rows_ = std::move(rows);
    // A row width of zero minutes would make every row a gap and every band one pixel wide.
    minutes_ = std::max(1, minutes);
    from_ = fromMs;
    // The span is never shorter than one minute, so the x mapping and minuteWidth never divide by
    // zero or by a negative span.
    to_ = std::max(toMs, fromMs + 60000);
    update();
}

void LevelHistoryChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QFontMetrics fm = fontMetrics();
    // The left margin holds the scale labels: the width of the label for level 100, plus 8 px.
    const int left = fm.horizontalAdvance(LevelLabel(100, true)) + 8;
    const QRect plot = rect().adjusted(left, fm.height() / 2, -8, -fm.height() - 6);
    // When the widget is too small to plot in, only the white background is drawn.
    if (plot.width() < 10 || plot.height() < 10)
        return;
    const auto y = [&](double dbm) {
        return plot.top() + (dbm - Strongest) * plot.height() / double(Weakest - Strongest);
    };
    const auto x
        = [&](qint64 ms) { return plot.left() + double(ms - from_) * plot.width() / double(to_ - from_); };
    p.setPen(Qt::gray);
    p.drawRect(plot);
    // The diagnostics page's colour steps, each in the colour below it.
    for (uint8_t level : { 50, 70, 90 }) {
        const uint32_t c = LevelColor(level);
        QPen pen(QColor(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)).darker(130), 1, Qt::DashLine);
        p.setPen(pen);
        p.drawLine(QPointF(plot.left(), y(level)), QPointF(plot.right(), y(level)));
        p.setPen(Qt::black);
        p.drawText(QRect(0, int(y(level)) - fm.height() / 2, left - 4, fm.height()),
            Qt::AlignRight | Qt::AlignVCenter, LevelLabel(level, true));
    }
    p.setPen(Qt::black);
    p.drawText(QRect(plot.left(), plot.bottom() + 3, plot.width(), fm.height()), Qt::AlignLeft,
        JournalQuery::TimeText(from_).left(16));
    p.drawText(QRect(plot.left(), plot.bottom() + 3, plot.width(), fm.height()), Qt::AlignRight,
        JournalQuery::TimeText(to_).left(16));
    if (rows_.empty()) {
        p.drawText(plot, Qt::AlignCenter, QString::fromUtf8("Brak pomiarów w tym czasie."));
        return;
    }
    p.setClipRect(plot);
    // The pixels one row covers. For example, a 60-minute span over 600 px with 1-minute rows
    // gives 10 px. It is never less than 1 px.
    const double minuteWidth = std::max(1.0, 60000.0 * minutes_ * plot.width() / double(to_ - from_));
    QColor band(0x40, 0x70, 0xC0, 90);
    QPainterPath mean;
    // This start value keeps a first row from being joined to any earlier point.
    qint64 lastMinute = -2;
    for (const JournalLevelRow& r : rows_) {
        // r.minute counts minutes on the same millisecond scale as from_, so multiplying by 60000
        // places the row's left edge.
        const double x0 = x(r.minute * 60000);
        // A row whose min equals its max still gets a band 1 px high.
        p.fillRect(QRectF(x0, y(r.min), minuteWidth, std::max(1.0, y(r.max) - y(r.min))), band);
        // The mean is sum / count. The count is floored at 1, so a row with no samples does not
        // divide by zero.
        const QPointF m(x0 + minuteWidth / 2, y(double(r.sum) / std::max(1, r.count)));
        // A gap of more than a row's minutes is a gap in the line too.
        if (r.minute != lastMinute + minutes_)
            mean.moveTo(m);
        else
            mean.lineTo(m);
        lastMinute = r.minute;
    }
    p.setPen(QPen(QColor(0x10, 0x30, 0x80), 2));
    p.drawPath(mean);
}
