#pragma once

#include <QIcon>
#include <QPixmap>

namespace keypanel {

enum class ArrowDirection { Up, Down, Left, Right };

// The arrow keys' pictures, 16 x 16, drawn here: a black arrow for the normal state and an
// engraved grey one for the disabled state.
QPixmap arrowPixmap(ArrowDirection direction, bool enabled);
QIcon arrowIcon(ArrowDirection direction);

}  // namespace keypanel
