#include "Fonts.h"

#include <QStringList>

namespace programmer {

namespace {
QFont Make(const QStringList& families, int pixelSize, bool bold) {
    QFont f;
    f.setFamilies(families);
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
}  // namespace

QFont SystemFont(int pixelSize, bool bold) {
    return Make({QStringLiteral("System"), QStringLiteral("DejaVu Sans"),
                 QStringLiteral("Liberation Sans"), QStringLiteral("Sans Serif")},
                pixelSize, bold);
}

QFont SansSerifFont(int pixelSize, bool bold) {
    return Make({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                 QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                 QStringLiteral("Sans Serif")},
                pixelSize, bold);
}

}  // namespace programmer
