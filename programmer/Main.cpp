#include "Main.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include "platform/HandlerGuard.h"
#include "platform/HelpViewer.h"
#include "platform/IniFile.h"
#include "programmer/About.h"
#include "programmer/Fonts.h"
#include "programmer/Port.h"
#include "programmer/Resources.h"

namespace programmer {

namespace {

const char* const kHelpContextProperty = "HelpContext";

const QString kFile = QStringLiteral("File");
const QString kOptions = QStringLiteral("Options");
const QString kDefaultDir = QStringLiteral("DefaultDir");
const QString kRetain = QStringLiteral("Retain");
const QString kSettings = QStringLiteral("Settings");
const QString kPort = QStringLiteral("Port");
// DefaultDir's value when the file has none: the mark of a first start.
const QString kFirstStartMark = QStringLiteral("ERROR");

bool IsSeparator(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

}  // namespace

QString DialogFolder(const QString& defaultDir) {
    QString dir = defaultDir;
    const bool driveRoot = dir.size() == 3 && dir[1] == QLatin1Char(':') && IsSeparator(dir[2]);
    if (dir.size() > 1 && IsSeparator(dir.back()) && !driveRoot) {
        dir.chop(1);
    }
    return dir;
}

TForm1::TForm1(const platform::Platform& p, QString iniFileName, FileChooser chooser,
               platform::HelpViewer* help, QWidget* parent)
    : QMainWindow(parent),
      m_dialogs(p.dialogs),
      m_iniFileName(std::move(iniFileName)),
      m_chooser(std::move(chooser)),
      m_help(help) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("VORLIX Software Programmer"));
    setWindowIcon(QIcon(IconPicture()));
    setFont(SystemFont(13, false));
    BuildMenu();
    BuildControls();
    // The outer size is 345 x 340 with a 4-pixel frame and a 20-pixel caption around it.
    resize(337, 312);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(345 / 2, 340 / 2));
    }

    // An error while the settings are loaded ends FormCreate alone: it is reported and the
    // window goes on in the state in which it was laid out.
    platform::guarded(&m_dialogs, [this] { FormCreate(); });
}

void TForm1::OnClick(QAction* item, void (TForm1::*handler)()) {
    connect(item, &QAction::triggered, this, [this, handler] {
        platform::guarded(&m_dialogs, [this, handler] { (this->*handler)(); });
    });
}

