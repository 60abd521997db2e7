#pragma once

#include <QDialog>

#include "loader/ProgrammingEngine.h"

class QLabel;
class QPushButton;

namespace platform {
class Dialogs;
}

namespace programmer {

class ProgressGauge;

// The radio communication window: the view of the programming engine. Shown modally, it
// starts a session (the radio is switched on and its loader brought up), shows the engine's
// status line and progress, offers OK at "Ready for Programming" to write the pages and
// Cancel wherever the run may be left; however it closes, the engine switches the radio off
// and closes the port. Its controls carry object names (statusLabel, progressBar, okButton,
// cancelButton).
class ProgrammingWindow : public QDialog {
    Q_OBJECT
public:
    ProgrammingWindow(platform::Dialogs& dialogs, loader::ProgrammingEngine& engine,
                      QWidget* parent = nullptr);

    const loader::ProgrammingEngine& engine() const { return m_engine; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    // At each showing: no button, the caption, and a new session.
    void startSession();
    // OK: the buttons go and the engine writes the pages.
    void confirm();

    platform::Dialogs& m_dialogs;
    loader::ProgrammingEngine& m_engine;
    QLabel* m_statusLabel = nullptr;
    ProgressGauge* m_progressBar = nullptr;
    QPushButton* m_okButton = nullptr;      // "OK", the default button
    QPushButton* m_cancelButton = nullptr;  // "Cancel", also Escape
    bool m_shown = false;                   // shown, and the session not yet closed
};

}  // namespace programmer
