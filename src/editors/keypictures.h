#pragma once
// The pictures over the key columns of the remotes grid: a remote with its
// four buttons, the ones the key stands for filled. Drawn in code at the
// pixel ratio of the screen they are shown on, so they stay sharp.
#include <QPixmap>
#include <QSize>

// Key 0..5 = buttons 1, 2, 3, 4, 1+2, 1+3: 16 x 13, the 1+2 picture 27 x 13.
QSize KeyPictureSize(int key);
// Null for a key outside 0..5.
QPixmap KeyPicture(int key, qreal devicePixelRatio);
