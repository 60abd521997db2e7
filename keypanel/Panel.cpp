#include "Panel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>

#include "ArrowIcons.h"
#include "DisplayLine.h"

namespace keypanel {

namespace {

struct Key {
    int number;           // SpeedButtonN
    const char* caption;  // "&" before the accelerator; empty for a picture or the blank key
    int left, top, width, height;
    const char* command;
    bool picture;
    ArrowDirection arrow;
};

// The keypad: every key is its code character, "q" and "D"; "D" alone refreshes the
// display. SpeedButton23 to SpeedButton26 lie under the display panel, out of sight and out
// of reach of the mouse, only to give the arrow keys their accelerators.
constexpr ArrowDirection kNoArrow = ArrowDirection::Up;
const Key kKeys[] = {
    {1, "&1", 45, 198, 20, 20, "1qD@", false, kNoArrow},
    {2, "&2", 70, 198, 20, 20, "2qD@", false, kNoArrow},
    {3, "&3", 96, 198, 20, 20, "3qD@", false, kNoArrow},
    {21, "&4", 45, 224, 20, 20, "4qD@", false, kNoArrow},
    {5, "&5", 70, 224, 20, 20, "5qD@", false, kNoArrow},
    {6, "&6", 96, 224, 20, 20, "6qD@", false, kNoArrow},
    {7, "&7", 45, 250, 20, 20, "7qD@", false, kNoArrow},
    {8, "&8", 70, 250, 20, 20, "8qD@", false, kNoArrow},
    {9, "&9", 96, 250, 20, 20, "9qD@", false, kNoArrow},
    {4, "&*", 45, 275, 20, 20, "*qD@", false, kNoArrow},
    {10, "&0", 70, 275, 20, 20, "0qD@", false, kNoArrow},
    {11, "&#", 96, 275, 20, 20, "#qD@", false, kNoArrow},
    {12, "", 77, 96, 20, 20, "uqD@", true, ArrowDirection::Up},
    {13, "", 77, 134, 20, 20, "dqD@", true, ArrowDirection::Down},
    {14, "", 45, 115, 20, 20, "lqD@", true, ArrowDirection::Left},
    {15, "", 109, 115, 20, 20, "rqD@", true, ArrowDirection::Right},
    {16, "&end", 26, 147, 32, 20, "eqD@", false, kNoArrow},
    {17, "&send", 109, 147, 33, 20, "sqD@", false, kNoArrow},
    {18, "&c", 26, 173, 20, 20, "cqD@", false, kNoArrow},
    {19, "s&ys", 51, 173, 27, 20, "yqD@", false, kNoArrow},
    {22, "&grp", 90, 173, 26, 20, "gqD@", false, kNoArrow},
    {20, "", 122, 173, 20, 20, "D@", false, kNoArrow},
    {23, "&u", 72, 24, 25, 25, "uqD@", false, kNoArrow},
    {24, "&d", 72, 64, 25, 25, "dqD@", false, kNoArrow},
    {25, "&L", 32, 40, 25, 25, "lqD@", false, kNoArrow},
    {26, "&R", 120, 40, 25, 25, "rqD@", false, kNoArrow},
};

const char kRefresh[] = "D@";

// The accelerator of a caption: the character after "&", lower case; 0 for none.
QChar Accelerator(const QString& caption) {
    const int amp = caption.indexOf(QLatin1Char('&'));
    if (amp < 0 || amp + 1 >= caption.size()) {
        return QChar();
    }
    return caption.at(amp + 1).toLower();
}

// The character a key press stands for, lower case, whatever the modifiers; 0 for none.
QChar TypedCharacter(const QKeyEvent* event) {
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

QLabel* HiddenLabel(const char* name, int left, int top, int width, int height, QWidget* parent) {
    auto* label = new QLabel(QLatin1String(name), parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(left, top, width, height);
    label->setVisible(false);
    return label;
}

QRadioButton* Choice(const char* name, const char* caption, int left, int top, int width,
                     bool selected, QWidget* parent) {
    auto* button = new QRadioButton(QLatin1String(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, top, width, 17);
    button->setChecked(selected);
    return button;
}

}  // namespace

QString FirstArgument(const QStringList& args) {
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

TForm1::TForm1(const platform::Platform& platform, serial::CommDriver& driver, QStringList args,
               QWidget* parent)
    : QWidget(parent),
      Timer1(platform.scheduler, 100, false, [this] { Timer1Timer(); }),
      Timer2(platform.scheduler, 300, false, [this] { Timer2Timer(); }),
      Timer3(platform.scheduler, 1000, false, [this] { Timer3Timer(); }),
      m_args(std::move(args)) {
    BuildControls();
    m_port = std::make_unique<serial::TSerial>(driver, platform.dialogs,
                                               serial::TSerial::Variant::Keypanel, Label100);
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::BuildControls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vorlix"));
    // The client area of a 390 x 480 window with a sizing frame and a caption bar.
    resize(382, 453);
    // Without the old "System" face a narrow sans face keeps the captions within their
    // designed widths.
    QFont systemFont;
    systemFont.setFamilies({QStringLiteral("System"), QStringLiteral("Arial"),
                            QStringLiteral("Liberation Sans"),
                            QStringLiteral("DejaVu Sans Condensed")});
    systemFont.setStyleHint(QFont::SansSerif);
    systemFont.setPixelSize(14);
    setFont(systemFont);

    Label100 = HiddenLabel("Label100", 134, 232, 48, 13, this);
    Label1 = HiddenLabel("Label1", 134, 211, 43, 13, this);

    // The hidden accelerator keys first, so that the display panel lies over them.
    for (const Key& key : kKeys) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("SpeedButton%1").arg(key.number));
        button->setGeometry(key.left, key.top, key.width, key.height);
        button->setFocusPolicy(Qt::NoFocus);
        if (key.picture) {
            button->setIcon(ArrowIcon(key.arrow));
            button->setIconSize(QSize(16, 16));
        } else {
            button->setText(QLatin1String(key.caption));
        }
        // The panel handles the accelerators itself (with or without Alt, either case);
        // the button's own Alt shortcut would click only after a delay.
        button->setShortcut(QKeySequence());
        const char* command = key.command;
        connect(button, &QToolButton::clicked, this, [this, command] { KeyClick(command); });
        m_buttons[key.number] = button;
    }

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(19, 19, 129, 71);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setAutoFillBackground(true);

    QPalette black = palette();
    black.setColor(QPalette::WindowText, Qt::black);
    Label2 = new DisplayLine(QStringLiteral("Label2"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(13, 6, 109, 27);
    Label3 = new DisplayLine(QStringLiteral("Label3"), Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(13, 32, 109, 33);
    for (DisplayLine* line : {Label2, Label3}) {
        line->setFont(DisplayFont());
        line->setPalette(black);
    }

    CheckBox1 = new QCheckBox(QStringLiteral("Auto refresh"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(32, 0, 122, 14);
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });

    GroupBox1 = new QGroupBox(QStringLiteral("DTR (power)"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 296, 185, 73);
    RadioButton2 = Choice("RadioButton2", "Clear DTR (Pwr on)", 16, 24, 145, false, GroupBox1);
    RadioButton1 = Choice("RadioButton1", "Set DTR (Pwr off)", 16, 48, 145, true, GroupBox1);

    GroupBox2 = new QGroupBox(QStringLiteral("RTS (boot)"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(8, 376, 185, 73);
    RadioButton3 = Choice("RadioButton3", "Clear RTS (boot on)", 16, 24, 145, false, GroupBox2);
    RadioButton4 = Choice("RadioButton4", "Set RTS (boot off)", 16, 48, 153, true, GroupBox2);

    // A choice's handler runs only when it becomes selected, never for the one already
    // selected; the initial selection above was made before these connections, so building
    // the window switches no line.
    const std::pair<QRadioButton*, void (TForm1::*)()> choices[] = {
        {RadioButton1, &TForm1::RadioButton1Click},
        {RadioButton2, &TForm1::RadioButton2Click},
        {RadioButton3, &TForm1::RadioButton3Click},
        {RadioButton4, &TForm1::RadioButton4Click},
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

QToolButton* TForm1::SpeedButton(int number) const {
    return number >= 1 && number < static_cast<int>(m_buttons.size()) ? m_buttons[number] : nullptr;
}

// --- Port --------------------------------------------------------------------------------

void TForm1::InitCommPort() {
    QString name = FirstArgument(m_args);
    if (name != QLatin1String("COM2")) {
        name = QStringLiteral("COM1");
    }
    Label1->setText(name);
    m_port->InitCommPort(name, kQueueSize, kQueueSize);
    // The caption names the port whether or not it opened.
    setWindowTitle(windowTitle() + QStringLiteral(" (") + name + QLatin1Char(')'));
}

void TForm1::SetLineRTS() {
    m_port->SetLineRTS();
}

void TForm1::ClearLineRTS() {
    m_port->ClearLineRTS();
}

void TForm1::SetLineDTR() {
    m_port->SetLineDTR();
}

void TForm1::ClearLineDTR() {
    m_port->ClearLineDTR();
}

void TForm1::CloseCommPort() {
    m_port->CloseCommPort();
}

void TForm1::SendChar(int b) {
    m_port->SendChar(b);
}

// --- Paced transmission ------------------------------------------------------------------

void TForm1::LoadCommand(const char* command) {
    CommandBuffer = QByteArray(command).left(kCommandBufferSize);
}

void TForm1::SendString() {
    SendIndex = 1;
    SendChar(static_cast<std::uint8_t>(CommandBuffer.at(0)));
    // A transmission already running keeps its period: the next character follows on its
    // next tick, which may be sooner than 100 ms.
    Timer1.setEnabled(true);
}

void TForm1::Timer1Timer() {
    ++SendIndex;
    // A buffer without a terminator ends where its text ends.
    if (SendIndex > CommandBuffer.size() || CommandBuffer.at(SendIndex - 1) == kTerminator) {
        Timer1.setEnabled(false);
        return;
    }
    SendChar(static_cast<std::uint8_t>(CommandBuffer.at(SendIndex - 1)));
}

void TForm1::KeyClick(const char* command) {
    // Whatever is still waiting (the unread end of an earlier reply) is not this key's answer.
    m_port->FlushRxComBuffer();
    LoadCommand(command);
    SendString();
    // A read-back already pending keeps its time.
    Timer2.setEnabled(true);
}

// --- Start and close ---------------------------------------------------------------------

void TForm1::FormCreate() {
    InitCommPort();
    m_port->FlushRxComBuffer();
    LoadCommand(kRefresh);
    SendString();
    Timer2.setEnabled(true);
}

void TForm1::FormClose() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    // The lines stay as they are: closing the panel must not switch the radio.
    CloseCommPort();
    // Nothing may reach the port once it is closed.
    Timer1.setEnabled(false);
    Timer2.setEnabled(false);
    Timer3.setEnabled(false);
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

// --- Keyboard ------------------------------------------------------------------------------

void TForm1::keyPressEvent(QKeyEvent* event) {
    // AltGr (the group switch) is how some keyboards type "#" or "*".
    const Qt::KeyboardModifiers allowed =
        Qt::AltModifier | Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier;
    const QChar typed = TypedCharacter(event);
    if (!typed.isNull() && (event->modifiers() & ~allowed) == Qt::NoModifier) {
        for (QToolButton* button : m_buttons) {
            if (button && Accelerator(button->text()) == typed) {
                button->click();
                event->accept();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

// --- Display read-back ---------------------------------------------------------------------

void TForm1::ShowDisplay(DisplayLine* line) {
    DisplayBuffer.fill(' ');
    // Only what has arrived by now; a failed read shows whatever it still delivered.
    m_port->ReadRaw(DisplayBuffer.data(), kDisplayRead);
    int length = 0;
    while (length < kDisplayBufferSize && DisplayBuffer[length] != 0) {
        ++length;
    }
    // The radio's characters as they came, one for one.
    line->setText(QString::fromLatin1(reinterpret_cast<const char*>(DisplayBuffer.data()), length));
}

void TForm1::Timer2Timer() {
    Timer2.setEnabled(false);
    ShowDisplay(Label2);
    ShowDisplay(Label3);
}

// --- Auto refresh and line controls ---------------------------------------------------------

void TForm1::CheckBox1Click() {
    Timer3.setEnabled(CheckBox1->isChecked());
}

void TForm1::Timer3Timer() {
    // A pending read-back would be spoilt by discarding the reply it waits for.
    if (Timer2.enabled()) {
        return;
    }
    KeyClick(kRefresh);
}

void TForm1::RadioButton2Click() {
    ClearLineDTR();
    CheckBox1->setEnabled(true);
}

void TForm1::RadioButton1Click() {
    // The refresh stops before the radio is switched off, so no refresh goes to a radio
    // that is powering down.
    Timer3.setEnabled(false);
    CheckBox1->setChecked(false);
    CheckBox1->setEnabled(false);
    SetLineDTR();
}

void TForm1::RadioButton3Click() {
    ClearLineRTS();
}

void TForm1::RadioButton4Click() {
    SetLineRTS();
}

}  // namespace keypanel
