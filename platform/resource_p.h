// What the resource handles hold. Inside the platform layer only.
#pragma once

#include <QImage>

class TBitmap {
public:
    QImage image;  // QImage::Format_Mono
};

class TIcon {
public:
    QImage image;
};
