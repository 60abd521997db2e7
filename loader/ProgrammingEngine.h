#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "image/ProgramImage.h"
#include "image/Records.h"
#include "loader/LoaderProtocol.h"
#include "loader/RunEnd.h"
#include "loader/RunSettings.h"
#include "platform/Scheduler.h"
#include "platform/StepTimer.h"
#include "serial/SerialPort.h"

namespace platform {
class Dialogs;
}

namespace loader {

// The PC's side of the radio's loader protocol, one step per tick of a step timer: the boot
// sequence (radio on, wake-up, wake reply, handshake, boot code, ready) on the boot timer and,
// once the user confirms, the page write sequence (header, acknowledge, data and checksum,
// acknowledge for every marked page) on the page timer. It talks to the radio through the
// port object and to the user only through its signals, which a window or batch mode turns
// into what they show. A message is shown before the signal returns, so no step starts while
// the user reads it.
//
// One session runs from start() to close(): start() opens the port and switches the radio
// on; whichever way the session ends, close() switches the radio off (DTR and the boot line
// set) and closes the port. A run that ends by itself asks for the close (closeRequested),
// one that stops where the user must look first says so (stopped) and waits for close().
class ProgrammingEngine : public QObject {
    Q_OBJECT
public:
    enum class MessageKind {
        Error,   // an error box
        Plain,   // a plain message
        Report,  // the unhandled-error report
    };

    // How a view shows a message of the engine: an error box, a plain message or the
    // unhandled-error report of dialogs.
    static void showOn(platform::Dialogs& dialogs, MessageKind kind, const QString& text);

    // What is wrong with an object file, as the page write would say it.
    struct FileProblem {
        MessageKind kind;
        QString text;
        RunOutcome outcome;
    };
    // Reads and checks the object file name (bare, in folder) as the page write does, before
    // anything is sent: nothing when it is sound. A caller checks a file this way before a
    // session starts, so a damaged file never costs the radio a boot.
    static std::optional<FileProblem> checkObjectFile(const QString& folder, const QString& name);

    ProgrammingEngine(platform::Scheduler& scheduler, serial::SerialPort& port,
                      const RunSettings& settings, QObject* parent = nullptr);
    ~ProgrammingEngine() override;

    // Opens the port that the settings name, switches the radio on and starts the boot
    // sequence; a port that cannot be opened stops the session at once.
    void start();
    // The user confirms "Ready for Programming": the chosen file is read and its pages
    // written.
    void confirm();
    // Ends the session: timers stopped, the image released, the radio switched off and the
    // port closed. A session that had not ended yet ends as cancelled. Does nothing when no
    // session is open. It may be called while a message of the engine is up (the program
    // told to end); the step that showed it then goes no further.
    void close();
    // Ends the session as cancelled for the reason given ("SIGTERM received"), whatever
    // it was doing, and closes it. A session that had already stopped (a radio that stopped
    // answering, waiting for Cancel) keeps the end it stopped with.
    void cancel(const QString& reason);

    // Whether a session is open: started and not yet closed.
    bool isActive() const { return m_active; }
    // Whether a step of either sequence is due: the exchange is under way.
    bool isRunning() const { return m_bootTimer.enabled() || m_pageTimer.enabled(); }
    // At "Ready for Programming": waiting for confirm().
    bool isReady() const { return m_ready; }
    // Whether the page write has begun (the image is held).
    bool isWriting() const { return m_image != nullptr; }
    // Whether the pages of this session have begun; they stay begun after a stop at a page.
    bool pagesBegun() const { return m_writingStarted; }

