#pragma once
// Where page tests point the mouse on an editor grid.
#include "editors/gridview.h"

#include <QPoint>

// The centre of cell (col, row) in the grid's viewport.
inline QPoint cellCentre(const GridView* grid, int col, int row)
{
    return grid->visualRect(grid->model()->index(row, col)).center();
}
