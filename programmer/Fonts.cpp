/*
 * Builds the windows' fonts from lists of family names, which Qt tries in order.
 */
#include "Fonts.h"

#include <QStringList>

namespace programmer {

namespace {
QFont make(const QStringList& families, int pixelSize, bool bold) {
    QFont f;
    f.setFamilies(families);
    // Guides Qt's choice when none of the families is installed.
    f.setStyleHint(QFont::SansSerif);
    // Pixels, not points, so the text keeps its size in a layout measured in pixels.
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
}  // namespace

QFont systemFont(int pixelSize, bool bold) {
    return make({QStringLiteral("System"), QStringLiteral("DejaVu Sans"),
                 QStringLiteral("Liberation Sans"), QStringLiteral("Sans Serif")},
                pixelSize, bold);
}

QFont sansSerifFont(int pixelSize, bool bold) {
    return make({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                 QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                 QStringLiteral("Sans Serif")},
                pixelSize, bold);
}

}  // namespace programmer
