#pragma once

#include <QString>

namespace serial {

// What the user is told when the system refuses them a device: where (the device, and the
// port name that led to it when there is one) and how to be let in. The device's own group
// is named, as the system has it for the device behind every link: a user joins that group,
// then logs in again. Where the group cannot be told, or is root's own, the user is pointed to
// the group the serial ports belong to, "dialout". Windows has no such groups: there the user
// is sent to whoever runs the PC.
QString noPermissionText(const QString& where, const QString& device);

}  // namespace serial
