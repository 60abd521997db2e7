#include "ProgramArguments.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <QCoreApplication>

namespace platform {

namespace {

// The wide command line as the system splits it, the program's name first: the split Qt
// makes of it too.
QStringList wideCommandLine() {
    QStringList all;
    int count = 0;
    if (wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) {
            all << QString::fromWCharArray(args[i]);
        }
        ::LocalFree(args);
    }
    return all;
}

}  // namespace

QStringList programArguments(int argc, char** argv) {
    // The application object knows which arguments it took out (-platform ...).
    if (QCoreApplication::instance()) {
        return QCoreApplication::arguments().mid(1);
    }
    const QStringList all = wideCommandLine();
    if (all.size() == argc) {
        return all.mid(1);
    }
    // A command line the system splits otherwise than the run-time library did: argv it is.
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    return args;
}

std::optional<QByteArray> undecodableArgument(const char*) {
    return std::nullopt;
}

}  // namespace platform
