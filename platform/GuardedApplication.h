#pragma once

#include <QApplication>

#include "Dialogs.h"

namespace platform {

// The application object: every event handler (a click, a key, a timer tick, a window's
// creation inside an event) runs under the handler guard, so an error ends only that
// handler and the program goes on. It is the last net: an error that reaches it has unwound
// through Qt's own frames, which Qt builds without clean-ups, leaving what they held behind.
// The programs' handlers therefore catch their errors on our side of Qt (guarded()).
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    void setReporter(Dialogs* reporter) { m_reporter = reporter; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Dialogs* m_reporter = nullptr;
};

}  // namespace platform
