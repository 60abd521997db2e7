#pragma once

#include <QApplication>

#include "Dialogs.h"

namespace platform {

// The application object: every event handler (a click, a key, a timer tick, a window's
// creation inside an event) runs under the handler guard, so an error ends only that
// handler and the program goes on. Qt itself never sees an exception.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    void setReporter(Dialogs* reporter) { m_reporter = reporter; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Dialogs* m_reporter = nullptr;
};

}  // namespace platform
