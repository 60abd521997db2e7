#pragma once

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace platform {

// The arguments a program was started with, after its own name, as text. Linux hands a
// program bytes: argv, read as the file functions read names. Windows hands it its command
// line as wide text, and argv only in the ANSI code page, which has no room for a Cyrillic,
// Greek or CJK name on a Western PC (it becomes question marks and names no file): there they
// come from the wide command line, less the window system's options that an application object
// has taken out of argv by then.
QStringList programArguments(int argc, char** argv);

// The bytes of an argument that are no text (on Linux a name that is not valid UTF-8): as text
// it would name another file or none, so it is refused with its bytes shown. Nothing for an
// argument that is text, and on Windows for every argument, since its command line is text.
std::optional<QByteArray> undecodableArgument(const char* argument);

}  // namespace platform
