#include "Radcom.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <new>
#include <string>

#include "image/ObjectFile.h"
#include "platform/HandlerGuard.h"

namespace programmer {

namespace {

constexpr int kRxQueueSize = 512;
constexpr int kTxQueueSize = 700;

constexpr std::uint8_t kWakeUp = 0x41;
constexpr std::uint8_t kLoaderAwake = 0x55;
constexpr std::uint8_t kReady = 0xAA;  // also the page header's first byte and the acknowledge
constexpr std::uint8_t kBadChecksum = 0xBB;
constexpr std::uint8_t kBadPage = 0xCC;
constexpr std::uint8_t kHandshake[4] = {0x02, 0x06, 0xFA, 0x03};
constexpr std::uint8_t kHandshakeReply[4] = {0x02, 0x00, 0x00, 0x03};

constexpr int kBootInterval = 500;
constexpr int kReplyInterval = 100;
constexpr int kStepInterval = 10;
constexpr int kMaxPolls = 20;
constexpr int kBootGaugeMax = 600;

// No object file comes anywhere near this; a bigger file is not one.
constexpr qint64 kMaxObjectFileSize = 16 * 1024 * 1024;

enum class FileRead { Ok, NotOpened, TooLarge };

// Reads a whole object file from the current directory. A failure while reading (after the
// file was opened) is an input/output failure of the platform and is thrown.
FileRead ReadObjectFile(const QString& name, QByteArray& text, QString* whyNotOpened = nullptr) {
    QFile file(QDir::current().filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        if (whyNotOpened) {
            *whyNotOpened = file.errorString();
        }
        return FileRead::NotOpened;
    }
    text = file.read(kMaxObjectFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        throw platform::InOutError(
            QStringLiteral("Cannot read %1: %2").arg(name, file.errorString()).toStdString());
    }
    return text.size() > kMaxObjectFileSize ? FileRead::TooLarge : FileRead::Ok;
}

std::string_view View(const QByteArray& text) {
    return std::string_view(text.constData(), static_cast<std::size_t>(text.size()));
}

QString TooLargeText(const QString& name) {
    return QStringLiteral("%1: the file is larger than %2 MiB, too large for an object file")
        .arg(name)
        .arg(kMaxObjectFileSize / (1024 * 1024));
}

}  // namespace

TRadComForm::TRadComForm(const platform::Platform& p, serial::TSerial& serial,
                         const RunSettings& settings, QWidget* parent)
    : QDialog(parent),
      Timer1(p.scheduler, kBootInterval, true),
      Timer3(p.scheduler, kStepInterval, false),
      m_scheduler(p.scheduler),
      m_dialogs(p.dialogs),
      m_serial(serial),
      m_settings(settings) {
    setObjectName(QStringLiteral("RadComForm"));
    // Dialog border without border icons: no system menu, no close, minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Programming"));
    setFixedSize(330, 120);

    Timer1.setOnTick([this] { Timer1Timer(); });

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(72, 16, 250, 20);

    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setGeometry(72, 40, 185, 25);
    Gauge1->setOrientation(Qt::Horizontal);
    Gauge1->setRange(0, kBootGaugeMax);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(true);
    Gauge1->setFormat(QStringLiteral("%p%"));
    Gauge1->setAlignment(Qt::AlignCenter);
    Gauge1->hide();

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(72, 72, 89, 33);
    BitBtn1->setDefault(true);
    // A click runs under the handler guard, so an input/output failure while the file is read
    // becomes the unhandled-error report and never reaches the toolkit.
    connect(BitBtn1, &QPushButton::clicked, this,
            [this] { platform::guarded(&m_dialogs, [this] { BitBtn1Click(); }); });

    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(168, 72, 89, 33);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    Timer3.setOnTick([this] { Timer3Timer(); });

    // A program that ends while the window is up still switches the radio off, while the
    // port object is still there (it may be destroyed before this window).
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_showing) {
                FormClose();
            }
        });
    }

    FormCreate();
}

TRadComForm::~TRadComForm() {
    if (m_pendingClose) {
        m_scheduler.cancel(m_pendingClose);
    }
}

