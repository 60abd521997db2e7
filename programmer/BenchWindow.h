#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "loader/RunSettings.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "programmer/CompanionWindow.h"
#include "serial/CommDriver.h"
#include "serial/PortDevices.h"
#include "serial/SerialDeviceList.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace programmer {

class AddPortDialog;
class ElidedLabel;
class RunRecord;

// Radio, Program Bench: a service shop's bench of radios in a window of its own, beside the
// main window. One row for each radio: its port (COM1 to COM4 or a device path, as --port
// takes them), the device that opens, its state ("waiting", "sending the boot code", "page 36
// of 512", "done", "Stopped at page 36: Time out error 2!", "Cancelled at page 3"), a gauge,
// the pages written and the time. The object file and the retain option are the main
// window's, shown at the top, where while radios run they are those the radios program (the
// main window may have chosen others since, which the next Start takes); the file is checked
// whole before any radio is touched.
//
// Each radio runs through the same engine as the command line's bench, on a driver of its
// own, on the one scheduler: "Ready for Programming" is confirmed at once, one radio's fault
// never stops the others, and no radio raises a message box: what it says is its row's state,
// whole in the row's tool tip and its accessible description. Start runs every row not
// running, Cancel the selected rows; closing the window (Close, Escape, its close box, the
// program's end) cancels every radio that runs, each switched off as Cancel does, then closes.
// A row is redrawn at most every 100 ms, however fast its radio goes.
//
// A screen reader reads each row as "COM3, done, 49 pages, 0:15". Its controls carry object
// names: fileLabel, retainLabel, radioList, addButton, removeButton, startButton,
// cancelButton, closeButton, statusLine.
class BenchWindow : public CompanionWindow {
    Q_OBJECT
public:
    // The driver of one radio's port, on the devices that port opens: the system's in the
    // program, a simulated radio in a test.
    using DriverFactory =
        std::function<std::unique_ptr<serial::CommDriver>(const serial::PortDevices& devices)>;

    // A row's columns.
    enum Column { kPort, kDevice, kState, kProgress, kPages, kTime, kColumns };
    // How often a row is redrawn at most.
    static constexpr int kRedrawMs = 100;
    // The rows the window shows without a scroll bar at its first size.
    static constexpr int kRowsInView = 16;

    // choices: the main window's file and retain option. iniFileName: the settings file, for
    // what the ports open. ports, list: for Add Port. drivers: makes each row's driver.
    BenchWindow(const platform::Platform& p, const loader::RunSettings& choices,
                QString iniFileName, const serial::PortDevices& ports,
                const serial::SerialDeviceList& list, DriverFactory drivers,
                QWidget* parent = nullptr);
    ~BenchWindow() override;

    // The run record that gets each radio's line as its run ends; none keeps no record.
    void setRecord(RunRecord* record) { m_record = record; }

    QStringList ports() const;
    // A row for each port given that is not on the bench yet, waiting; in the order given.
    void addPorts(const QStringList& ports);
    // Removes the selected rows whose radio does not run.
    void removeSelected();
    // Starts every row whose radio does not run, once the object file has been found sound.
    void start();
    // Cancels the selected rows' radios.
    void cancelSelected();
    // Cancels every radio that runs, for the reason given ("SIGTERM received"): each is
    // switched off and its port closed.
    void cancelAll(const QString& reason = QStringLiteral("Cancelled"));
    bool isRunning() const;

    int rowCount() const;
    // What row shows in its state column, and what a screen reader reads for it.
    QString rowState(int row) const;
    QString rowSpoken(int row) const;

Q_SIGNALS:
    // The rows' ports changed (a row added or removed): the main window keeps them.
    void portsChanged(const QStringList& ports);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Row;
    class RowDialogs;

    void buildControls();
    void addRow(const QString& port);
    void startRow(Row& row, const QString& objectFile, bool retain);
    void rowEnded(Row& row);
    // A row has something new to show: it is drawn at the next redraw.
    void markChanged(Row& row);
    void scheduleRedraw();
    void redraw();
    void drawRow(Row& row);
    void showChoices();
    void updateButtons();
    void showStatus();
    void addPortsFromDialog();
    std::vector<Row*> selectedRows() const;

    platform::Scheduler& m_scheduler;
    platform::Dialogs& m_dialogs;
    const loader::RunSettings& m_choices;
    QString m_iniFileName;
    const serial::PortDevices& m_ports;
    const serial::SerialDeviceList& m_list;
    DriverFactory m_drivers;
    RunRecord* m_record = nullptr;
    std::vector<std::unique_ptr<Row>> m_rows;
    platform::Scheduler::Handle m_redraw = 0;
    platform::TimeNs m_lastRedraw = -1;
    QString m_recordProblem;  // said in the status line once it came
    QString m_fileProblem;    // why the last Start touched no radio

    ElidedLabel* m_fileLabel = nullptr;
    QLabel* m_retainLabel = nullptr;
    QTreeWidget* m_radioList = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    ElidedLabel* m_statusLine = nullptr;
    AddPortDialog* m_addPortDialog = nullptr;
};

}  // namespace programmer
