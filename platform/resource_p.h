// What the resource handles hold. Inside the platform layer only.
#pragma once

#include <QImage>
#include <QPainterPath>

class TBitmap {
public:
    QImage image;  // QImage::Format_Mono
};

class TIcon {
public:
    QImage image;
};

#include <vector>

// Each shape on its own: filled one by one, shapes that overlap need no
// common orientation, and curves stay curves.
class TPath {
public:
    std::vector<QPainterPath> shapes;
};