void TForm1::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto item = [](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    auto separator = [](QMenu* menu, const char* name) {
        QAction* a = menu->addSeparator();
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // A check item's mark is the option itself, and its handler is what inverts it. The
    // menu's own toggle is taken back first, so one click inverts the mark exactly once.
    auto checkItem = [this](QAction* a, void (TForm1::*handler)()) {
        a->setCheckable(true);
        a->setChecked(false);
        connect(a, &QAction::triggered, this, [this, a, handler] {
            a->setChecked(!a->isChecked());
            platform::guarded(&m_dialogs, [this, handler] { (this->*handler)(); });
        });
    };

    File1 = bar->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    Open1 = item(File1, "Open1", QStringLiteral("&Open"));
    Open1->setProperty(kHelpContextProperty, 1);
    N1 = separator(File1, "N1");
    Exit1 = item(File1, "Exit1", QStringLiteral("E&xit"));
    OnClick(Open1, &TForm1::Open1Click);
    OnClick(Exit1, &TForm1::Exit1Click);

    Radio1 = bar->addMenu(QStringLiteral("&Radio"));
    Radio1->setObjectName(QStringLiteral("Radio1"));
    ProgramSystemInfo1 = item(Radio1, "ProgramSystemInfo1", QStringLiteral("&Program"));
    ProgramSystemInfo1->setEnabled(false);
    PreserveProgrammingInfo1 =
        item(Radio1, "PreserveProgrammingInfo1", QStringLiteral("&Retain User Programming Info"));
    OnClick(ProgramSystemInfo1, &TForm1::ProgramSystemInfo1Click);
    checkItem(PreserveProgrammingInfo1, &TForm1::PreserveProgrammingInfo1Click);

    Options1 = bar->addMenu(QStringLiteral("&Options"));
    Options1->setObjectName(QStringLiteral("Options1"));
    Port1 = item(Options1, "Port1", QStringLiteral("&Port"));
    SaveSettingsonExit1 =
        item(Options1, "SaveSettingsonExit1", QStringLiteral("Save Settings on &Exit"));
    OnClick(Port1, &TForm1::Port1Click);
    checkItem(SaveSettingsonExit1, &TForm1::SaveSettingsonExit1Click);

    Help1 = bar->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Getlost1 = item(Help1, "Getlost1", QStringLiteral("&Contents"));
    N2 = separator(Help1, "N2");
    About1 = item(Help1, "About1", QStringLiteral("&About"));
    OnClick(Getlost1, &TForm1::Getlost1Click);
    OnClick(About1, &TForm1::About1Click);

    for (QMenu* menu : {File1, Radio1, Options1, Help1}) {
        menu->installEventFilter(this);
    }
}

void TForm1::BuildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    // The client area has the radio picture's background colour, so the picture has no
    // visible edge.
    QPalette pal = client->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    pal.setColor(QPalette::WindowText, Qt::black);
    client->setPalette(pal);
    client->setAutoFillBackground(true);
    setCentralWidget(client);

    // The radio is drawn first, so the labels and the banner lie on top of it.
    Image1 = new QLabel(client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(RadioPicture());
    Image1->setGeometry(39, -1, 292, 295);

    Image2 = new QLabel(client);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(LogoPicture());
    Image2->setGeometry(18, 64, 177, 30);

    Label1 = new QLabel(QStringLiteral("File:"), client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(16, 32);
    Label1->adjustSize();

    Label2 = new QLabel(QStringLiteral("None"), client);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(48, 32);
    Label2->adjustSize();
}

void TForm1::AttachWindows(TAboutBox* aboutBox, TPortForm* portForm, QDialog* radComForm) {
    m_aboutBox = aboutBox;
    m_portForm = portForm;
    m_radComForm = radComForm;
}

bool TForm1::RetainUserProgramming() const {
    return PreserveProgrammingInfo1->isChecked();
}

int TForm1::HelpContext(const QAction* item) {
    return item ? item->property(kHelpContextProperty).toInt() : 0;
}

QString TForm1::OpenStartFolder() const {
    auto usable = [](const QString& dir) { return !dir.isEmpty() && QDir(dir).exists(); };
    if (!OpenDialog1.fileName.isEmpty()) {
        const QString last = QFileInfo(OpenDialog1.fileName).absolutePath();
        if (usable(last)) {
            return last;
        }
    }
    if (OpenDialog1.initialDir.isEmpty()) {
        return QDir::currentPath();
    }
    // A stored folder of another machine ("c:\") or one that has gone.
    return usable(OpenDialog1.initialDir) ? OpenDialog1.initialDir : QDir::homePath();
}

void TForm1::Open1Click() {
    OpenDialog1.filter = QStringLiteral("Object files (*.OBJ)|*.OBJ");
    OpenDialog1.filterIndex = 1;
    if (!m_chooser) {
        return;
    }
    OpenDialogRequest request;
    request.filter = OpenDialog1.filter;
    request.filterIndex = OpenDialog1.filterIndex;
    request.defaultExt = OpenDialog1.defaultExt;
    request.folder = OpenStartFolder();
    request.fileName = OpenDialog1.fileName;
    const std::optional<QString> chosen = m_chooser(this, request);
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    const QFileInfo file(*chosen);
    const QString folder = file.absolutePath();
    // The run opens ProgramFile and "boot.obj" by their bare names, so both must be read
    // from the chosen folder. A folder that cannot be entered leaves the choice undone
    // rather than let a file of the same name elsewhere be programmed.
    if (!QDir::setCurrent(folder)) {
        m_dialogs.errorBox(QStringLiteral("The folder %1 cannot be opened, so %2 was not chosen.")
                               .arg(QDir::toNativeSeparators(folder), file.fileName()));
        return;
    }
    Label2->setText(QDir::toNativeSeparators(file.absoluteFilePath()));
    Label2->adjustSize();
    // A long path runs past the window's edge and hides the file name: the whole path is
    // there when the user points at it.
    Label2->setToolTip(Label2->text());
    m_defaultDir = QDir::toNativeSeparators(folder);
    m_programFile = file.fileName();
    OpenDialog1.fileName = file.absoluteFilePath();
    ProgramSystemInfo1->setEnabled(true);
}

void TForm1::Exit1Click() {
    close();
}

void TForm1::ProgramSystemInfo1Click() {
    if (m_radComForm) {
        m_radComForm->exec();
    }
}

void TForm1::PreserveProgrammingInfo1Click() {
    PreserveProgrammingInfo1->setChecked(!PreserveProgrammingInfo1->isChecked());
}

void TForm1::Port1Click() {
    if (!m_portForm) {
        return;
    }
    m_portForm->SelectedPort = m_portName;
    m_portForm->exec();
    m_portName = m_portForm->SelectedPort;
}

void TForm1::SaveSettingsonExit1Click() {
    SaveSettingsonExit1->setChecked(!SaveSettingsonExit1->isChecked());
}

void TForm1::Getlost1Click() {
    if (m_help) {
        m_help->showContents();
    }
}

void TForm1::About1Click() {
    if (m_aboutBox) {
        m_aboutBox->exec();
    }
}

void TForm1::FormCreate() {
    ReadIniFile();
}

void TForm1::FormClose() {
    WriteIniFile(SaveSettingsonExit1->isChecked());
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (platform::guarded(&m_dialogs, [this] { FormClose(); })) {
        event->accept();
        return;
    }
    // A settings file that can never be written would keep the user from ever leaving:
    // after the first failed close the window stays with all its values, after a further
    // one the user may leave without the settings.
    ++m_failedCloses;
    if (m_failedCloses >= 2 &&
        m_dialogs.confirm(QStringLiteral("RadLoad could not save its settings to %1.\n\n"
                                         "Close RadLoad without saving the settings?")
                              .arg(QDir::toNativeSeparators(m_iniFileName)))) {
        event->accept();
        return;
    }
    event->ignore();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            const int context = HelpContext(menu->activeAction());
            if (context > 0) {
                // The menu closes before the help comes up, as after any chosen item.
                menu->close();
                menuBar()->setActiveAction(nullptr);
                if (m_help) {
                    m_help->showContext(context);
                }
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::ReadIniFile() {
    platform::IniFile ini(m_iniFileName);
    if (ini.readString(kFile, kDefaultDir, kFirstStartMark) == kFirstStartMark) {
        ini.writeString(kOptions, kRetain, QStringLiteral("1"));
        ini.writeString(kOptions, kSettings, QStringLiteral("1"));
        ini.writeString(kOptions, kPort, QStringLiteral("COM1"));
        ini.writeString(kFile, kDefaultDir, QStringLiteral("c:\\"));
    }
    const QString dir = ini.readString(kFile, kDefaultDir, kFirstStartMark);
    OpenDialog1.initialDir = DialogFolder(dir);
    m_defaultDir = dir;
    SaveSettingsonExit1->setChecked(ini.readBool(kOptions, kSettings, true));
    PreserveProgrammingInfo1->setChecked(ini.readBool(kOptions, kRetain, true));
    m_portName = ini.readString(kOptions, kPort, QStringLiteral("COM1"));
}

void TForm1::WriteIniFile(bool save) {
    platform::IniFile ini(m_iniFileName);
    if (save) {
        ini.writeBool(kOptions, kRetain, PreserveProgrammingInfo1->isChecked());
        ini.writeString(kOptions, kSettings, QStringLiteral("1"));
        ini.writeString(kOptions, kPort, m_portName);
        ini.writeString(kFile, kDefaultDir, m_defaultDir);
    } else {
        ini.writeString(kOptions, kSettings, QStringLiteral("0"));
    }
}

}  // namespace programmer
