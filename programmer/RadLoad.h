#pragma once

#include "loader/ProgrammingEngine.h"
#include "platform/HelpViewer.h"
#include "platform/Platform.h"
#include "programmer/AboutBox.h"
#include "programmer/BenchWindow.h"
#include "programmer/Locations.h"
#include "programmer/MainWindow.h"
#include "programmer/OpenDialog.h"
#include "programmer/PortDialog.h"
#include "programmer/ProgrammingWindow.h"
#include "programmer/RunRecord.h"
#include "programmer/RunRecordWindow.h"
#include "programmer/SerialDevicesDialog.h"
#include "serial/CommDriver.h"
#include "serial/PortDevices.h"
#include "serial/SerialPort.h"
#include "serial/SystemDeviceList.h"

#include <functional>
#include <memory>

namespace programmer {

// The windowed program: its help engine, the port object, the programming engine, the run
// record and the windows, the main window created first, all kept until it ends. Only the
// main window is ever shown by the program itself; the menu commands show the others. What it
// talks to (time, message boxes, the serial driver and the bench's drivers, the file dialog,
// the settings file, the run record, the file manager) is handed in, so a test runs the very
// same program.
class RadLoad {
public:
    struct Options {
        QString iniFileName = settingsFilePath();
        QStringList helpDirs = helpSearchDirs();
        FileChooser chooser = runOpenDialog;
        // The machine's serial devices, as the Serial Devices dialog lists them.
        std::shared_ptr<const serial::SerialDeviceList> deviceList =
            std::make_shared<serial::SystemDeviceList>();
        // The run record every run that touched a radio goes into; empty keeps none.
        QString recordPath;
        // Where its lines are written: off the loop, unless the program runs on virtual time.
        RunRecord::Writing recordWriting = RunRecord::Writing::OffTheLoop;
        // The drivers of the bench window's radios; without them its radios cannot start.
        BenchWindow::DriverFactory benchDrivers;
        // Shows a folder in the system's file manager (the run record's Open Folder).
        std::function<void(const QString&)> openFolder = showFolder;
    };

    // Opens folder in the system's file manager.
    static void showFolder(const QString& folder);

    RadLoad(const platform::Platform& p, serial::CommDriver& driver, Options options);
    ~RadLoad();
    RadLoad(const RadLoad&) = delete;
    RadLoad& operator=(const RadLoad&) = delete;

    // The application's title, set before any window exists.
    static void setUpApplication();

    // Shows the main window; the program runs until it has closed.
    void show();
    // The program told to end from outside (a logout, a kill): a run under way stops as its
    // Cancel would stop it (the radio switched off, the port closed), the programming window
    // closes, and the settings are stored as at a close, asking nothing. The caller then
    // ends the message loop.
    void endBySignal(const QString& reason);

    MainWindow& mainWindow() { return m_mainWindow; }
    AboutBox& aboutBox() { return m_aboutBox; }
    PortDialog& portDialog() { return m_portDialog; }
    SerialDevicesDialog& devicesDialog() { return m_devicesDialog; }
    ProgrammingWindow& programmingWindow() { return m_programmingWindow; }
    BenchWindow& benchWindow() { return m_benchWindow; }
    RunRecordWindow& recordWindow() { return m_recordWindow; }
    RunRecord& record() { return m_record; }
    const loader::ProgrammingEngine& engine() const { return m_engine; }
    const serial::SerialPort& port() const { return m_port; }
    platform::HelpViewer& helpViewer() { return m_help; }

private:
    // The run's line in the record; told, on the loop, what to tell the user when it could
    // not go in.
    void recordRun(const loader::RunEnd& end, const RunRecord::Told& told);

    platform::HelpViewer m_help;
    serial::SerialPort m_port;
    // What the port names open, from the same settings file; the dialogs show it, the driver
    // handed in opens it.
    serial::PortDevices m_devices;
    std::shared_ptr<const serial::SerialDeviceList> m_deviceList;
    RunRecord m_record;
    bool m_recording;
    MainWindow m_mainWindow;
    AboutBox m_aboutBox;
    PortDialog m_portDialog;
    SerialDevicesDialog m_devicesDialog;
    loader::ProgrammingEngine m_engine;
    ProgrammingWindow m_programmingWindow;
    BenchWindow m_benchWindow;
    RunRecordWindow m_recordWindow;
};

}  // namespace programmer
