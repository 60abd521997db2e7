#include "ProgrammingEngine.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <new>
#include <string_view>

#include "image/ObjectFile.h"
#include "loader/ObjectFileReader.h"
#include "platform/Dialogs.h"
#include "platform/HandlerGuard.h"

namespace loader {

static_assert(kNoData == serial::SerialPort::kNoDataMarker,
              "a poll that found nothing starts with the port object's no-data marker");

namespace {

const char kBootFileName[] = "boot.obj";

// Borrows the array's bytes without copying them, so the array must outlive the view and stay
// unchanged meanwhile.
std::string_view view(const QByteArray& text) {
    return std::string_view(text.constData(), static_cast<std::size_t>(text.size()));
}

// Thrown out of a step when its session was closed while one of its messages was up: the
// step goes no further.
struct SessionClosed {};

// What went wrong while a file was read: an input/output failure is the file's fault,
// anything else (a refused read buffer) is not.
RunOutcome readFailure(std::exception_ptr error, RunOutcome fileOutcome) {
    try {
        // An exception_ptr cannot be inspected directly; rethrowing it lets the handlers below
        // sort it by type.
        std::rethrow_exception(error);
    } catch (const platform::InOutError&) {
        return fileOutcome;
    } catch (...) {
        return RunOutcome::Other;
    }
}

}  // namespace

ProgrammingEngine::ProgrammingEngine(platform::Scheduler& scheduler, serial::SerialPort& port,
                                     const RunSettings& settings, QObject* parent)
    : QObject(parent),
      m_scheduler(scheduler),
      m_port(port),
      m_settings(settings),
      // The boot timer waits for a session: before one there is nothing for it to do.
      m_bootTimer(scheduler, kPowerUpIntervalMs, false, [this] { bootTick(); }),
      m_pageTimer(scheduler, kStepIntervalMs, false, [this] { pageTick(); }) {
    // A program that ends with a session open still switches the radio off.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { close(); });
    }
}

ProgrammingEngine::~ProgrammingEngine() {
    close();
    // The scheduled request captures this object, so it must not outlive it. close() cancels it
    // only while a session is active, hence the second check here.
    if (m_pendingClose) {
        m_scheduler.cancel(m_pendingClose);
    }
}

void ProgrammingEngine::showOn(platform::Dialogs& dialogs, MessageKind kind, const QString& text) {
    switch (kind) {
        case MessageKind::Error:
            dialogs.errorBox(text);
            break;
        case MessageKind::Plain:
            dialogs.showMessage(text);
            break;
        case MessageKind::Report:
            dialogs.reportError(text);
            break;
    }
}

// An image buffer is held only from startWriting() until the writing ends, so its presence tells
// which of the two sequences is running.
QString ProgrammingEngine::stepDescription() const {
    return m_image ? describePageStep(m_currentPage, m_pageStep) : describeBootStep(m_bootStep);
}

// ---- session ------------------------------------------------------------------------------

void ProgrammingEngine::start() {
    m_active = true;
    m_ready = false;
    m_end.reset();
    m_writingStarted = false;
    m_pagesWritten = 0;
    m_fileName.clear();
    m_objectFileSha256.clear();
    m_bootFileSha256.clear();
    m_startedAt = m_scheduler.now();
    m_portName = m_settings.portName();

    const serial::PortOutcome opened = m_port.open(m_portName, kRxQueueSize, kTxQueueSize);
    if (m_port.openFailed()) {
        try {
            if (!opened.message.isEmpty()) {
                show(MessageKind::Plain, opened.message);
            }
        } catch (const SessionClosed&) {
            return;
        }
        const QString status = QStringLiteral("Error in comport selection");
        m_port.close();
        stop(RunOutcome::Port, opened.message.isEmpty() ? status : opened.message);
        Q_EMIT statusChanged(status);
        return;
    }
    m_port.setRts();    // boot line off
    m_port.clearDtr();  // radio power on
    Q_EMIT statusChanged(QString());
    m_port.discardQueues();
    m_bootStep = BootStep::WakeUp;
    m_timeoutTicks = 0;
    // The radio needs the whole power-up interval from here, whatever the boot timer was
    // doing: a full new interval.
    m_bootTimer.restart(kPowerUpIntervalMs);
}

