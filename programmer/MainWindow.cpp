#include "MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <algorithm>
#include <cstdio>

#include "loader/ProgrammingEngine.h"
#include "loader/RunEnd.h"
#include "platform/HandlerGuard.h"
#include "platform/HelpViewer.h"
#include "platform/IniFile.h"
#include "platform/RegularFile.h"
#include "platform/WrappingLabel.h"
#include "programmer/AboutBox.h"
#include "programmer/Fonts.h"
#include "programmer/PathLabel.h"
#include "programmer/PortDialog.h"
#include "programmer/Resources.h"
#include "programmer/SettingsFile.h"

namespace programmer {

namespace {

const char* const kHelpContextProperty = "helpContext";

// The client area at start, and the radio picture's place in it.
constexpr int kClientWidth = 337;
constexpr int kRadioLeft = 39;
constexpr int kRadioTop = -1;
constexpr int kRadioRightMargin = 6;  // from the client area's right edge, at start
// Where the file's path ends: this far before the radio, and at least as far from the right
// edge as the caption is from the left.
constexpr int kPathGap = 8;
constexpr int kPathRightMargin = 16;

// The first column of the picture, within its rows top to bottom, that is not the background
// (the colour of its top left corner); the picture's width where every pixel there is.
int firstDrawnColumn(const QImage& picture, int top, int bottom) {
    if (picture.isNull()) {
        return 0;
    }
    const QRgb background = picture.pixel(0, 0);
    int left = picture.width();
    for (int y = std::max(top, 0); y <= std::min(bottom, picture.height() - 1); ++y) {
        for (int x = 0; x < left; ++x) {
            if (picture.pixel(x, y) != background) {
                left = x;
                break;
            }
        }
    }
    return left;
}

bool isSeparator(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

}  // namespace

QString dialogFolder(const QString& defaultDir) {
    QString dir = defaultDir;
    const bool driveRoot = dir.size() == 3 && dir[1] == QLatin1Char(':') && isSeparator(dir[2]);
    if (dir.size() > 1 && isSeparator(dir.back()) && !driveRoot) {
        dir.chop(1);
    }
    return dir;
}

MainWindow::MainWindow(const platform::Platform& p, QString iniFileName, FileChooser chooser,
                       platform::HelpViewer* help, QWidget* parent)
    : QMainWindow(parent),
      m_dialogs(p.dialogs),
      m_iniFileName(std::move(iniFileName)),
      m_chooser(std::move(chooser)),
      m_help(help) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("VORLIX Software Programmer"));
    setWindowIcon(QIcon(iconPicture()));
    setFont(systemFont(13, false));
    buildMenu();
    buildControls();
    // The client area is 337 pixels wide (an outer width of 345 with a 4-pixel frame) and as
    // tall as the radio picture; the menu bar above it and the status line below it add their
    // own heights.
    resize(kClientWidth, 1);
    fitToStatusLine();
    resize(kClientWidth, minimumHeight());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(345 / 2, 340 / 2));
    }

    // An error while the settings are loaded ends the loading alone: it is reported and the
    // window goes on in the state in which it was laid out.
    platform::guarded(&m_dialogs, [this] { readSettings(); });
}

void MainWindow::onTriggered(QAction* item, void (MainWindow::*handler)()) {
    connect(item, &QAction::triggered, this, [this, handler] {
        platform::guarded(&m_dialogs, [this, handler] { (this->*handler)(); });
    });
}

