#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

#include "Dialogs.h"

namespace platform {

// An input/output failure on a text file, reported as the platform's unhandled error.
class InOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text of the error held in p, for the report.
QString errorText(std::exception_ptr p);
// The unhandled-error report of the error held in p: through the reporter's dialogs, or on
// the error stream when there are none.
void report(Dialogs* reporter, std::exception_ptr p);

// Runs fn; an error that escapes it ends it and becomes the unhandled-error report.
// Returns false when fn was ended by an error.
template <class Fn>
bool guarded(Dialogs* reporter, Fn&& fn) {
    try {
        fn();
        return true;
    } catch (...) {
        report(reporter, std::current_exception());
        return false;
    }
}

}  // namespace platform
