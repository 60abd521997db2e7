#pragma once

#include <QApplication>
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

// Runs fn; an error that escapes it ends it and becomes the unhandled-error report.
// Returns false when fn was ended by an error.
template <class Fn>
bool Guarded(Dialogs* reporter, Fn&& fn);

// Text of the error held in p, for the report.
QString ErrorText(std::exception_ptr p);
void Report(Dialogs* reporter, std::exception_ptr p);

template <class Fn>
bool Guarded(Dialogs* reporter, Fn&& fn) {
    try {
        fn();
        return true;
    } catch (...) {
        Report(reporter, std::current_exception());
        return false;
    }
}

// The application object: every event handler (a click, a key, a timer tick, a window's
// creation inside an event) runs under the guard, so an error ends only that handler and
// the program goes on. Qt itself never sees an exception.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    void setReporter(Dialogs* reporter) { m_reporter = reporter; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Dialogs* m_reporter = nullptr;
};

}  // namespace platform
