#include "NoPermissionText.h"

#include <grp.h>
#include <sys/stat.h>

#include <QFile>

namespace serial {

namespace {

// The group that owns the device; empty when it cannot be told.
QString owningGroup(const QString& device) {
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0) {
        return {};
    }
    if (const struct group* g = ::getgrgid(st.st_gid)) {
        return QString::fromLocal8Bit(g->gr_name);
    }
    return {};
}

}  // namespace

QString noPermissionText(const QString& where, const QString& device) {
    const QString group = owningGroup(device);
    if (group.isEmpty()) {
        return QStringLiteral(
                   "No permission for %1: join the group \"dialout\" (sudo adduser $USER "
                   "dialout), then log in again.")
            .arg(where);
    }
    // Membership of root's group is no remedy to offer; the serial ports' own group is.
    if (group == QLatin1String("root")) {
        return QStringLiteral(
                   "No permission for %1: it belongs to the group \"root\". Serial ports belong "
                   "to \"dialout\": join that group (sudo adduser $USER dialout), then log in "
                   "again.")
            .arg(where);
    }
    return QStringLiteral(
               "No permission for %1: join the group \"%2\" that owns it (sudo adduser $USER "
               "%2), then log in again.")
        .arg(where, group);
}

}  // namespace serial