void ProgrammingEngine::confirm() {
    // Taken only once per session's readiness: m_ready is cleared right below, so a repeated
    // confirmation cannot start the writing a second time.
    if (!m_active || !m_ready) {
        return;
    }
    m_ready = false;
    Q_EMIT statusChanged(QString());
    m_port.discardQueues();
    try {
        startWriting();
    } catch (const SessionClosed&) {
    }
}

// Ends the session in one place, whatever state it is in; without an active session it does
// nothing, so the destructor, the application's end and the owner may all call it.
void ProgrammingEngine::close() {
    if (!m_active) {
        return;
    }
    if (m_pendingClose) {
        m_scheduler.cancel(m_pendingClose);
        m_pendingClose = 0;
    }
    // Cleared before any signal goes out, so a handler that calls close() again returns at once. A
    // show() still waiting further up the stack sees it too and throws SessionClosed.
    m_active = false;
    m_ready = false;
    m_bootTimer.setEnabled(false);
    m_pageTimer.setEnabled(false);
    m_image.reset();
    Q_EMIT progressHidden();
    m_port.setDtr();  // radio power off
    m_port.setRts();  // boot line off
    m_port.close();
    // A result recorded earlier is kept: after "done" or a time-out the close reports that, and
    // only a session without a result counts as cancelled.
    if (!m_end) {
        setEnd(RunOutcome::Cancelled, QStringLiteral("Cancelled"));
    }
    Q_EMIT finished(*m_end);
}

// The reason takes the place of the plain "Cancelled" text, but does not override a result that is
// already recorded.
void ProgrammingEngine::cancel(const QString& reason) {
    if (!m_active) {
        return;
    }
    if (!m_end) {
        setEnd(RunOutcome::Cancelled, reason);
    }
    close();
}

void ProgrammingEngine::setEnd(RunOutcome outcome, const QString& message) {
    RunEnd end;
    end.outcome = outcome;
    end.message = message;
    end.page = m_writingStarted ? m_currentPage : -1;
    end.file = m_fileName;
    end.port = m_portName;
    end.pagesWritten = m_pagesWritten;
    end.elapsed = m_scheduler.now() - m_startedAt;
    end.objectFileSha256 = m_objectFileSha256;
    end.bootFileSha256 = m_bootFileSha256;
    m_end = end;
}

// For endings that should close the session without further input. The engine only asks: whoever
// receives closeRequested() has to call close(). A second call replaces the result but does not
// schedule a second request.
void ProgrammingEngine::endAndClose(RunOutcome outcome, const QString& message) {
    setEnd(outcome, message);
    if (m_pendingClose) {
        return;
    }
    // Scheduled rather than emitted here, so the step that is running can return before the
    // session is torn down.
    m_pendingClose = m_scheduler.schedule(0, [this] {
        // Forgotten before the signal, since close() would otherwise try to cancel the call that
        // is just running.
        m_pendingClose = 0;
        Q_EMIT closeRequested();
    });
}

// Unlike endAndClose(), asks for no close: the session stays active, with its result recorded,
// until close() or cancel() is called. The timers are not touched; steps that stop simply do not
// enable theirs again.
void ProgrammingEngine::stop(RunOutcome outcome, const QString& message) {
    setEnd(outcome, message);
    Q_EMIT stopped(*m_end);
}

// The receiver may close the session before the signal returns, for example from a dialog that
// runs its own event loop. Throwing then keeps the rest of the step from using the port or
// restarting a timer after the close.
void ProgrammingEngine::show(MessageKind kind, const QString& text) {
    Q_EMIT message(kind, text);
    if (!m_active) {
        throw SessionClosed{};
    }
}

// ---- polls --------------------------------------------------------------------------------

