#include "RadLoad.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace programmer {

void RadLoad::setUpApplication() {
    QCoreApplication::setApplicationName(kAppTitle);
}

RadLoad::RadLoad(const platform::Platform& p, serial::CommDriver& driver, Options options)
    : m_help(p.dialogs, kHelpFileName, options.helpDirs),
      m_port(driver),
      m_devices(options.iniFileName),
      m_deviceList(std::move(options.deviceList)),
      m_record(options.recordPath, p.scheduler, options.recordWriting),
      m_recording(!options.recordPath.isEmpty()),
      m_mainWindow(p, options.iniFileName, options.chooser, &m_help),
      m_aboutBox(p),
      m_portDialog(),
      m_devicesDialog(p.dialogs, m_devices, *m_deviceList),
      m_engine(p.scheduler, m_port, m_mainWindow),
      m_programmingWindow(p.dialogs, m_engine),
      m_benchWindow(p, m_mainWindow, options.iniFileName, m_devices, *m_deviceList,
                    std::move(options.benchDrivers)),
      m_recordWindow(m_record, std::move(options.openFolder)) {
    m_mainWindow.attachWindows(&m_aboutBox, &m_portDialog, &m_programmingWindow);
    m_mainWindow.attachDevicesDialog(&m_devicesDialog);
    m_mainWindow.attachBenchWindow(&m_benchWindow);
    m_mainWindow.attachRecordWindow(&m_recordWindow);
    m_portDialog.setPortDevices(&m_devices, m_deviceList.get());
    // The bench's rows come back from the settings, and go into them at the close.
    m_benchWindow.addPorts(m_mainWindow.benchPorts());
    QObject::connect(&m_benchWindow, &BenchWindow::portsChanged, &m_mainWindow,
                     [this](const QStringList& ports) { m_mainWindow.setBenchPorts(ports); });
    m_benchWindow.setRecord(m_recording ? &m_record : nullptr);
    m_benchWindow.closeWith(m_mainWindow);
    m_recordWindow.closeWith(m_mainWindow);
    // The main window keeps the last run's end in view, once it is in the record.
    QObject::connect(&m_engine, &loader::ProgrammingEngine::finished, &m_mainWindow,
                     [this](const loader::RunEnd& end) {
                         recordRun(end, [this, end](const QString& problem) {
                             m_mainWindow.showRunEnd(end);
                             if (!problem.isEmpty()) {
                                 m_mainWindow.showRecordProblem(problem);
                             }
                         });
                     });
}

void RadLoad::showFolder(const QString& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void RadLoad::recordRun(const loader::RunEnd& end, const RunRecord::Told& told) {
    if (!m_recording) {
        told(QString());
        return;
    }
    // The run read what the main window had chosen when it began; nothing can change it
    // while the programming window is up.
    RunFacts facts;
    const QDir folder(m_mainWindow.programFolder());
    facts.objectFile = folder.filePath(m_mainWindow.programFile());
    facts.bootFile = folder.filePath(QStringLiteral("boot.obj"));
    facts.retain = m_mainWindow.retainUserProgramming();
    if (const auto device = m_devices.find(m_mainWindow.portName())) {
        facts.device = device->device;
    }
    m_record.append(end, facts, &m_mainWindow, told);
}

RadLoad::~RadLoad() {
    // The radio is switched off and the port closed if the program ends with a run open.
    if (m_programmingWindow.isVisible()) {
        m_programmingWindow.hide();
    }
    m_engine.close();
}

void RadLoad::show() {
    m_mainWindow.show();
}

void RadLoad::endBySignal(const QString& reason) {
    m_engine.cancel(reason);
    m_benchWindow.cancelAll(reason);
    if (m_programmingWindow.isVisible()) {
        m_programmingWindow.reject();
    }
    m_mainWindow.closeWithoutAsking();
}

}  // namespace programmer