void MainWindow::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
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
    auto menu = [bar](const char* name, const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        // An open menu is called what its title says, so a screen reader can tell which it is.
        m->setAccessibleName(m->menuAction()->iconText());
        return m;
    };
    // A check item's mark is the option itself, and a click inverts it exactly once: the
    // menu's own toggle is all it takes.
    auto checkItem = [](QAction* a) {
        a->setCheckable(true);
        a->setChecked(false);
    };

    m_fileMenu = menu("fileMenu", QStringLiteral("&File"));
    m_openAction = item(m_fileMenu, "openAction", QStringLiteral("&Open"));
    m_openAction->setProperty(kHelpContextProperty, 1);
    m_fileSeparator = separator(m_fileMenu, "fileSeparator");
    m_exitAction = item(m_fileMenu, "exitAction", QStringLiteral("E&xit"));
    onTriggered(m_openAction, &MainWindow::openFile);
    onTriggered(m_exitAction, &MainWindow::exit);

    m_radioMenu = menu("radioMenu", QStringLiteral("&Radio"));
    m_programAction = item(m_radioMenu, "programAction", QStringLiteral("&Program"));
    m_programAction->setEnabled(false);
    // Enabled with Program: a bench needs the file too.
    m_benchAction = item(m_radioMenu, "benchAction", QStringLiteral("Program &Bench\u2026"));
    m_benchAction->setEnabled(false);
    m_retainAction =
        item(m_radioMenu, "retainAction", QStringLiteral("&Retain User Programming Info"));
    m_radioSeparator = separator(m_radioMenu, "radioSeparator");
    m_recordAction = item(m_radioMenu, "recordAction", QStringLiteral("R&un Record\u2026"));
    onTriggered(m_programAction, &MainWindow::programRadio);
    onTriggered(m_benchAction, &MainWindow::showBench);
    onTriggered(m_recordAction, &MainWindow::showRunRecord);
    checkItem(m_retainAction);

    m_optionsMenu = menu("optionsMenu", QStringLiteral("&Options"));
    m_portAction = item(m_optionsMenu, "portAction", QStringLiteral("&Port"));
    m_devicesAction = item(m_optionsMenu, "devicesAction", QStringLiteral("Serial &Devices\u2026"));
    m_saveSettingsAction =
        item(m_optionsMenu, "saveSettingsAction", QStringLiteral("Save Settings on &Exit"));
    onTriggered(m_portAction, &MainWindow::choosePort);
    onTriggered(m_devicesAction, &MainWindow::chooseDevices);
    checkItem(m_saveSettingsAction);

    m_helpMenu = menu("helpMenu", QStringLiteral("&Help"));
    m_contentsAction = item(m_helpMenu, "contentsAction", QStringLiteral("&Contents"));
    m_helpSeparator = separator(m_helpMenu, "helpSeparator");
    m_aboutAction = item(m_helpMenu, "aboutAction", QStringLiteral("&About"));
    onTriggered(m_contentsAction, &MainWindow::showHelpContents);
    onTriggered(m_aboutAction, &MainWindow::showAbout);

    for (QMenu* m : {m_fileMenu, m_radioMenu, m_optionsMenu, m_helpMenu}) {
        m->installEventFilter(this);
    }
}

