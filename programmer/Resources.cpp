/*
 * Loads the program's three pictures from its compiled-in resources and centres windows on their
 * screen. Each picture function calls initResources() first, so its caller needs no set-up of its
 * own.
 */
#include "Resources.h"

#include <QBitmap>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerRadloadResources() {
    Q_INIT_RESOURCE(radload);
}

namespace programmer {

void initResources() {
    // The static's initialiser runs once, however many pictures are asked for; the comma
    // expression gives the void call a value to store.
    static const bool registered = (registerRadloadResources(), true);
    (void)registered;
}

QPixmap radioPicture() {
    initResources();
    return QPixmap(QStringLiteral(":/radload/radio.bmp"));
}

QPixmap logoPicture() {
    initResources();
    return QPixmap(QStringLiteral(":/radload/logo.bmp"));
}

QPixmap iconPicture() {
    initResources();
    QPixmap icon(QStringLiteral(":/radload/radload.bmp"));
    if (!icon.isNull()) {
        icon.setMask(icon.createMaskFromColor(QColor(0xFF, 0x00, 0xFF)));
    }
    return icon;
}

void centreOnScreen(QWidget& window) {
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize outer = window.frameGeometry().size();
    // An outer size of 400 x 300 puts the corner 200 left of and 150 above the area's centre.
    window.move(area.center() - QPoint(outer.width() / 2, outer.height() / 2));
}

}  // namespace programmer
