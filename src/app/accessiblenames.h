#pragma once
// Names for assistive tools, given once the window is built: a control
// without a name of its own takes its hint (icon-only buttons), else its
// label, the title of the group it sits in or the name of its page (grids
// and fields); a page takes its tab's text, so name the pages first. Names set on purpose (lamps carry their
// caption) are kept.
class QTabWidget;
class QWidget;

void NameForAssistiveTools(QWidget* root);
void NameForAssistiveTools(QTabWidget* pages);