std::uint8_t ProgrammingEngine::poll() {
    const serial::PortOutcome polled = m_port.poll();
    if (!polled.message.isEmpty()) {
        // A port message does not end the step by itself; once it has been shown, the receive
        // buffer is judged as usual.
        show(MessageKind::Plain, polled.message);
    }
    return m_port.rxBuffer()[0];
}

// Separates real answers from bytes that came before the radio had heard everything. Say three
// polls each find 0xAA, the first while output is pending: the first is early, the second is early
// too because the radio spoke during sending, and the third counts.
ProgrammingEngine::Answer ProgrammingEngine::pollAnswer() {
    // Taken before the poll, because output may run out during it, and a byte found then may still
    // have come too early.
    const bool sending = m_port.transmitPending();
    const std::uint8_t first = poll();
    if (sending) {
        if (first != kNoData) {
            m_spokeWhileSending = true;
        }
        return {first, first != kNoData};
    }
    const bool suspect = m_spokeWhileSending;
    // The doubt lasts for one poll after the sending; from the next poll on a byte is taken at its
    // word.
    m_spokeWhileSending = false;
    return {first, suspect && first != kNoData};
}

// Time spent sending does not count towards a time-out. Once the output is gone, 20 polls at 10 ms
// give the radio about 200 ms to answer.
void ProgrammingEngine::countPoll() {
    if (!m_port.transmitPending()) {
        ++m_timeoutTicks;
    }
}

// ---- boot sequence ------------------------------------------------------------------------

void ProgrammingEngine::bootTick() {
    // SessionClosed must not leave the timer's callback. The close that caused it has already
    // stopped both timers, so it can be dropped here.
    try {
        bootStepTick();
    } catch (const SessionClosed&) {
    }
}

void ProgrammingEngine::pageTick() {
    try {
        pageStepTick();
    } catch (const SessionClosed&) {
    }
}

void ProgrammingEngine::bootStepTick() {
    // No step starts while this one runs (a message it shows runs a loop of its own): the
    // timer rests, and a step that goes on enables it again, a full interval from its end.
    m_bootTimer.setEnabled(false);
    switch (m_bootStep) {
        case BootStep::WakeUp:
            // What came while the radio powered up (its UART may glitch as it is switched on)
            // is no answer to a wake-up it has not yet heard.
            m_port.discardReceived();
            m_port.sendByte(kWakeUp);
            m_bootStep = BootStep::WakeReply;
            m_bootTimer.restart(kReplyIntervalMs);
            break;

        case BootStep::WakeReply: {
            const std::uint8_t first = poll();
            if (first == kNoData) {
                const QString text = QStringLiteral("VORLIX not responding");
                show(MessageKind::Error, text);
                endAndClose(RunOutcome::NoResponse, text);
            } else if (first == kReady) {
                // Already in its loader with the boot code running: no handshake, no download.
                Q_EMIT statusChanged(QStringLiteral("Ready for Programming"));
                m_ready = true;
                Q_EMIT readyForProgramming();
            } else if (first == kLoaderAwake) {
                m_port.sendByte(kBurstStart);
                for (int b = kSyncFirst; b <= kSyncLast; ++b) {
                    m_port.sendByte(b);
                }
                m_bootStep = BootStep::Handshake;
                m_bootTimer.setEnabled(true);
            } else {
                // The loader answered with something it never says: go no further.
                const QString text =
                    QString::asprintf("Unexpected reply 0x%02X from VORLIX", first);
                stop(RunOutcome::NoResponse, text);
                Q_EMIT statusChanged(text);
            }
            break;
        }

        case BootStep::Handshake: {
            poll();
            const serial::SerialPort::RxBuffer& rx = m_port.rxBuffer();
            if (rx[0] == kHandshake[0] && rx[1] == kHandshake[1] && rx[2] == kHandshake[2] &&
                rx[3] == kHandshake[3]) {
                m_port.discardQueues();
                for (const std::uint8_t b : kHandshakeReply) {
                    m_port.sendByte(b);
                }
                m_bootStep = BootStep::BootCode;
                Q_EMIT statusChanged(QStringLiteral("Loading boot code"));
                m_bootTimer.restart(kStepIntervalMs);
            } else {
                const QString text = QStringLiteral("VORLIX does not respond");
                show(MessageKind::Error, text);
                stop(RunOutcome::NoResponse, text);
            }
            break;
        }

        case BootStep::BootCode:
            bootDownload();
            break;

        case BootStep::WaitReady: {
            countPoll();
            const Answer answer = pollAnswer();
            if (answer.first == kReady && !answer.early) {
                Q_EMIT statusChanged(QStringLiteral("Ready for Programming"));
                Q_EMIT progressHidden();
                m_ready = true;
                Q_EMIT readyForProgramming();
            } else if (m_timeoutTicks >= kMaxPolls) {
                // "Time outx" is the message as the users know it, x and all.
                const QString text = QStringLiteral("Time outx");
                show(MessageKind::Error, text);
                endAndClose(RunOutcome::Timeout, text);
            } else {
                m_bootTimer.setEnabled(true);
            }
            break;
        }

        case BootStep::Idle:
            break;
    }
}