void TRadComForm::FormCreate() {
    BootState = 0;
}

void TRadComForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous() || m_showing) {
        return;
    }
    m_showing = true;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    FormShow();
}

void TRadComForm::FormShow() {
    BitBtn1->hide();
    BitBtn2->hide();
    setWindowTitle(QStringLiteral("Programming"));
    Connect();
}

void TRadComForm::Connect() {
    m_serial.InitCommPort(m_settings.PortName(), kRxQueueSize, kTxQueueSize);
    if (m_serial.OpenError) {
        BitBtn2->show();
        m_serial.CloseCommPort();
        Label1->setText(QStringLiteral("Error in comport selection"));
        return;
    }
    m_serial.SetLineRTS();
    m_serial.ClearLineDTR();
    Label1->setText(QString());
    m_serial.FlushComBuffers();
    BootState = 5;
    Timer1.setInterval(kBootInterval);
    TimeoutTicks = 0;
    Timer1.setEnabled(true);
}

std::uint8_t TRadComForm::Poll() {
    m_serial.ReadComPort();
    return m_serial.RxBuffer[0];
}

void TRadComForm::CountPoll() {
    if (!m_serial.TransmitPending()) {
        ++TimeoutTicks;
    }
}

void TRadComForm::OfferCancel() {
    BitBtn2->show();
}

void TRadComForm::Timer1Timer() {
    Timer1.setEnabled(false);
    switch (BootState) {
        case 5:
            m_serial.SendChar(kWakeUp);
            BootState = 1;
            Timer1.setInterval(kReplyInterval);
            Timer1.setEnabled(true);
            break;

        case 1: {
            const std::uint8_t first = Poll();
            if (first == serial::TSerial::NoDataMarker) {
                m_dialogs.errorBox(QStringLiteral("VORLIX not responding"));
                CloseWindow();
            } else if (first == kReady) {
                // Already in its loader with the boot code running: no handshake, no download.
                Label1->setText(QStringLiteral("Ready for Programming"));
                BitBtn1->show();
                BitBtn2->show();
            } else if (first == kLoaderAwake) {
                m_serial.SendChar(0xFF);
                for (int b = 0x00; b <= 0x0F; ++b) {
                    m_serial.SendChar(b);
                }
                BootState = 2;
                Timer1.setEnabled(true);
            } else {
                // The loader answered with something it never says: go no further.
                Label1->setText(QString::asprintf("Unexpected reply 0x%02X from VORLIX", first));
                OfferCancel();
            }
            break;
        }

        case 2: {
            Poll();
            const std::uint8_t* rx = m_serial.RxBuffer;
            if (rx[0] == kHandshake[0] && rx[1] == kHandshake[1] && rx[2] == kHandshake[2] &&
                rx[3] == kHandshake[3]) {
                m_serial.FlushComBuffers();
                for (std::uint8_t b : kHandshakeReply) {
                    m_serial.SendChar(b);
                }
                BootState = 3;
                Label1->setText(QStringLiteral("Loading boot code"));
                Timer1.setInterval(kStepInterval);
                Timer1.setEnabled(true);
            } else {
                m_dialogs.errorBox(QStringLiteral("VORLIX does not respond"));
                OfferCancel();
            }
            break;
        }

        case 3:
            BootDownload();
            break;

        case 4: {
            CountPoll();
            if (Poll() == kReady) {
                Label1->setText(QStringLiteral("Ready for Programming"));
                Gauge1->hide();
                BitBtn1->show();
                BitBtn2->show();
            } else if (TimeoutTicks >= kMaxPolls) {
                m_dialogs.errorBox(QStringLiteral("Time outx"));
                CloseWindow();
            } else {
                Timer1.setEnabled(true);
            }
            break;
        }

        default:
            break;
    }
}

