/*
 * Keyboard page switching for a tab widget: four shortcuts, live anywhere in the window, step to
 * the next or previous tab that is visible and enabled, wrapping round the ends.
 */
#include "ui/pagekeys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTabWidget>

namespace
{
// The next page a user can see, around the end.
void step(QTabWidget* pages, int by)
{
    const int count = pages->count();
    for (int i = 1; i < count; ++i) {
        // The double modulo keeps the index in range when by is -1. At tab 0 of 5, ((0 - 1) % 5 +
        // 5) % 5 = 4.
        const int at = ((pages->currentIndex() + by * i) % count + count) % count;
        if (pages->isTabVisible(at) && pages->isTabEnabled(at)) {
            pages->setCurrentIndex(at);
            return;
        }
    }
}
} // namespace

void AddPageKeys(QTabWidget* pages)
{
    const struct {
        QKeyCombination key;
        int by;
    } keys[] = { { Qt::CTRL | Qt::Key_Tab, 1 }, { Qt::CTRL | Qt::Key_PageDown, 1 },
        { Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1 }, { Qt::CTRL | Qt::Key_PageUp, -1 } };
    for (const auto& k : keys) {
        auto* s = new QShortcut(QKeySequence(k.key), pages);
        s->setContext(Qt::WindowShortcut);
        QObject::connect(s, &QShortcut::activated, pages, [pages, by = k.by] { step(pages, by); });
    }
}