void ProgrammingEngine::bootDownload() {
    m_port.discardQueues();

    std::unique_ptr<image::BootBuffer> boot;
    try {
        boot = std::make_unique<image::BootBuffer>();
    } catch (const std::bad_alloc&) {
        const QString text = QStringLiteral("Cannot allocate memory");
        show(MessageKind::Error, text);
        endAndClose(RunOutcome::Other, text);
        return;
    }

    const QString name = QString::fromLatin1(kBootFileName);
    QByteArray text;
    QString whyNot;
    ObjectFileReader::Result read = ObjectFileReader::Result::NotOpened;
    try {
        read = ObjectFileReader::read(m_settings.programFolder(), name, text, &whyNot);
    } catch (...) {
        // The report ends the step; the user needs a way out of the stopped session,
        // whatever the failure (a refused read buffer as much as an input/output error).
        const std::exception_ptr error = std::current_exception();
        const QString why = platform::errorText(error);
        stop(readFailure(error, RunOutcome::BootFile), why);
        show(MessageKind::Report, why);
        return;
    }
    if (read == ObjectFileReader::Result::Missing || read == ObjectFileReader::Result::NotOpened) {
        // "Boot file not found" only where there is none: a FIFO or a folder in its place is
        // named for what it is.
        const QString text =
            read == ObjectFileReader::Result::Missing
                ? QStringLiteral("Boot file not found")
                : QStringLiteral("Cannot open the boot file %1: %2").arg(name, whyNot);
        show(MessageKind::Error, text);
        endAndClose(RunOutcome::BootFile, text);
        return;
    }

    // The whole file is checked before a single byte of it goes to the radio.
    QString problem;
    if (read == ObjectFileReader::Result::TooLarge) {
        problem = QStringLiteral("Boot file damaged\n") + ObjectFileReader::tooLargeText(name);
    } else if (const auto fault = image::loadBootCode(view(text), m_recordLine, *boot)) {
        // "failiure" is the message as the users know it.
        problem = QString::fromLatin1(fault->checksum ? "Boot file Checksum failiure\n"
                                                      : "Boot file damaged\n") +
                  QString::fromStdString(fault->describe(kBootFileName));
    }
    if (!problem.isEmpty()) {
        show(MessageKind::Error, problem);
        endAndClose(RunOutcome::BootFile, problem);
        return;
    }

    m_bootFileSha256 = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
    Q_EMIT progressChanged(0);
    Q_EMIT progressShown(kBootProgressMax);

    // The radio needs the whole burst before it answers: the opening byte, then the boot
    // code, with only the receive queue discarded in between.
    m_port.discardQueues();
    m_spokeWhileSending = false;
    m_port.sendByte(kBurstStart);
    m_port.discardReceived();
    for (int i = 0; i < image::kBootCodeSize; ++i) {
        m_port.sendByte((*boot)[i]);
        if (i % 4 == 0) {
            Q_EMIT progressChanged(i);
        }
    }

    boot.reset();
    m_bootStep = BootStep::WaitReady;
    m_bootTimer.setEnabled(true);
    m_timeoutTicks = 0;
}

