#pragma once

#include <QWidget>

namespace programmer {

// A window of its own beside the program's main window (the bench, the run record): Escape
// closes it, and so does the close of its owner, as every way it is closed goes through
// close() and so through closeEvent().
class CompanionWindow : public QWidget {
    Q_OBJECT
public:
    explicit CompanionWindow(QWidget* parent = nullptr);

    // The window closes when owner closes: the program's main window.
    void closeWith(QWidget& owner) { owner.installEventFilter(this); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace programmer
