#include "KeypadPanel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <algorithm>

#include "ArrowIcons.h"
#include "DisplayLine.h"
#include "platform/AccessibleWindow.h"
#include "platform/WrappingLabel.h"
#include "serial/NoPermissionText.h"

namespace keypanel {

namespace {

struct Key {
    int number;           // in the layout, 1 to 26
    const char* name;     // its object name
    const char* caption;  // "&" before the accelerator; empty for a picture or the blank key
    int left, top, width, height;
    const char* command;
    bool picture;
    ArrowDirection arrow;
};

// The keypad: every key is its code character, "q" and "D"; "D" alone refreshes the
// display. Keys 23 to 26 lie under the display panel, out of sight and out of reach of the
// mouse, only to give the arrow keys their accelerators.
constexpr ArrowDirection kNoArrow = ArrowDirection::Up;
const Key kKeys[] = {
    {1, "key1", "&1", 45, 198, 20, 20, "1qD@", false, kNoArrow},
    {2, "key2", "&2", 70, 198, 20, 20, "2qD@", false, kNoArrow},
    {3, "key3", "&3", 96, 198, 20, 20, "3qD@", false, kNoArrow},
    {21, "key4", "&4", 45, 224, 20, 20, "4qD@", false, kNoArrow},
    {5, "key5", "&5", 70, 224, 20, 20, "5qD@", false, kNoArrow},
    {6, "key6", "&6", 96, 224, 20, 20, "6qD@", false, kNoArrow},
    {7, "key7", "&7", 45, 250, 20, 20, "7qD@", false, kNoArrow},
    {8, "key8", "&8", 70, 250, 20, 20, "8qD@", false, kNoArrow},
    {9, "key9", "&9", 96, 250, 20, 20, "9qD@", false, kNoArrow},
    {4, "keyStar", "&*", 45, 275, 20, 20, "*qD@", false, kNoArrow},
    {10, "key0", "&0", 70, 275, 20, 20, "0qD@", false, kNoArrow},
    {11, "keyHash", "&#", 96, 275, 20, 20, "#qD@", false, kNoArrow},
    {12, "keyUp", "", 77, 96, 20, 20, "uqD@", true, ArrowDirection::Up},
    {13, "keyDown", "", 77, 134, 20, 20, "dqD@", true, ArrowDirection::Down},
    {14, "keyLeft", "", 45, 115, 20, 20, "lqD@", true, ArrowDirection::Left},
    {15, "keyRight", "", 109, 115, 20, 20, "rqD@", true, ArrowDirection::Right},
    {16, "keyEnd", "&end", 26, 147, 32, 20, "eqD@", false, kNoArrow},
    {17, "keySend", "&send", 109, 147, 33, 20, "sqD@", false, kNoArrow},
    {18, "keyC", "&c", 26, 173, 20, 20, "cqD@", false, kNoArrow},
    {19, "keySys", "s&ys", 51, 173, 27, 20, "yqD@", false, kNoArrow},
    {22, "keyGroup", "&grp", 90, 173, 26, 20, "gqD@", false, kNoArrow},
    {20, "keyRefresh", "", 122, 173, 20, 20, "D@", false, kNoArrow},
    {23, "acceleratorUp", "&u", 72, 24, 25, 25, "uqD@", false, kNoArrow},
    {24, "acceleratorDown", "&d", 72, 64, 25, 25, "dqD@", false, kNoArrow},
    {25, "acceleratorLeft", "&L", 32, 40, 25, 25, "lqD@", false, kNoArrow},
    {26, "acceleratorRight", "&R", 120, 40, 25, 25, "rqD@", false, kNoArrow},
};

const char kRefresh[] = "D@";

// Three rows of the panel's face: room for a device name and what to do. A longer text
// makes the line and the window taller.
constexpr int kStatusLineHeight = 51;
constexpr int kStatusLineTop = 453;
constexpr int kStatusLineWidth = 366;
constexpr int kBottomMargin = 4;

// The keys that lie under the display panel, numbered from here to kKeyCount.
constexpr int kFirstAcceleratorKey = 23;

// What a screen reader calls the keys whose face is a picture or blank, and how it tells a
// user, who types the keys, which key of the keyboard is theirs.
struct SpokenKey {
    int number;
    const char* name;
    const char* description;
};
const SpokenKey kSpokenKeys[] = {
    {12, "Up", "Its picture is an arrow pointing up; the key u presses it"},
    {13, "Down", "Its picture is an arrow pointing down; the key d presses it"},
    {14, "Left", "Its picture is an arrow pointing left; the key L presses it"},
    {15, "Right", "Its picture is an arrow pointing right; the key R presses it"},
    {20, "Refresh display", "The blank key beside grp"},
};

// The accelerator of a caption: the character after "&", lower case; 0 for none.
QChar accelerator(const QString& caption) {
    const int amp = caption.indexOf(QLatin1Char('&'));
    if (amp < 0 || amp + 1 >= caption.size()) {
        return QChar();
    }
    return caption.at(amp + 1).toLower();
}

// The character a key press stands for, lower case, whatever the modifiers; 0 for none.
QChar typedCharacter(const QKeyEvent* event) {
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return QChar('0' + (key - Qt::Key_0));
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return QChar('a' + (key - Qt::Key_A));
    }
    // With Alt held some platforms give no text; the key code still names the character.
    if (key == Qt::Key_Asterisk) {
        return QLatin1Char('*');
    }
    if (key == Qt::Key_NumberSign) {
        return QLatin1Char('#');
    }
    const QString text = event->text();
    return text.size() == 1 ? text.at(0).toLower() : QChar();
}

QRadioButton* choice(const char* name, const char* caption, int left, int top, int width,
                     bool selected, QWidget* parent) {
    auto* button = new QRadioButton(QLatin1String(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, top, width, 17);
    button->setChecked(selected);
    return button;
}

}  // namespace

QString panelPortName(const QStringList& args) {
    const QStringList& ports = serial::PortDevices::portNames();
    return serial::PortDevices::portIndex(firstArgument(args)) == 1 ? ports[1] : ports[0];
}

QString firstArgument(const QStringList& args) {
    const QString line = args.join(QLatin1Char(' '));
    int start = 0;
    while (start < line.size() && line.at(start).unicode() <= ' ') {
        ++start;
    }
    int end = start;
    while (end < line.size() && line.at(end).unicode() > ' ') {
        ++end;
    }
    return line.mid(start, end - start);
}

KeypadPanel::KeypadPanel(const platform::Platform& platform, serial::CommDriver& driver,
                         QStringList args, const serial::PortDevices* devices, QWidget* parent)
    : QWidget(parent),
      m_args(std::move(args)),
      m_devices(devices),
      m_port(driver, serial::SerialPort::Variant::Keypanel),
      m_sendTimer(platform.scheduler, 100, false, [this] { sendTick(); }),
      m_readBackTimer(platform.scheduler, 300, false, [this] { readBack(); }),
      m_refreshTimer(platform.scheduler, 1000, false, [this] { refreshTick(); }) {
    buildControls();
    startUp();
}

KeypadPanel::~KeypadPanel() {
    // A panel that goes without being closed (the program told to end) closes its port as
    // its own close does.
    shutDown();
}

void KeypadPanel::buildControls() {
    // Before anything can ask how assistive technology sees the panel.
    platform::AccessibleWindow::install();
    setObjectName(QStringLiteral("keypadPanel"));
    setWindowTitle(QStringLiteral("Vorlix"));
    // The client area of a 390 x 480 window with a sizing frame and a caption bar, and the
    // status line below it.
    resize(382, kStatusLineTop + kStatusLineHeight + kBottomMargin);
    // The captions are laid out for the "System" face; where it is missing, a narrow sans face
    // keeps them within their widths.
    QFont systemFont;
    systemFont.setFamilies({QStringLiteral("System"), QStringLiteral("Arial"),
                            QStringLiteral("Liberation Sans"),
                            QStringLiteral("DejaVu Sans Condensed")});
    systemFont.setStyleHint(QFont::SansSerif);
    systemFont.setPixelSize(14);
    setFont(systemFont);

    // The hidden accelerator keys first, so that the display panel lies over them.
    for (const Key& key : kKeys) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(key.name));
        button->setGeometry(key.left, key.top, key.width, key.height);
        button->setFocusPolicy(Qt::NoFocus);
        if (key.picture) {
            button->setIcon(arrowIcon(key.arrow));
            button->setIconSize(QSize(16, 16));
        } else {
            button->setText(QLatin1String(key.caption));
        }
        // The panel handles the accelerators itself (with or without Alt, either case);
        // the button's own Alt shortcut would click only after a delay.
        button->setShortcut(QKeySequence());
        const char* command = key.command;
        connect(button, &QToolButton::clicked, this, [this, command] { keyClicked(command); });
        m_keys[key.number] = button;
        if (key.number >= kFirstAcceleratorKey) {
            // They are there for their accelerators alone: out of sight, and never offered to
            // a screen reader.
            button->hide();
            platform::AccessibleWindow::keepOut(button);
        }
    }
    for (const SpokenKey& spoken : kSpokenKeys) {
        m_keys[spoken.number]->setAccessibleName(QLatin1String(spoken.name));
        m_keys[spoken.number]->setAccessibleDescription(QLatin1String(spoken.description));
    }

    m_display = new QFrame(this);
    m_display->setObjectName(QStringLiteral("display"));
    m_display->setGeometry(19, 19, 129, 71);
    m_display->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_display->setLineWidth(1);
    m_display->setAutoFillBackground(true);

    // Until the first read-back the lines show the captions they were laid out with.
    QPalette black = palette();
    black.setColor(QPalette::WindowText, Qt::black);
    m_displayTop = new DisplayLine(QStringLiteral("Label2"), m_display);
    m_displayTop->setObjectName(QStringLiteral("displayTop"));
    m_displayTop->setGeometry(13, 6, 109, 27);
    m_displayBottom = new DisplayLine(QStringLiteral("Label3"), m_display);
    m_displayBottom->setObjectName(QStringLiteral("displayBottom"));
    m_displayBottom->setGeometry(13, 32, 109, 33);
    m_displayTop->setAccessibleName(QStringLiteral("Radio display, first line"));
    m_displayBottom->setAccessibleName(QStringLiteral("Radio display, second line"));
    for (DisplayLine* line : {m_displayTop, m_displayBottom}) {
        line->setFont(displayFont());
        line->setPalette(black);
    }

    m_autoRefresh = new QCheckBox(QStringLiteral("Auto refresh"), this);
    m_autoRefresh->setObjectName(QStringLiteral("autoRefresh"));
    // The panel's margin above it, as below the groups; the display panel starts at 19.
    m_autoRefresh->setGeometry(32, 4, 122, 14);
    connect(m_autoRefresh, &QCheckBox::toggled, this, [this] { autoRefreshToggled(); });

    m_powerGroup = new QGroupBox(QStringLiteral("DTR (power)"), this);
    m_powerGroup->setObjectName(QStringLiteral("powerGroup"));
    m_powerGroup->setGeometry(8, 296, 185, 73);
    m_powerOn = choice("powerOn", "Clear DTR (Pwr on)", 16, 24, 145, false, m_powerGroup);
    m_powerOff = choice("powerOff", "Set DTR (Pwr off)", 16, 48, 145, true, m_powerGroup);

    m_bootGroup = new QGroupBox(QStringLiteral("RTS (boot)"), this);
    m_bootGroup->setObjectName(QStringLiteral("bootGroup"));
    m_bootGroup->setGeometry(8, 376, 185, 73);
    m_bootOn = choice("bootOn", "Clear RTS (boot on)", 16, 24, 145, false, m_bootGroup);
    m_bootOff = choice("bootOff", "Set RTS (boot off)", 16, 48, 153, true, m_bootGroup);

    // Below everything else, so the panel's own controls keep their places; the tool tip
    // holds the text too.
    m_statusLine = new platform::WrappingLabel(this);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setGeometry(8, kStatusLineTop, kStatusLineWidth, kStatusLineHeight);
    m_statusLine->setFocusPolicy(Qt::NoFocus);

    // A choice's handler runs only when it becomes selected, never for the one already
    // selected; the initial selection above was made before these connections, so building
    // the window switches no line.
    const std::pair<QRadioButton*, void (KeypadPanel::*)()> choices[] = {
        {m_powerOff, &KeypadPanel::powerOff},
        {m_powerOn, &KeypadPanel::powerOn},
        {m_bootOn, &KeypadPanel::bootModeOn},
        {m_bootOff, &KeypadPanel::bootModeOff},
    };
    for (const auto& [button, handler] : choices) {
        connect(button, &QRadioButton::toggled, this, [this, handler = handler](bool on) {
            if (on) {
                (this->*handler)();
            }
        });
    }

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