void TRadComForm::BootDownload() {
    m_serial.FlushComBuffers();

    std::unique_ptr<image::BootBuffer> boot;
    try {
        boot = std::make_unique<image::BootBuffer>();
    } catch (const std::bad_alloc&) {
        m_dialogs.errorBox(QStringLiteral("Cannot allocate memory"));
        CloseWindow();
        return;
    }

    const QString name = QString::fromLatin1(kBootFileName);
    QByteArray text;
    FileRead read;
    try {
        read = ReadObjectFile(name, text);
    } catch (...) {
        // The report ends the tick; the user needs a way out of the stopped window, whatever
        // the failure (a refused read buffer as much as an input/output error).
        OfferCancel();
        throw;
    }
    if (read == FileRead::NotOpened) {
        m_dialogs.errorBox(QStringLiteral("Boot file not found"));
        CloseWindow();
        return;
    }

    // The whole file is checked before a single byte of it goes to the radio.
    QString problem;
    if (read == FileRead::TooLarge) {
        problem = QStringLiteral("Boot file damaged\n") + TooLargeText(name);
    } else if (const auto fault = image::loadBootCode(View(text), RecordLine, *boot)) {
        problem = QString::fromLatin1(fault->checksum ? "Boot file Checksum failiure\n"
                                                      : "Boot file damaged\n") +
                  QString::fromStdString(fault->describe(kBootFileName));
    }
    if (!problem.isEmpty()) {
        m_dialogs.errorBox(problem);
        CloseWindow();
        return;
    }

    Gauge1->setValue(0);
    Gauge1->show();
    Gauge1->setMaximum(kBootGaugeMax);

    // The radio needs the whole burst before it answers: the 0xFF, then the boot code, with
    // only the receive queue discarded in between.
    m_serial.FlushComBuffers();
    m_serial.SendChar(0xFF);
    m_serial.FlushRxComBuffer();
    for (int i = 0; i < image::kBootCodeSize; ++i) {
        m_serial.SendChar((*boot)[i]);
        if (i % 4 == 0) {
            // The message loop does not run during the burst, so the gauge paints itself.
            Gauge1->setValue(i);
            Gauge1->repaint();
        }
    }

    boot.reset();
    BootState = 4;
    Timer1.setEnabled(true);
    TimeoutTicks = 0;
}

void TRadComForm::BitBtn1Click() {
    BitBtn1->hide();
    BitBtn2->hide();
    Label1->setText(QString());
    m_serial.FlushComBuffers();
    StartWriting();
}

void TRadComForm::StartWriting() {
    image::clearPageMap(PageMap);
    try {
        ImageBuffer = std::make_unique<image::ImageBuffer>();
    } catch (const std::bad_alloc&) {
        m_dialogs.showMessage(QStringLiteral("Error in allocating memory"));
        OfferCancel();
        return;
    }

    // The retain option and the file are read at this moment, not when the window was shown.
    const QString name = m_settings.ProgramFile();
    QByteArray text;
    FileRead read;
    try {
        if (name.isEmpty()) {
            throw platform::InOutError("No object file has been chosen");
        }
        QString why;
        read = ReadObjectFile(name, text, &why);
        if (read == FileRead::NotOpened) {
            throw platform::InOutError(
                QStringLiteral("Cannot open %1: %2").arg(name, why).toStdString());
        }
    } catch (...) {
        ImageBuffer.reset();
        OfferCancel();
        throw;
    }

    QString problem;
    if (read == FileRead::TooLarge) {
        problem = TooLargeText(name);
    } else if (const auto fault = image::loadImage(View(text), RecordLine, *ImageBuffer, PageMap)) {
        problem = QString::fromStdString(fault->describe(name.toStdString()));
    }
    if (!problem.isEmpty()) {
        // A radio never receives pages from a damaged file.
        image::clearPageMap(PageMap);
        ImageBuffer.reset();
        m_dialogs.showMessage(problem + QStringLiteral("\nNothing was sent to the radio."));
        OfferCancel();
        return;
    }

    if (m_settings.RetainUserProgramming()) {
        image::clearRetainedPages(PageMap);
    }
    m_serial.FlushComBuffers();
    CurrentPage = 0;
    Timer3.setEnabled(true);
    TimeoutTicks = 0;
    WriteState = 0;
    Gauge1->show();
    Gauge1->setMaximum(image::kPageCount - 1);
}

