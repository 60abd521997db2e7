#include "HelpFile.h"

namespace platform {

QString helpFileSystem() {
    return QStringLiteral("windows");
}

}  // namespace platform