// ---- page write sequence ------------------------------------------------------------------

void ProgrammingEngine::startWriting() {
    image::clearPageMap(m_pageMap);
    try {
        m_image = std::make_unique<image::ImageBuffer>();
    } catch (const std::bad_alloc&) {
        const QString text = QStringLiteral("Error in allocating memory");
        show(MessageKind::Plain, text);
        stop(RunOutcome::Other, text);
        return;
    }

    // The retain option and the file are read at this moment, not when the session started.
    m_fileName = m_settings.programFile();
    QByteArray sha256;
    if (const auto problem = readProgram(m_settings.programFolder(), m_fileName, m_recordLine,
                                         *m_image, m_pageMap, &sha256)) {
        // A radio never receives pages from a damaged file.
        image::clearPageMap(m_pageMap);
        m_image.reset();
        if (problem->kind == MessageKind::Report) {
            // The report ends the step; the user needs a way out of the stopped session.
            stop(problem->outcome, problem->text);
            show(problem->kind, problem->text);
        } else {
            show(problem->kind, problem->text);
            stop(problem->outcome, problem->text);
        }
        return;
    }

    m_objectFileSha256 = sha256;
    if (m_settings.retainUserProgramming()) {
        image::clearRetainedPages(m_pageMap);
    }
    m_port.discardQueues();
    m_currentPage = 0;
    m_writingStarted = true;
    m_pageTimer.setEnabled(true);
    m_timeoutTicks = 0;
    m_pageStep = PageStep::Select;
    Q_EMIT progressShown(image::kPageCount - 1);
}

std::optional<ProgrammingEngine::FileProblem> ProgrammingEngine::readProgram(
    const QString& folder, const QString& name, image::RecordLine& line, image::ImageBuffer& image,
    image::PageMap& map, QByteArray* sha256) {
    QByteArray text;
    ObjectFileReader::Result read = ObjectFileReader::Result::NotOpened;
    try {
        if (name.isEmpty()) {
            throw platform::InOutError("No object file has been chosen");
        }
        QString why;
        read = ObjectFileReader::read(folder, name, text, &why);
        if (read == ObjectFileReader::Result::Missing ||
            read == ObjectFileReader::Result::NotOpened) {
            throw platform::InOutError(
                QStringLiteral("Cannot open %1: %2").arg(name, why).toStdString());
        }
    } catch (...) {
        // Failures of the reading itself are the platform's input/output failures, shown as
        // its report.
        const std::exception_ptr error = std::current_exception();
        return FileProblem{MessageKind::Report, platform::errorText(error),
                           readFailure(error, RunOutcome::ObjectFile)};
    }

    QString problem;
    if (read == ObjectFileReader::Result::TooLarge) {
        problem = ObjectFileReader::tooLargeText(name);
    } else if (const auto fault = image::loadImage(view(text), line, image, map)) {
        problem = QString::fromStdString(fault->describe(name.toStdString()));
    }
    if (problem.isEmpty()) {
        if (sha256) {
            *sha256 = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
        }
        return std::nullopt;
    }
    return FileProblem{MessageKind::Plain,
                       problem + QStringLiteral("\nNothing was sent to the radio."),
                       RunOutcome::ObjectFile};
}

// A trial load into buffers of its own, so it needs no session and leaves the image and page map
// of a running one alone. No value means the file can be programmed.
std::optional<ProgrammingEngine::FileProblem> ProgrammingEngine::checkObjectFile(
    const QString& folder, const QString& name) {
    std::unique_ptr<image::ImageBuffer> image;
    try {
        image = std::make_unique<image::ImageBuffer>();
    } catch (const std::bad_alloc&) {
        return FileProblem{MessageKind::Plain, QStringLiteral("Error in allocating memory"),
                           RunOutcome::Other};
    }
    image::RecordLine line;
    image::PageMap map{};
    return readProgram(folder, name, line, *image, map);
}