void TRadComForm::Timer3Timer() {
    Timer3.setEnabled(false);
    switch (WriteState) {
        case 0:
            if (CurrentPage >= image::kPageCount) {
                ImageBuffer.reset();
                Gauge1->setValue(image::kPageCount - 1);
                Label1->setText(QStringLiteral("done"));
                CloseWindow();
                return;
            }
            Gauge1->setValue(CurrentPage);
            if (PageMap[CurrentPage] == 0) {
                ++CurrentPage;
                Timer3.setEnabled(true);
                return;
            }
            m_serial.FlushRxComBuffer();
            m_serial.SendChar(kReady);
            m_serial.SendChar(CurrentPage / 256);
            m_serial.SendChar(CurrentPage % 256);
            TimeoutTicks = 0;
            WriteState = 1;
            Timer3.setInterval(kStepInterval);
            Timer3.setEnabled(true);
            break;

        case 1: {
            CountPoll();
            const std::uint8_t first = Poll();
            if (first == kReady) {
                SendPage();
                TimeoutTicks = 0;
                WriteState = 2;
                Timer3.setEnabled(true);
            } else {
                PageNotAcknowledged(first, "Time out error 1!");
            }
            break;
        }

        case 2: {
            CountPoll();
            const std::uint8_t first = Poll();
            if (first == kReady) {
                ++CurrentPage;
                m_serial.FlushComBuffers();
                TimeoutTicks = 0;
                WriteState = 0;
                Timer3.setEnabled(true);
            } else {
                PageNotAcknowledged(first, "Time out error 2!");
            }
            break;
        }

        default:
            break;
    }
}

void TRadComForm::SendPage() {
    const image::ImageBuffer& image = *ImageBuffer;
    const int base = CurrentPage * image::kPageSize;
    PageSum = 0;
    for (int i = 0; i < image::kPageSize; ++i) {
        const std::uint8_t b = image[base + i];
        m_serial.SendChar(b);
        PageSum = static_cast<std::uint8_t>(PageSum + b);
    }
    m_serial.FlushRxComBuffer();
    // Data bytes and checksum byte add up to 0 modulo 256.
    m_serial.SendChar((256 - PageSum) % 256);
}

void TRadComForm::PageNotAcknowledged(std::uint8_t first, const char* timeoutText) {
    if (first == kBadChecksum) {
        m_dialogs.showMessage(QStringLiteral("BB error!"));
    }
    if (first == kBadPage) {
        m_dialogs.showMessage(QStringLiteral("CC error!"));
    }
    if (TimeoutTicks >= kMaxPolls) {
        m_dialogs.showMessage(QString::fromLatin1(timeoutText));
        ImageBuffer.reset();
        OfferCancel();
    } else {
        Timer3.setEnabled(true);
    }
}

void TRadComForm::CloseWindow() {
    if (m_pendingClose) {
        return;
    }
    m_pendingClose = m_scheduler.schedule(0, [this] {
        m_pendingClose = 0;
        reject();
    });
}

void TRadComForm::done(int result) {
    if (m_pendingClose) {
        m_scheduler.cancel(m_pendingClose);
        m_pendingClose = 0;
    }
    if (m_showing) {
        FormClose();
    }
    QDialog::done(result);
}

void TRadComForm::hideEvent(QHideEvent* event) {
    // Hidden by some other way than a close (the program ending, say): the radio still has
    // to be switched off.
    if (!event->spontaneous() && m_showing) {
        FormClose();
    }
    QDialog::hideEvent(event);
}

void TRadComForm::closeEvent(QCloseEvent* event) {
    // Only the Cancel button ends the window from outside; while it is hidden a run is going
    // on that must not be cut.
    if (!BitBtn2->isVisible()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TRadComForm::keyPressEvent(QKeyEvent* event) {
    // Escape presses Cancel, and a hidden button cannot be pressed.
    if (event->key() == Qt::Key_Escape && !BitBtn2->isVisible()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TRadComForm::FormClose() {
    m_showing = false;
    Timer1.setEnabled(false);
    Timer3.setEnabled(false);
    ImageBuffer.reset();
    Gauge1->hide();
    m_serial.SetLineDTR();
    m_serial.SetLineRTS();
    m_serial.CloseCommPort();
}

}  // namespace programmer