    BootStep bootStep() const { return m_bootStep; }
    int currentPage() const { return m_currentPage; }
    // The step as the line trace names it.
    QString stepDescription() const;
    // How the session ended; nothing while it has not.
    const std::optional<RunEnd>& end() const { return m_end; }
    const image::PageMap& pageMap() const { return m_pageMap; }
    const platform::StepTimer& bootTimer() const { return m_bootTimer; }
    const platform::StepTimer& pageTimer() const { return m_pageTimer; }

Q_SIGNALS:
    // One line of status text ("Loading boot code", "Ready for Programming", "done"); empty
    // clears it.
    void statusChanged(const QString& text);
    // The progress bar appears with its scale, moves, and goes.
    void progressShown(int maximum);
    void progressChanged(int value);
    void progressHidden();
    // A message for the user; the step goes on when it returns.
    void message(loader::ProgrammingEngine::MessageKind kind, const QString& text);
    // The radio waits for the pages: confirm() or close().
    void readyForProgramming();
    // The run has ended without closing the session: the radio is still on, nothing runs,
    // and the user is to close it (later, not from inside this signal).
    void stopped(const loader::RunEnd& end);
    // The run has ended and the session is to be closed now (the step that ended it has
    // returned).
    void closeRequested();
    // The session has been closed: the radio is off and the port closed.
    void finished(const loader::RunEnd& end);

private:
    // A poll's first byte, and whether it came too early to be the radio's answer: it was
    // waiting while our own bytes were still on their way out on the line (or, at the first
    // poll after them, may have been, since something already came while they went out).
    struct Answer {
        std::uint8_t first;
        bool early;
    };

    void bootTick();
    void pageTick();
    void bootStepTick();
    void pageStepTick();
    void bootDownload();
    void startWriting();
    // Reads the object file into image and map as the page write does: what is wrong with it,
    // or nothing. sha256, when given, gets the SHA-256 of the bytes read.
    static std::optional<FileProblem> readProgram(const QString& folder, const QString& name,
                                                  image::RecordLine& line,
                                                  image::ImageBuffer& image, image::PageMap& map,
                                                  QByteArray* sha256 = nullptr);
    void sendPage();
    // Page steps 1 and 2 when the first byte is not the acknowledge.
    void pageNotAcknowledged(Answer answer, const char* timeoutText);

    // One poll of the port; the first byte received (kNoData when nothing came). A receive
    // error's message is shown first.
    std::uint8_t poll();
    Answer pollAnswer();
    // Counts a poll as unanswered unless bytes are still on their way out on the line: the
    // radio cannot have answered what it has not yet received.
    void countPoll();
    void show(MessageKind kind, const QString& text);
    // Ends the run and asks for the session's close, once the running step has returned.
    void endAndClose(RunOutcome outcome, const QString& message);
    // Ends the run, leaving the session open for the user to close.
    void stop(RunOutcome outcome, const QString& message);
    void setEnd(RunOutcome outcome, const QString& message);

    platform::Scheduler& m_scheduler;
    serial::SerialPort& m_port;
    const RunSettings& m_settings;
    platform::StepTimer m_bootTimer;
    platform::StepTimer m_pageTimer;

    BootStep m_bootStep = BootStep::Idle;
    PageStep m_pageStep = PageStep::Select;
    // Unanswered polls of the step waiting for the radio (boot step 4, page steps 1 and 2).
    int m_timeoutTicks = 0;
    int m_currentPage = 0;

    image::RecordLine m_recordLine;
    image::PageMap m_pageMap{};
    // Held only while a page write sequence runs.
    std::unique_ptr<image::ImageBuffer> m_image;

    bool m_active = false;
    bool m_ready = false;
    bool m_writingStarted = false;  // the pages of this session have begun
    // Something came while our bytes were going out: what waits at the next poll after them
    // may have come then too.
    bool m_spokeWhileSending = false;
    std::optional<RunEnd> m_end;
    platform::Scheduler::Handle m_pendingClose = 0;
    platform::TimeNs m_startedAt = 0;
    QString m_portName;  // as the run opened it
    QString m_fileName;  // as the pages read it
    int m_pagesWritten = 0;
    QByteArray m_objectFileSha256;  // of the bytes the pages were read from
    QByteArray m_bootFileSha256;    // of the boot code's file, once it was sent
};

}  // namespace loader
