#pragma once

#include <QFont>

namespace programmer {

// The windows' fonts by the names they were laid out with; where a named font is not
// installed, the nearest plain sans-serif font of the system takes its place at the same
// pixel size.
QFont systemFont(int pixelSize, bool bold);
QFont sansSerifFont(int pixelSize, bool bold);

}  // namespace programmer
