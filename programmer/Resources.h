#pragma once

#include <QPixmap>

class QWidget;

namespace programmer {

// The pictures built into the program. The resources live in a static library, so they are
// registered by hand before the first use.
void initResources();

// The radio behind the main window (292 x 295, 16 colours).
QPixmap radioPicture();
// The banner of the main window and the About box (177 x 30, 256 colours).
QPixmap logoPicture();
// The program's icon (64 x 64, 16 colours), its magenta background see-through.
QPixmap iconPicture();

// Places a window in the centre of the screen, as the dialogs are each time they are shown.
void centreOnScreen(QWidget& window);

}  // namespace programmer
