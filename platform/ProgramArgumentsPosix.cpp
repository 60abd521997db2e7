/*
 * Decodes argv into text on POSIX systems, and separately hands back the bytes of an argument that
 * fileNameText() rejects.
 */
#include "ProgramArguments.h"

#include "platform/FileName.h"

namespace platform {

QStringList programArguments(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    return args;
}

std::optional<QByteArray> undecodableArgument(const char* argument) {
    // A deep copy, so the bytes returned do not depend on argument's lifetime.
    const QByteArray bytes(argument);
    if (fileNameText(bytes)) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace platform
