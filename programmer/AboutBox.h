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
// tick of its timer (1 ms); once it has left the strip on the left it comes back in on the
// right. Its controls carry object names (frame, bannerStrip, banner, programIcon,
// productName, version, copyright, okButton) for whoever looks at the box from outside.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(const platform::Platform& p, QWidget* parent = nullptr);

    // The banner's left edge, relative to the strip.
    int bannerLeft() const;
    const platform::StepTimer& bannerTimer() const { return m_bannerTimer; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // At each showing: the banner at its place, still for 2 seconds.
    void startBanner();
    void bannerTick();
    void stopBanner();

    QFrame* m_frame;
    QWidget* m_bannerStrip;  // what lies outside it is not drawn
    QLabel* m_banner;
    QLabel* m_programIcon;
    QLabel* m_productName;
    QLabel* m_version;
    QLabel* m_copyright;
    QPushButton* m_okButton;
    platform::StepTimer m_bannerTimer;
};

}  // namespace programmer
