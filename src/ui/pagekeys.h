#pragma once
// Ctrl+Tab and Ctrl+PgDown go to the next page, Ctrl+Shift+Tab and Ctrl+PgUp
// to the previous one, from wherever the focus is in the window: grids,
// lists, combo boxes and spin boxes would otherwise keep these keys.
class QTabWidget;

void AddPageKeys(QTabWidget* pages);