QToolButton* KeypadPanel::key(int number) const {
    return number >= 1 && number <= kKeyCount ? m_keys[number] : nullptr;
}

// --- Port --------------------------------------------------------------------------------

void KeypadPanel::openPort() {
    m_portName = panelPortName(m_args);
    const std::optional<serial::PortDevice> device =
        m_devices ? m_devices->find(m_portName) : std::nullopt;
    m_device = device ? device->device : m_portName;
    m_deviceFromCommandLine = device && device->source == serial::DeviceSource::CommandLine;
    // The panel's variant of the port brings no message back: a port that does not open
    // leaves a quiet panel, with only its status line saying why.
    const serial::CommError opened = m_port.open(m_portName, kQueueSize, kQueueSize).error;
    // The caption names the port whether or not it opened; --device names the device.
    setWindowTitle(windowTitle() + QStringLiteral(" (") +
                   (m_deviceFromCommandLine ? m_device : m_portName) + QLatin1Char(')'));
    showOpening(opened);
}

QString KeypadPanel::statusLine() const {
    return m_statusLine->text();
}

void KeypadPanel::showStatus(const QString& text) {
    m_statusLine->setText(text);
    m_statusLine->setToolTip(text);
    fitStatusLine();
}

void KeypadPanel::fitStatusLine() {
    const int rows = std::max(kStatusLineHeight, m_statusLine->heightForWidth(kStatusLineWidth));
    m_statusLine->resize(kStatusLineWidth, rows);
    const int needed = kStatusLineTop + rows + kBottomMargin;
    if (height() < needed) {
        resize(width(), needed);
    }
}

