#pragma once

// The whole program on virtual time: a recording set of message boxes, a simulated radio on
// the simulated driver, a settings file in a temporary folder and a file dialog that answers
// what the test told it.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "platform/RecordingDialogs.h"
#include "platform/VirtualScheduler.h"
#include "programmer/RadLoad.h"
#include "radiosim/RadioModel.h"
#include "radiosim/SimulatedDriver.h"

namespace shelltest {

// The file dialog, driven by the test: each Open takes the next answer (a path, or nothing
// for a cancelled dialog) and the request is kept.
struct ScriptedChooser {
    std::deque<std::optional<QString>> answers;
    std::vector<programmer::OpenDialogRequest> requests;

    programmer::FileChooser chooser() {
        return [this](QWidget*, const programmer::OpenDialogRequest& r) -> std::optional<QString> {
            requests.push_back(r);
            if (answers.empty()) {
                return std::nullopt;
            }
            auto a = answers.front();
            answers.pop_front();
            return a;
        };
    }
};

inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Makes an empty file (and its folders) for the dialog to hand back.
inline QString Touch(const QString& path) {
    WriteFile(path, ":00000001FF\n");
    return path;
}

struct ShellRig {
    QTemporaryDir dir;
    platform::RecordingDialogs dialogs{QStringLiteral("RadLoad")};
    platform::VirtualScheduler scheduler{&dialogs};
    platform::Platform platform{scheduler, dialogs};
    radiosim::RadioModel radio;
    radiosim::SimulatedDriver driver{scheduler, radio};
    ScriptedChooser files;
    QString iniPath = dir.filePath(QStringLiteral("config/RADLOAD.INI"));
    QStringList helpDirs{QStringLiteral(VORLIX_SOURCE_DIR "/programmer")};
    std::unique_ptr<programmer::RadLoad> app;
    QString startDir = QDir::currentPath();

    ShellRig() = default;
    ~ShellRig() {
        app.reset();
        QDir::setCurrent(startDir);
    }

    // Starts the program with the settings file as it stands.
    programmer::RadLoad& start() {
        app.reset();
        programmer::RadLoad::Options o;
        o.iniFileName = iniPath;
        o.helpDirs = helpDirs;
        o.chooser = files.chooser();
        app = std::make_unique<programmer::RadLoad>(platform, driver, o);
        app->Show();
        return *app;
    }
    programmer::TForm1& form() { return app->Form1; }
    QByteArray ini() const { return ReadFile(iniPath); }
};

// Runs fn as soon as the modal loop that the next call enters has started; the window that
// loop shows is its context, so nothing runs once that window is gone.
inline void WhenModal(QObject* window, std::function<void()> fn) {
    QTimer::singleShot(0, window, std::move(fn));
}

}  // namespace shelltest
