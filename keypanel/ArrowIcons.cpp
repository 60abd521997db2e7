#include "ArrowIcons.h"

#include <QPainter>
#include <QPolygonF>
#include <QTransform>

namespace keypanel {

namespace {

constexpr int kSize = 16;

// An arrow pointing up in a 16 x 16 box: a head of 5 rows over a shaft of 5 rows.
QPolygonF upArrow() {
    return QPolygonF({{8, 2}, {14, 8}, {10.5, 8}, {10.5, 14}, {5.5, 14}, {5.5, 8}, {2, 8}});
}

QPolygonF arrow(ArrowDirection direction) {
    int degrees = 0;
    switch (direction) {
        case ArrowDirection::Up:
            degrees = 0;
            break;
        case ArrowDirection::Right:
            degrees = 90;
            break;
        case ArrowDirection::Down:
            degrees = 180;
            break;
        case ArrowDirection::Left:
            degrees = 270;
            break;
    }
    QTransform t;
    t.translate(kSize / 2.0, kSize / 2.0);
    t.rotate(degrees);
    t.translate(-kSize / 2.0, -kSize / 2.0);
    return t.map(upArrow());
}

void fill(QPainter& p, const QPolygonF& shape, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(shape);
}

}  // namespace

QPixmap arrowPixmap(ArrowDirection direction, bool enabled) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPolygonF shape = arrow(direction);
    if (enabled) {
        fill(p, shape, Qt::black);
    } else {
        // Engraved: a white copy one pixel down and right under a grey one.
        fill(p, shape.translated(1, 1), Qt::white);
        fill(p, shape, QColor(128, 128, 128));
    }
    return pixmap;
}

QIcon arrowIcon(ArrowDirection direction) {
    QIcon icon;
    icon.addPixmap(arrowPixmap(direction, true), QIcon::Normal);
    icon.addPixmap(arrowPixmap(direction, false), QIcon::Disabled);
    return icon;
}

}  // namespace keypanel