QString KeypadPanel::deviceAndPort() const {
    // A device given on the command line is opened under the panel's port name, which
    // then means nothing to the user.
    if (m_device == m_portName || m_deviceFromCommandLine) {
        return m_device;
    }
    return QStringLiteral("%1 (%2)").arg(m_device, m_portName);
}

void KeypadPanel::showOpening(const serial::CommError& opened) {
    using Code = serial::CommError::Code;
    const QString where = deviceAndPort();
    switch (opened.code()) {
        case Code::None:
            showStatus(QStringLiteral("Open: %1").arg(where));
            return;
        case Code::NotFound:
        case Code::Gone:
            // What is there but no serial device the system may call not found too.
            if (QFileInfo::exists(m_device)) {
                break;
            }
            showStatus(QStringLiteral("Missing: %1 is not there. Plug in the adapter, "
                                      "then start the panel again.")
                           .arg(where));
            return;
        case Code::Unsupported:
            break;
        case Code::Busy:
            showStatus(QStringLiteral("Busy: %1 is held by another program.").arg(where));
            return;
        case Code::Denied:
            showStatus(serial::noPermissionText(where, m_device));
            return;
        case Code::Other:
            showStatus(QStringLiteral("Cannot open %1: the system refused it.").arg(where));
            return;
    }
    showStatus(QStringLiteral("Not a serial device: %1.").arg(where));
}

