#pragma once

#include <QDialog>

#include "platform/Platform.h"
#include "platform/StepTimer.h"

class QFrame;
class QLabel;
class QPushButton;

namespace programmer {

// The About box: names the program and its version, carries the copyright line and the
// program's icon, and scrolls the banner from right to left through the strip at its top.
// The banner stands still for 2 seconds after the box is shown, then moves 2 pixels at every
// tick of Timer1 (1 ms); once it has left the strip on the left it comes back in on the
// right.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(const platform::Platform& p, QWidget* parent = nullptr);

    void FormShow();
    void Timer1Timer();
    void FormClose();

    // The banner's left edge, relative to the strip.
    int BannerLeft() const;

    QFrame* Panel1;
    QWidget* Panel2;  // the banner strip; what lies outside it is not drawn
    QLabel* Image1;   // the banner
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Copyright;
    QPushButton* OKButton;
    platform::StepTimer Timer1;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

}  // namespace programmer
