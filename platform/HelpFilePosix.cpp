#include "HelpFile.h"

namespace platform {

QString helpFileSystem() {
    return QStringLiteral("linux");
}

}  // namespace platform