// --- Paced transmission ------------------------------------------------------------------

void KeypadPanel::loadCommand(const char* command) {
    m_commandBuffer = QByteArray(command).left(kCommandBufferSize);
}

void KeypadPanel::sendCommand() {
    m_sendIndex = 1;
    m_port.sendByte(static_cast<std::uint8_t>(m_commandBuffer.at(0)));
    // A transmission already running keeps its period: the next character follows on its
    // next tick, which may be sooner than 100 ms.
    m_sendTimer.setEnabled(true);
}

void KeypadPanel::sendTick() {
    ++m_sendIndex;
    // A buffer without a terminator ends where its text ends.
    if (m_sendIndex > m_commandBuffer.size() ||
        m_commandBuffer.at(m_sendIndex - 1) == kTerminator) {
        m_sendTimer.setEnabled(false);
        return;
    }
    m_port.sendByte(static_cast<std::uint8_t>(m_commandBuffer.at(m_sendIndex - 1)));
}

void KeypadPanel::keyClicked(const char* command) {
    // Whatever is still waiting (the unread end of an earlier reply) is not this key's answer.
    m_port.discardReceived();
    loadCommand(command);
    sendCommand();
    // A read-back already pending keeps its time.
    m_readBackTimer.setEnabled(true);
}

// --- Start and close ---------------------------------------------------------------------

