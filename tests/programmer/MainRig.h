#pragma once

// The whole program on virtual time: a recording set of message boxes, a simulated radio on
// the simulated driver, a settings file in a temporary folder and a file dialog that answers
// what the test told it.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtGlobal>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "FixedDeviceList.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "platform/RecordingDialogs.h"
#include "platform/VirtualScheduler.h"
#include "programmer/RadLoad.h"
#include "radiosim/RadioModel.h"
#include "radiosim/SimulatedDriver.h"
#include "tests/FaultyDriver.h"

namespace shelltest {

// The control of that type and object name anywhere below root. A name that is not there
// means the window was laid out differently from what every test here expects, so the run
// stops at once with the name instead of failing later on a null pointer.
template <class T>
T* find(const QObject& root, const char* name) {
    T* found = root.findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        qFatal("%s has no %s named %s", qPrintable(root.objectName()),
               T::staticMetaObject.className(), name);
    }
    return found;
}

// A left click as the user makes it, a few pixels in from the button's left edge: on a port
// button's indicator, where a click counts whatever the caption's width in the font at hand.
inline void click(QAbstractButton* button) {
    const int middle = button->height() / 2;
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(middle, middle));
}

// The file dialog, driven by the test: each Open takes the next answer (a path, or nothing
// for a cancelled dialog) and the request is kept.
struct ScriptedChooser {
    // A flag and a plain string rather than an optional: the optimiser cannot follow an
    // optional's engaged flag through the queue and takes the copied string for one that may
    // never have been set.
    struct Answer {
        bool chosen;
        QString path;
    };
    std::deque<Answer> answers;
    std::vector<programmer::OpenDialogRequest> requests;

    void choose(const QString& path) { answers.push_back({true, path}); }
    void cancel() { answers.push_back({false, QString()}); }

    programmer::FileChooser chooser() {
        return [this](QWidget*, const programmer::OpenDialogRequest& r) -> std::optional<QString> {
            requests.push_back(r);
            if (answers.empty()) {
                return std::nullopt;
            }
            const Answer a = answers.front();
            answers.pop_front();
            if (!a.chosen) {
                return std::nullopt;
            }
            return a.path;
        };
    }
};

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Makes an empty file (and its folders) for the dialog to hand back.
inline QString touch(const QString& path) {
    writeFile(path, ":00000001FF\n");
    return path;
}

// A radio of the bench window: a simulated radio on a driver of its own, behind the one
// fault-injecting driver, made when its row is made.
struct BenchRadio {
    radiosim::RadioModel radio;
    std::unique_ptr<radiosim::SimulatedDriver> line;
    testing::FaultyDriver* faults = nullptr;  // the row's driver, as long as its row is there
};

struct MainRig {
    QTemporaryDir dir;
    platform::RecordingDialogs dialogs{QStringLiteral("RadLoad")};
    platform::VirtualScheduler scheduler{&dialogs};
    platform::Platform platform{scheduler, dialogs};
    radiosim::RadioModel radio;
    radiosim::SimulatedDriver driver{scheduler, radio};
    testing::FaultyDriver faults{driver};
    ScriptedChooser files;
    // No serial device unless a test lists one: the windows never depend on the machine's.
    std::shared_ptr<FixedDeviceList> devices = std::make_shared<FixedDeviceList>();
    QString iniPath = dir.filePath(QStringLiteral("config/RADLOAD.INI"));
    QString recordPath = dir.filePath(QStringLiteral("data/radload-runs.csv"));
    // The bench window's radios in the order their rows were made; a test switches a fault
    // on for the next ones with prepareBenchRadio.
    std::vector<std::unique_ptr<BenchRadio>> benchRadios;
    std::function<void(BenchRadio&)> prepareBenchRadio;
    QStringList openedFolders;  // what Open Folder asked the file manager to show
    QStringList helpDirs{QStringLiteral(VORLIX_SOURCE_DIR "/programmer")};
    std::unique_ptr<programmer::RadLoad> app;
    QString startDir = QDir::currentPath();

    MainRig() = default;
    ~MainRig() {
        app.reset();
        benchRadios.clear();
        QDir::setCurrent(startDir);
    }

    // Starts the program with the settings file as it stands.
    programmer::RadLoad& start() {
        app.reset();
        programmer::RadLoad::Options o;
        o.iniFileName = iniPath;
        o.helpDirs = helpDirs;
        o.chooser = files.chooser();
        o.deviceList = devices;
        o.recordPath = recordPath;
        // On virtual time, each line where its run ends.
        o.recordWriting = programmer::RunRecord::Writing::OnTheLoop;
        o.benchDrivers = [this](const serial::PortDevices&) {
            auto radio = std::make_unique<BenchRadio>();
            radio->line = std::make_unique<radiosim::SimulatedDriver>(scheduler, radio->radio);
            auto driver = std::make_unique<testing::FaultyDriver>(*radio->line);
            radio->faults = driver.get();
            if (prepareBenchRadio) {
                prepareBenchRadio(*radio);
            }
            benchRadios.push_back(std::move(radio));
            return std::unique_ptr<serial::CommDriver>(std::move(driver));
        };
        o.openFolder = [this](const QString& folder) { openedFolders << folder; };
        app = std::make_unique<programmer::RadLoad>(platform, faults, o);
        app->show();
        return *app;
    }
    programmer::MainWindow& window() { return app->mainWindow(); }
    // The main window's menu items and labels by object name.
    QAction* action(const char* name) { return find<QAction>(window(), name); }
    QLabel* label(const char* name) { return find<QLabel>(window(), name); }
    QByteArray ini() const { return readFile(iniPath); }
};

// Runs fn as soon as the modal loop that the next call enters has started; the window that
// loop shows is its context, so nothing runs once that window is gone.
inline void whenModal(QObject* window, std::function<void()> fn) {
    QTimer::singleShot(0, window, std::move(fn));
}

}  // namespace shelltest
