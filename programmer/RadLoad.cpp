#include "RadLoad.h"

#include <QCoreApplication>

namespace programmer {

void RadLoad::setUpApplication() {
    QCoreApplication::setApplicationName(kAppTitle);
}

RadLoad::RadLoad(const platform::Platform& p, serial::CommDriver& driver, Options options)
    : m_help(p.dialogs, kHelpFileName, options.helpDirs),
      m_port(driver),
      m_devices(options.iniFileName),
      m_deviceList(std::move(options.deviceList)),
      m_mainWindow(p, options.iniFileName, options.chooser, &m_help),
      m_aboutBox(p),
      m_portDialog(),
      m_devicesDialog(p.dialogs, m_devices, *m_deviceList),
      m_engine(p.scheduler, m_port, m_mainWindow),
      m_programmingWindow(p.dialogs, m_engine) {
    m_mainWindow.attachWindows(&m_aboutBox, &m_portDialog, &m_programmingWindow);
    m_mainWindow.attachDevicesDialog(&m_devicesDialog);
    m_portDialog.setPortDevices(&m_devices, m_deviceList.get());
    // The main window keeps the last run's end in view.
    QObject::connect(&m_engine, &loader::ProgrammingEngine::finished, &m_mainWindow,
                     [this](const loader::RunEnd& end) { m_mainWindow.showRunEnd(end); });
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
    if (m_programmingWindow.isVisible()) {
        m_programmingWindow.reject();
    }
    m_mainWindow.closeWithoutAsking();
}

}  // namespace programmer