void MainWindow::buildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    // The client area has the radio picture's background colour, so the picture has no
    // visible edge.
    QPalette pal = client->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    pal.setColor(QPalette::WindowText, Qt::black);
    client->setPalette(pal);
    client->setAutoFillBackground(true);
    setCentralWidget(client);

    // The radio is drawn first, so the labels and the banner lie on top of it.
    m_radioPicture = new QLabel(client);
    m_radioPicture->setObjectName(QStringLiteral("radioPicture"));
    m_radioPicture->setPixmap(radioPicture());
    m_radioPicture->setGeometry(kRadioLeft, kRadioTop, 292, 295);
    m_radioImage = m_radioPicture->pixmap().toImage();
    // The status line never covers the radio: the client area keeps the picture's height.
    client->setMinimumHeight(m_radioPicture->geometry().bottom() + 1);
    client->installEventFilter(this);
    m_radioPicture->setAccessibleName(QStringLiteral("VORLIX radio"));

    m_logo = new QLabel(client);
    m_logo->setObjectName(QStringLiteral("logo"));
    m_logo->setPixmap(logoPicture());
    m_logo->setGeometry(18, 64, 177, 30);
    m_logo->setAccessibleName(QStringLiteral("VORLIX logo"));

    m_fileCaption = new QLabel(QStringLiteral("File:"), client);
    m_fileCaption->setObjectName(QStringLiteral("fileCaption"));
    m_fileCaption->move(16, 32);
    m_fileCaption->adjustSize();

    m_fileLabel = new PathLabel(QStringLiteral("None"), client);
    m_fileLabel->setObjectName(QStringLiteral("fileLabel"));
    m_fileLabel->move(48, 32);

    m_statusLine = new platform::WrappingLabel(this);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    // A screen reader finds the line by what it is for; the run's end is what it says.
    m_statusLine->setAccessibleName(QStringLiteral("Last run"));
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    statusBar()->setAccessibleName(QStringLiteral("Status"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(m_statusLine, 1);
}

void MainWindow::layOutClientArea() {
    const int width = centralWidget()->width();
    const int radioLeft = std::max(kRadioLeft, width - kRadioRightMargin - m_radioPicture->width());
    m_radioPicture->move(radioLeft, kRadioTop);
    // In the rows the path is drawn in, the radio begins at its antenna.
    const QRect rows = m_fileLabel->geometry().translated(-m_radioPicture->pos());
    const int radioDrawn = radioLeft + firstDrawnColumn(m_radioImage, rows.top(), rows.bottom());
    m_fileLabel->setRightEdge(std::min(radioDrawn - kPathGap, width - kPathRightMargin));
}

void MainWindow::fitToStatusLine() {
    QStatusBar* bar = statusBar();
    const bool fitted = height() <= minimumHeight();
    // The bar's layout asks its line again for the height of its rows.
    bar->layout()->invalidate();
    bar->layout()->activate();
    bar->setMinimumHeight(bar->heightForWidth(width()));
    // The window's least height follows at once, and the window grows to it; one that was
    // no taller than it needed gives back the rows a shorter text leaves.
    layout()->activate();
    if (fitted && height() > minimumHeight()) {
        resize(width(), minimumHeight());
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) {
        fitToStatusLine();
    }
}

void MainWindow::showRunEnd(const loader::RunEnd& end) {
    const QString text = end.summary();
    m_statusLine->setText(text);
    m_statusLine->setToolTip(text);
    m_statusLine->setAccessibleDescription(text);
    fitToStatusLine();
}

void MainWindow::showRecordProblem(const QString& problem) {
    const QString text = QStringLiteral("%1 (%2)").arg(m_statusLine->text(), problem);
    m_statusLine->setText(text);
    m_statusLine->setToolTip(text);
    m_statusLine->setAccessibleDescription(text);
    fitToStatusLine();
}

QString MainWindow::statusLine() const {
    return m_statusLine->text();
}

void MainWindow::attachWindows(AboutBox* aboutBox, PortDialog* portDialog,
                               QDialog* programmingWindow) {
    m_aboutBox = aboutBox;
    m_portDialog = portDialog;
    m_programmingWindow = programmingWindow;
}

bool MainWindow::retainUserProgramming() const {
    return m_retainAction->isChecked();
}

int MainWindow::helpContext(const QAction* item) {
    return item ? item->property(kHelpContextProperty).toInt() : 0;
}

QString MainWindow::openStartFolder() const {
    auto usable = [](const QString& dir) { return !dir.isEmpty() && QDir(dir).exists(); };
    if (!m_openDialog.fileName.isEmpty()) {
        const QString last = QFileInfo(m_openDialog.fileName).absolutePath();
        if (usable(last)) {
            return last;
        }
    }
    if (m_openDialog.initialDir.isEmpty()) {
        return QDir::currentPath();
    }
    // A stored folder of another machine ("c:\") or one that has gone.
    return usable(m_openDialog.initialDir) ? m_openDialog.initialDir : QDir::homePath();
}

void MainWindow::openFile() {
    m_openDialog.filter = QStringLiteral("Object files (*.OBJ)|*.OBJ");
    m_openDialog.filterIndex = 1;
    if (!m_chooser) {
        return;
    }
    OpenDialogRequest request;
    request.filter = m_openDialog.filter;
    request.filterIndex = m_openDialog.filterIndex;
    request.defaultExt = m_openDialog.defaultExt;
    request.folder = openStartFolder();
    request.fileName = m_openDialog.fileName;
    const std::optional<QString> chosen = m_chooser(this, request);
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    const QFileInfo file(*chosen);
    const QString folder = file.absolutePath();
    // The run reads the file and "boot.obj" from the chosen folder. A folder that cannot be
    // entered leaves the choice undone: nothing in it could be read.
    if (!platform::RegularFile::canEnterFolder(folder)) {
        m_dialogs.errorBox(QStringLiteral("The folder %1 cannot be opened, so %2 was not chosen.")
                               .arg(QDir::toNativeSeparators(folder), file.fileName()));
        return;
    }
    m_fileLabel->setText(QDir::toNativeSeparators(file.absoluteFilePath()));
    // A long path is cut in the middle to end before the radio: the whole path is there when
    // the user points at it.
    m_fileLabel->setToolTip(m_fileLabel->text());
    m_defaultDir = QDir::toNativeSeparators(folder);
    m_programFile = file.fileName();
    m_programFolder = folder;
    m_openDialog.fileName = file.absoluteFilePath();
    m_programAction->setEnabled(true);
    m_benchAction->setEnabled(true);
}

void MainWindow::exit() {
    close();
}

void MainWindow::programRadio() {
    if (!m_programmingWindow) {
        return;
    }
    // A damaged file is refused before the radio is switched on, with what the page write
    // would say of it; the page write reads the file again, since it may change meanwhile.
    if (const auto problem =
            loader::ProgrammingEngine::checkObjectFile(m_programFolder, m_programFile)) {
        loader::ProgrammingEngine::showOn(m_dialogs, problem->kind, problem->text);
        loader::RunEnd refused;
        refused.outcome = problem->outcome;
        refused.message = problem->text;
        refused.port = m_portName;
        showRunEnd(refused);
        return;
    }
    m_programmingWindow->exec();
}

void MainWindow::showBench() {
    // One bench window: a second choice brings it to the front.
    if (m_benchWindow) {
        m_benchWindow->show();
        m_benchWindow->raise();
        m_benchWindow->activateWindow();
    }
}

void MainWindow::showRunRecord() {
    if (m_recordWindow) {
        m_recordWindow->show();
        m_recordWindow->raise();
        m_recordWindow->activateWindow();
    }
}

void MainWindow::choosePort() {
    if (!m_portDialog) {
        return;
    }
    m_portDialog->setSelectedPort(m_portName);
    m_portDialog->exec();
    m_portName = m_portDialog->selectedPort();
}

void MainWindow::chooseDevices() {
    if (m_devicesDialog) {
        m_devicesDialog->exec();
    }
}

void MainWindow::showHelpContents() {
    if (m_help) {
        m_help->showContents();
    }
}

void MainWindow::showAbout() {
    if (m_aboutBox) {
        m_aboutBox->exec();
    }
}

void MainWindow::closeWithoutAsking() {
    platform::guarded(nullptr,
                      [this] { writeSettings(m_saveSettingsAction->isChecked(), nullptr); });
    hide();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (platform::guarded(
            &m_dialogs, [this] { writeSettings(m_saveSettingsAction->isChecked(), &m_dialogs); })) {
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

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        layOutClientArea();
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            const int context = helpContext(menu->activeAction());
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

void MainWindow::readSettings() {
    const StoredSettings stored = SettingsFile(m_iniFileName).load(true);
    m_openDialog.initialDir = dialogFolder(stored.defaultDir);
    m_defaultDir = stored.defaultDir;
    m_saveSettingsAction->setChecked(stored.saveOnExit);
    m_retainAction->setChecked(stored.retain);
    m_portName = stored.portName;
    m_benchPorts = stored.benchPorts;
}

void MainWindow::writeSettings(bool save, platform::Dialogs* teller) {
    const NotKept notKept =
        SettingsFile(m_iniFileName)
            .store({m_defaultDir, save, m_retainAction->isChecked(), m_portName, m_benchPorts});
    QStringList texts;
    // Only an Open can bring such a folder: one read from the file came out of a line of it.
    if (notKept.folder) {
        texts << QStringLiteral(
                     "The folder %1 is not kept for the next start: its name %2, which the "
                     "settings file cannot hold. The settings file keeps the folder it had.")
                     .arg(loader::printableName(m_defaultDir),
                          platform::IniFile::unheld(m_defaultDir));
    }
    for (const QString& port : notKept.benchPorts) {
        const QString why = platform::IniFile::unheld(port);
        texts << QStringLiteral(
                     "The bench's row for %1 is not kept for the next start: its name %2, which "
                     "the settings file cannot hold.")
                     .arg(loader::printableName(port),
                          why.isEmpty() ? QStringLiteral("is %1 characters long")
                                              .arg(port.size())
                                        : why);
    }
    if (texts.isEmpty()) {
        return;
    }
    const QString text = texts.join(QLatin1Char('\n'));
    if (teller) {
        teller->showMessage(text);
    } else {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
}

}  // namespace programmer