void ProgrammingEngine::pageStepTick() {
    // As in bootStepTick(): the timer rests while the step runs.
    m_pageTimer.setEnabled(false);
    switch (m_pageStep) {
        case PageStep::Select:
            if (m_currentPage >= image::kPageCount) {
                m_image.reset();
                Q_EMIT progressChanged(image::kPageCount - 1);
                const QString done = QStringLiteral("done");
                Q_EMIT statusChanged(done);
                endAndClose(RunOutcome::Done, done);
                return;
            }
            Q_EMIT progressChanged(m_currentPage);
            if (m_pageMap[m_currentPage] == 0) {
                ++m_currentPage;
                m_pageTimer.setEnabled(true);
                return;
            }
            m_port.discardReceived();
            m_spokeWhileSending = false;
            m_port.sendByte(kPageHeader);
            m_port.sendByte(m_currentPage / 256);
            m_port.sendByte(m_currentPage % 256);
            m_timeoutTicks = 0;
            m_pageStep = PageStep::HeaderAck;
            m_pageTimer.restart(kStepIntervalMs);
            break;

        case PageStep::HeaderAck: {
            countPoll();
            const Answer answer = pollAnswer();
            if (answer.first == kAcknowledge && !answer.early) {
                sendPage();
                m_timeoutTicks = 0;
                m_pageStep = PageStep::PageAck;
                m_pageTimer.setEnabled(true);
            } else {
                pageNotAcknowledged(answer, "Time out error 1!");
            }
            break;
        }

        case PageStep::PageAck: {
            countPoll();
            const Answer answer = pollAnswer();
            if (answer.first == kAcknowledge && !answer.early) {
                ++m_pagesWritten;
                ++m_currentPage;
                m_port.discardQueues();
                m_timeoutTicks = 0;
                m_pageStep = PageStep::Select;
                m_pageTimer.setEnabled(true);
            } else {
                pageNotAcknowledged(answer, "Time out error 2!");
            }
            break;
        }
    }
}

void ProgrammingEngine::sendPage() {
    const image::ImageBuffer& image = *m_image;
    const int base = m_currentPage * image::kPageSize;
    m_spokeWhileSending = false;
    std::uint8_t sum = 0;
    for (int i = 0; i < image::kPageSize; ++i) {
        const std::uint8_t b = image[base + i];
        m_port.sendByte(b);
        sum = static_cast<std::uint8_t>(sum + b);
    }
    m_port.discardReceived();
    // Data bytes and checksum byte add up to 0 modulo 256.
    m_port.sendByte((256 - sum) % 256);
}

// Handles a poll without a valid acknowledge for both waiting steps. Neither error byte causes a
// resend or resets the count: the same step polls on until the acknowledge comes or the polls run
// out.
void ProgrammingEngine::pageNotAcknowledged(Answer answer, const char* timeoutText) {
    // A byte that came too early is no word of the radio's: no message for it.
    if (answer.first == kBadChecksum && !answer.early) {
        show(MessageKind::Plain, QStringLiteral("BB error!"));
    }
    if (answer.first == kBadPage && !answer.early) {
        show(MessageKind::Plain, QStringLiteral("CC error!"));
    }
    if (m_timeoutTicks >= kMaxPolls) {
        const QString text = QString::fromLatin1(timeoutText);
        show(MessageKind::Plain, text);
        // Writing cannot go on from here, so the image is released; the end recorded next still
        // names the page, which is kept in m_currentPage.
        m_image.reset();
        stop(RunOutcome::Timeout, text);
    } else {
        // m_pageStep is unchanged, so the next tick polls for the same acknowledge again.
        m_pageTimer.setEnabled(true);
    }
}

}  // namespace loader
