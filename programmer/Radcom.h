#pragma once

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <cstdint>
#include <memory>

#include "image/ProgramImage.h"
#include "image/Records.h"
#include "platform/Platform.h"
#include "platform/StepTimer.h"
#include "programmer/RunSettings.h"
#include "serial/Sci.h"

namespace programmer {

// The radio communication window: the only place where RADLOAD talks to the radio. Shown
// modally, it opens the port, switches the radio on and brings up the radio's loader one
// step per tick of Timer1 (wake-up, wake reply, handshake, boot code, ready); its OK button
// then writes the program image page by page, one step per tick of Timer3. However it
// closes, the radio is switched off and the port closed.
class TRadComForm : public QDialog {
    Q_OBJECT
public:
    TRadComForm(const platform::Platform& p, serial::TSerial& serial, const RunSettings& settings,
                QWidget* parent = nullptr);
    ~TRadComForm() override;

    void FormCreate();
    void Connect();
    void Timer1Timer();
    void FormShow();
    void FormClose();
    void StartWriting();
    void BitBtn1Click();
    void Timer3Timer();

    // Controls, in their laid-out order.
    platform::StepTimer Timer1;  // boot sequence
    QLabel* Label1;
    QProgressBar* Gauge1;
    QPushButton* BitBtn1;        // "OK", the default button
    QPushButton* BitBtn2;        // "Cancel"
    platform::StepTimer Timer3;  // page write sequence

    // The step the next tick of Timer1 performs: 5, 1, 2, 3, 4; 0 = idle.
    std::int16_t BootState = 0;
    // Unanswered polls of the step waiting for the radio (boot step 4, page steps 1 and 2).
    std::int16_t TimeoutTicks = 0;
    // The step the next tick of Timer3 performs: 0 page selection, 1 header acknowledge,
    // 2 page acknowledge.
    std::int16_t WriteState = 0;
    std::int16_t CurrentPage = 0;
    std::uint8_t PageSum = 0;

    image::RecordLine RecordLine;
    image::PageMap PageMap{};
    // Held only while a page write sequence runs.
    std::unique_ptr<image::ImageBuffer> ImageBuffer;

    // The files the window reads, from the current directory.
    static constexpr const char* kBootFileName = "boot.obj";

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    // Ends the modal window with the cancel result once the running handler has returned.
    void CloseWindow();
    // One call of ReadComPort; the first byte received (NoDataMarker when nothing came).
    std::uint8_t Poll();
    // Counts a poll as unanswered unless bytes are still on their way out on the line: the
    // radio cannot have answered what it has not yet received.
    void CountPoll();
    void BootDownload();
    void SendPage();
    // Page steps 1 and 2 when the first byte is not the acknowledge.
    void PageNotAcknowledged(std::uint8_t first, const char* timeoutText);
    // A stop that leaves no timer running: the user closes the window with Cancel.
    void OfferCancel();

    platform::Scheduler& m_scheduler;
    platform::Dialogs& m_dialogs;
    serial::TSerial& m_serial;
    const RunSettings& m_settings;
    platform::Scheduler::Handle m_pendingClose = 0;
    bool m_showing = false;  // shown, and FormClose has not yet run for this showing
};

}  // namespace programmer
