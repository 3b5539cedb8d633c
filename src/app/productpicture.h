#pragma once
// The product picture of the about box, drawn rather than shipped as a file.
#include <QPixmap>

QPixmap ProductPicture(const QSize& size);
