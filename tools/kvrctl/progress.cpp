/*
 * Draws a percentage bar on standard error between start and finish, redrawing only when the whole
 * percent changes.
 */
#include "progress.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace
{
constexpr int BarWidth = 30;
}

Progress::Progress()
    : shown_(::isatty(STDERR_FILENO) == 1)
{
}

void Progress::start(const QString& label, int min, int max)
{
    label_ = label;
    min_ = min;
    // At least min+1, so draw never divides by zero.
    max_ = std::max(max, min + 1);
    position_ = min;
    drawnPercent_ = -1;
    active_ = true;
    draw();
}

void Progress::position(int position)
{
    position_ = std::clamp(position, min_, max_);
    draw();
}

void Progress::finish()
{
    if (shown_ && active_) {
        position_ = max_;
        draw();
        std::fputs("\n", stderr);
    }
    active_ = false;
}

void Progress::draw()
{
    if (!shown_ || !active_)
        return;
    // With min 0, max 200 and position 50 this gives 25 percent and 7 of 30 cells filled; 100LL
    // keeps the product from overflowing int.
    const int percent = int(100LL * (position_ - min_) / (max_ - min_));
    if (percent == drawnPercent_)
        return;
    drawnPercent_ = percent;
    const int filled = percent * BarWidth / 100;
    const QByteArray bar = QByteArray(filled, '#') + QByteArray(BarWidth - filled, '.');
    std::fprintf(stderr, "\r%s [%s] %3d%%", label_.toUtf8().constData(), bar.constData(), percent);
    std::fflush(stderr);
}