void KeypadPanel::startUp() {
    openPort();
    m_port.discardReceived();
    loadCommand(kRefresh);
    sendCommand();
    m_readBackTimer.setEnabled(true);
}

void KeypadPanel::shutDown() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    // The lines stay as they are: closing the panel must not switch the radio.
    m_port.close();
    // Nothing may reach the port once it is closed.
    m_sendTimer.setEnabled(false);
    m_readBackTimer.setEnabled(false);
    m_refreshTimer.setEnabled(false);
}

void KeypadPanel::closeEvent(QCloseEvent* event) {
    shutDown();
    event->accept();
}

// --- Keyboard ------------------------------------------------------------------------------

void KeypadPanel::keyPressEvent(QKeyEvent* event) {
    // AltGr (the group switch) is how some keyboards type "#" or "*".
    const Qt::KeyboardModifiers allowed =
        Qt::AltModifier | Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier;
    const QChar typed = typedCharacter(event);
    if (!typed.isNull() && (event->modifiers() & ~allowed) == Qt::NoModifier) {
        for (QToolButton* button : m_keys) {
            if (button && accelerator(button->text()) == typed) {
                button->click();
                event->accept();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

// --- Display read-back ---------------------------------------------------------------------

void KeypadPanel::showDisplay(DisplayLine* line) {
    m_displayBuffer.fill(' ');
    // Only what has arrived by now; a failed read shows whatever it still delivered.
    const serial::PortOutcome got = m_port.read(m_displayBuffer.data(), kDisplayRead);
    if (got.error.code() == serial::CommError::Code::Gone && !m_deviceGone) {
        // An adapter pulled out: nothing more will come until the panel opens it again.
        m_deviceGone = true;
        showStatus(QStringLiteral("Gone: %1 went away. Plug it in, then start the panel again.")
                       .arg(deviceAndPort()));
    }
    int length = 0;
    while (length < kDisplayBufferSize && m_displayBuffer[length] != 0) {
        ++length;
    }
    // The radio's characters as they came, one for one.
    line->showText(
        QString::fromLatin1(reinterpret_cast<const char*>(m_displayBuffer.data()), length));
}

void KeypadPanel::readBack() {
    m_readBackTimer.setEnabled(false);
    showDisplay(m_displayTop);
    showDisplay(m_displayBottom);
}

// --- Auto refresh and line controls ---------------------------------------------------------

void KeypadPanel::autoRefreshToggled() {
    m_refreshTimer.setEnabled(m_autoRefresh->isChecked());
}

void KeypadPanel::refreshTick() {
    // A pending read-back would be spoilt by discarding the reply it waits for.
    if (m_readBackTimer.enabled()) {
        return;
    }
    keyClicked(kRefresh);
}

void KeypadPanel::powerOn() {
    m_port.clearDtr();
    m_autoRefresh->setEnabled(true);
}

void KeypadPanel::powerOff() {
    // The refresh stops before the radio is switched off, so no refresh goes to a radio
    // that is powering down.
    m_refreshTimer.setEnabled(false);
    m_autoRefresh->setChecked(false);
    m_autoRefresh->setEnabled(false);
    m_port.setDtr();
}

void KeypadPanel::bootModeOn() {
    m_port.clearRts();
}

void KeypadPanel::bootModeOff() {
    m_port.setRts();
}

}  // namespace keypanel
