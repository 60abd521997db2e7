#include "BenchWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "image/ProgramImage.h"
#include "loader/LoaderProtocol.h"
#include "loader/ProgrammingEngine.h"
#include "platform/HandlerGuard.h"
#include "programmer/AddPortDialog.h"
#include "programmer/BatchRun.h"
#include "programmer/CommandLine.h"
#include "programmer/ElidedLabel.h"
#include "programmer/Resources.h"
#include "programmer/RunOutput.h"
#include "programmer/RunRecord.h"

namespace programmer {

using loader::ProgrammingEngine;

namespace {

// The port a row's run opens for what the row names: a port name as it is; a device path
// as COM1 of the row's own devices, which then opens that device.
const QString kDevicePathPort = QStringLiteral("COM1");

// A row's radio says how it goes through the engine's signals; the lines a terminal would
// show are not wanted here.
class SilentOutput : public RunOutput {
public:
    void line(const QString&) override {}
    void progress(const QString&, int) override {}
    void beforeMessage() override {}
};

// The gauge column: a bar with its percentage where the row has one.
class GaugeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant percent = index.data(Qt::UserRole);
        if (index.column() != BenchWindow::kProgress || !percent.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        QStyle* style = option.widget ? option.widget->style() : nullptr;
        if (!style) {
            return;
        }
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);
        QStyleOptionProgressBar bar;
        bar.rect = option.rect.adjusted(2, 2, -2, -2);
        bar.minimum = 0;
        bar.maximum = 100;
        bar.progress = percent.toInt();
        bar.text = QStringLiteral("%1%").arg(bar.progress);
        bar.textVisible = true;
        bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
        bar.palette = option.palette;
        bar.fontMetrics = option.fontMetrics;
        style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
    }
};

// A row of the list. What a row says in full (its tool tip, what a screen reader reads for it)
// is asked of it when wanted, rather than set at each redraw: the list then hears only of the
// cells whose text changed.
class RowItem : public QTreeWidgetItem {
public:
    explicit RowItem(QTreeWidget* list) : QTreeWidgetItem(list) {}
    void setSaid(const QString& spoken, const QString& whole) {
        m_spoken = spoken;
        m_whole = whole;
    }
    QVariant data(int column, int role) const override {
        if (role == Qt::ToolTipRole ||
            (column == BenchWindow::kPort && role == Qt::AccessibleDescriptionRole)) {
            return m_whole;
        }
        if (column == BenchWindow::kPort && role == Qt::AccessibleTextRole) {
            return m_spoken;
        }
        if (column == BenchWindow::kProgress && role == Qt::AccessibleTextRole) {
            const QVariant percent = QTreeWidgetItem::data(column, Qt::UserRole);
            return percent.isValid() ? QStringLiteral("%1%").arg(percent.toInt()) : QString();
        }
        return QTreeWidgetItem::data(column, role);
    }

private:
    QString m_spoken;
    QString m_whole;
};

}  // namespace

// What a row's radio says goes into its row, never into a box.
class BenchWindow::RowDialogs : public platform::Dialogs {
public:
    RowDialogs(BenchWindow& window, Row& row) : m_window(window), m_row(row) {}
    void errorBox(const QString& text) override { note(text); }
    void showMessage(const QString& text) override { note(text); }
    void reportError(const QString& text) override { note(text); }

private:
    void note(const QString& text);

    BenchWindow& m_window;
    Row& m_row;
};

struct BenchWindow::Row {
    enum class Stage { Waiting, Waking, BootCode, Ready, Pages, Ended };

    QString port;        // as the user named it: COM3, /dev/ttyUSB0
    QString portToOpen;  // the port name its run opens on its devices
    QString objectFile;  // what its last run programs, and with which retain option
    bool retain = false;
    std::unique_ptr<serial::PortDevices> devices;
    std::unique_ptr<serial::CommDriver> driver;
    std::unique_ptr<RowDialogs> dialogs;
    SilentOutput output;
    std::unique_ptr<BatchRun> run;
    RowItem* item = nullptr;

    Stage stage = Stage::Waiting;
    int value = 0;  // the gauge's value in its stage: a boot byte, a page
    platform::TimeNs startedAt = 0;
    QStringList messages;  // what the radio said during its last run
    bool changed = true;   // to be drawn at the next redraw

    // Its radio's session is open; its end may wait for the record a moment longer.
    bool running() const { return run && run->isRunning(); }
};

void BenchWindow::RowDialogs::note(const QString& text) {
    if (!m_row.messages.contains(text)) {
        m_row.messages << text;
    }
    m_window.markChanged(m_row);
}

BenchWindow::BenchWindow(const platform::Platform& p, const loader::RunSettings& choices,
                         QString iniFileName, const serial::PortDevices& ports,
                         const serial::SerialDeviceList& list, DriverFactory drivers,
                         QWidget* parent)
    : CompanionWindow(parent),
      m_scheduler(p.scheduler),
      m_dialogs(p.dialogs),
      m_choices(choices),
      m_iniFileName(std::move(iniFileName)),
      m_ports(ports),
      m_list(list),
      m_drivers(std::move(drivers)) {
    setObjectName(QStringLiteral("benchWindow"));
    setWindowTitle(QStringLiteral("Program Bench"));
    setWindowIcon(QIcon(iconPicture()));
    buildControls();
    m_addPortDialog = new AddPortDialog(m_dialogs, m_ports, m_list, this);
    updateButtons();
    showStatus();
}

BenchWindow::~BenchWindow() {
    // Every radio switched off as Cancel does, its end recorded, before the rows go.
    cancelAll();
    for (const auto& row : m_rows) {
        if (row->run) {
            QObject::disconnect(&row->run->engine(), nullptr, this, nullptr);
            QObject::disconnect(row->run.get(), nullptr, this, nullptr);
        }
    }
    if (m_redraw) {
        m_scheduler.cancel(m_redraw);
    }
}

void BenchWindow::buildControls() {
    auto* fileCaption = new QLabel(QStringLiteral("File:"), this);
    m_fileLabel = new ElidedLabel(this, Qt::ElideMiddle);
    m_fileLabel->setObjectName(QStringLiteral("fileLabel"));
    auto* retainCaption = new QLabel(QStringLiteral("Retain User Programming Info:"), this);
    m_retainLabel = new QLabel(this);
    m_retainLabel->setObjectName(QStringLiteral("retainLabel"));
    auto* choices = new QGridLayout;
    choices->addWidget(fileCaption, 0, 0);
    choices->addWidget(m_fileLabel, 0, 1);
    choices->addWidget(retainCaption, 1, 0);
    choices->addWidget(m_retainLabel, 1, 1);
    choices->setColumnStretch(1, 1);

    m_radioList = new QTreeWidget(this);
    m_radioList->setObjectName(QStringLiteral("radioList"));
    m_radioList->setAccessibleName(QStringLiteral("Radios"));
    m_radioList->setRootIsDecorated(false);
    m_radioList->setUniformRowHeights(true);
    m_radioList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_radioList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_radioList->setColumnCount(kColumns);
    m_radioList->setHeaderLabels({QStringLiteral("Port"), QStringLiteral("Device"),
                                  QStringLiteral("State"), QStringLiteral("Progress"),
                                  QStringLiteral("Pages"), QStringLiteral("Time")});
    m_radioList->setItemDelegate(new GaugeDelegate(m_radioList));
    QHeaderView* header = m_radioList->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(kState, QHeaderView::Stretch);
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    m_radioList->setColumnWidth(kPort, 18 * digit);
    m_radioList->setColumnWidth(kDevice, 18 * digit);
    m_radioList->setColumnWidth(kProgress, 14 * digit);
    m_radioList->setColumnWidth(kPages, 7 * digit);
    m_radioList->setColumnWidth(kTime, 7 * digit);
    connect(m_radioList, &QTreeWidget::itemSelectionChanged, this, &BenchWindow::updateButtons);

    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    m_addButton = button("addButton", QStringLiteral("&Add Port\u2026"));
    m_removeButton = button("removeButton", QStringLiteral("&Remove"));
    m_startButton = button("startButton", QStringLiteral("&Start"));
    m_cancelButton = button("cancelButton", QStringLiteral("&Cancel"));
    m_closeButton = button("closeButton", QStringLiteral("C&lose"));
    // Each under the handler guard: nothing a run lets escape reaches the toolkit.
    const auto onClick = [this](QPushButton* b, void (BenchWindow::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] {
            platform::guarded(&m_dialogs, [this, handler] { (this->*handler)(); });
        });
    };
    onClick(m_addButton, &BenchWindow::addPortsFromDialog);
    onClick(m_removeButton, &BenchWindow::removeSelected);
    onClick(m_startButton, &BenchWindow::start);
    onClick(m_cancelButton, &BenchWindow::cancelSelected);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_removeButton);
    buttons->addStretch();
    buttons->addWidget(m_startButton);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_closeButton);

    m_statusLine = new ElidedLabel(this);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setAccessibleName(QStringLiteral("Bench"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(m_radioList, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_statusLine);
    setTabOrder(m_radioList, m_addButton);
    setTabOrder(m_addButton, m_removeButton);
    setTabOrder(m_removeButton, m_startButton);
    setTabOrder(m_startButton, m_cancelButton);
    setTabOrder(m_cancelButton, m_closeButton);

    // Room for a bench of 16 without a scroll bar; more rows scroll.
    auto* probe = new QTreeWidgetItem(m_radioList, {QStringLiteral("COM1")});
    const int rowHeight = m_radioList->sizeHintForRow(0);
    delete probe;
    const int listHeight =
        header->sizeHint().height() + kRowsInView * rowHeight + 2 * m_radioList->frameWidth();
    // The window's first size is what the layout asks for with the list that high; after it
    // the list may be made smaller.
    m_radioList->setMinimumHeight(listHeight);
    resize(std::max(100 * digit, 900), sizeHint().height());
    m_radioList->setMinimumHeight(4 * rowHeight);
}

QStringList BenchWindow::ports() const {
    QStringList list;
    for (const auto& row : m_rows) {
        list << row->port;
    }
    return list;
}

void BenchWindow::addPorts(const QStringList& ports) {
    bool added = false;
    for (const QString& given : ports) {
        // As --port takes it: on Windows "com1" is COM1, and COM7, com7 and \\.\COM7 are one
        // port, whose second row would only find it busy. A name that is neither (a settings
        // file edited by hand) still gets its row, whose start says what became of it.
        const QString taken = givenPort(given);
        const QString port = taken.isEmpty() ? given : taken;
        if (port.isEmpty() ||
            std::any_of(m_rows.begin(), m_rows.end(), [&](const std::unique_ptr<Row>& row) {
                return sameGivenPort(row->port, port);
            })) {
            continue;
        }
        addRow(port);
        added = true;
    }
    if (added) {
        redraw();
        Q_EMIT portsChanged(this->ports());
    }
}

void BenchWindow::addRow(const QString& port) {
    auto row = std::make_unique<Row>();
    row->port = port;
    row->devices = std::make_unique<serial::PortDevices>(m_iniFileName);
    row->portToOpen = port;
    if (!serial::PortDevices::isPortName(port)) {
        row->devices->setCommandLineDevice(kDevicePathPort, port);
        row->portToOpen = kDevicePathPort;
    }
    if (m_drivers) {
        row->driver = m_drivers(*row->devices);
    }
    row->dialogs = std::make_unique<RowDialogs>(*this, *row);
    row->item = new RowItem(m_radioList);
    row->item->setTextAlignment(kPages, Qt::AlignRight | Qt::AlignVCenter);
    row->item->setTextAlignment(kTime, Qt::AlignRight | Qt::AlignVCenter);
    m_rows.push_back(std::move(row));
}

std::vector<BenchWindow::Row*> BenchWindow::selectedRows() const {
    std::vector<Row*> chosen;
    for (const auto& row : m_rows) {
        if (row->item->isSelected()) {
            chosen.push_back(row.get());
        }
    }
    return chosen;
}

void BenchWindow::removeSelected() {
    // Out of the rows first: taking an item from the list changes the selection, which looks
    // at the rows.
    std::vector<std::unique_ptr<Row>> gone;
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if ((*it)->item->isSelected() && !(*it)->running()) {
            gone.push_back(std::move(*it));
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& row : gone) {
        delete row->item;
    }
    if (!gone.empty()) {
        Q_EMIT portsChanged(ports());
    }
    updateButtons();
    showStatus();
}

void BenchWindow::start() {
    showChoices();
    const QString folder = m_choices.programFolder();
    const QString name = m_choices.programFile();
    if (name.isEmpty()) {
        m_fileProblem =
            QStringLiteral("Choose the object file first, with File, Open in the main window.");
        showStatus();
        return;
    }
    // A damaged file is refused before any radio is switched on, as for one radio; each
    // run reads the file again when its pages begin.
    if (const auto problem = ProgrammingEngine::checkObjectFile(folder, name)) {
        ProgrammingEngine::showOn(m_dialogs, problem->kind, problem->text);
        m_fileProblem = QStringLiteral("No radio was started: %1")
                            .arg(problem->text.section(QLatin1Char('\n'), 0, 0));
        showStatus();
        return;
    }
    m_fileProblem.clear();
    const QString file = QDir(folder).filePath(name);
    const bool retain = m_choices.retainUserProgramming();
    for (const auto& row : m_rows) {
        if (!row->running() && row->driver) {
            startRow(*row, file, retain);
        }
    }
    showChoices();
}

void BenchWindow::startRow(Row& row, const QString& objectFile, bool retain) {
    row.run.reset();
    row.messages.clear();
    row.stage = Row::Stage::Waking;
    row.value = 0;
    row.startedAt = m_scheduler.now();
    row.objectFile = objectFile;
    row.retain = retain;
    auto run = std::make_unique<BatchRun>(m_scheduler, *row.driver, *row.dialogs, row.output);
    run->setPortDevices(row.devices.get());
    run->setRecord(m_record);
    Row* r = &row;
    const ProgrammingEngine& engine = run->engine();
    connect(&engine, &ProgrammingEngine::progressShown, this, [this, r](int maximum) {
        r->stage = maximum == loader::kBootProgressMax ? Row::Stage::BootCode : Row::Stage::Pages;
        r->value = 0;
        markChanged(*r);
    });
    connect(&engine, &ProgrammingEngine::progressChanged, this, [this, r](int value) {
        r->value = value;
        markChanged(*r);
    });
    connect(&engine, &ProgrammingEngine::readyForProgramming, this, [this, r] {
        r->stage = Row::Stage::Ready;
        markChanged(*r);
    });
    // The row says how its radio went once the radio is off, though the run's line may still
    // wait for a record that another program holds; a run stopped before it began ends with
    // its last line.
    connect(run.get(), &BatchRun::ended, this, [this, r] { rowEnded(*r); });
    connect(run.get(), &BatchRun::finished, this, [this, r] { rowEnded(*r); });
    connect(run.get(), &BatchRun::recordProblem, this, [this](const QString& text) {
        m_recordProblem = text;
        showStatus();
    });
    row.run = std::move(run);
    CommandLine cmd;
    cmd.programFile = objectFile;
    cmd.port = row.portToOpen;
    cmd.retain = retain;
    markChanged(row);
    row.run->start(cmd, m_iniFileName);
}

void BenchWindow::rowEnded(Row& row) {
    row.stage = Row::Stage::Ended;
    markChanged(row);
    showChoices();
}

void BenchWindow::cancelSelected() {
    for (Row* row : selectedRows()) {
        if (row->running()) {
            row->run->cancel();
        }
    }
}

void BenchWindow::cancelAll(const QString& reason) {
    for (const auto& row : m_rows) {
        if (row->running()) {
            row->run->cancel(reason);
        }
    }
}

bool BenchWindow::isRunning() const {
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [](const std::unique_ptr<Row>& row) { return row->running(); });
}

int BenchWindow::rowCount() const {
    return static_cast<int>(m_rows.size());
}

QString BenchWindow::rowState(int row) const {
    return m_rows[static_cast<std::size_t>(row)]->item->text(kState);
}

QString BenchWindow::rowSpoken(int row) const {
    return m_rows[static_cast<std::size_t>(row)]
        ->item->data(kPort, Qt::AccessibleTextRole)
        .toString();
}

void BenchWindow::markChanged(Row& row) {
    row.changed = true;
    scheduleRedraw();
}

void BenchWindow::scheduleRedraw() {
    if (m_redraw) {
        return;
    }
    const platform::TimeNs now = m_scheduler.now();
    const platform::TimeNs due = m_lastRedraw < 0 ? now : m_lastRedraw + platform::ms(kRedrawMs);
    m_redraw = m_scheduler.schedule(std::max<platform::TimeNs>(0, due - now), [this] {
        m_redraw = 0;
        redraw();
    });
}

void BenchWindow::redraw() {
    m_lastRedraw = m_scheduler.now();
    bool running = false;
    for (const auto& row : m_rows) {
        // A running radio's time goes on even where nothing else changed.
        if (row->changed || row->running()) {
            row->changed = false;
            drawRow(*row);
        }
        running = running || row->running();
    }
    showStatus();
    updateButtons();
    if (running) {
        scheduleRedraw();
    }
}

void BenchWindow::drawRow(Row& row) {
    QString state;
    int percent = -1;
    int pages = 0;
    platform::TimeNs elapsed = row.run ? m_scheduler.now() - row.startedAt : -1;
    const ProgrammingEngine* engine = row.run ? &row.run->engine() : nullptr;
    switch (row.stage) {
        case Row::Stage::Waiting:
            state = QStringLiteral("waiting");
            break;
        case Row::Stage::Waking:
            state = QStringLiteral("waking the radio");
            percent = 0;
            break;
        case Row::Stage::BootCode:
            state = QStringLiteral("sending the boot code");
            percent = std::min(100, row.value * 100 / loader::kBootProgressMax);
            break;
        case Row::Stage::Ready:
            state = QStringLiteral("Ready for Programming");
            percent = 0;
            break;
        case Row::Stage::Pages: {
            state = QStringLiteral("page %1 of %2").arg(row.value).arg(image::kPageCount);
            percent = row.value * 100 / (image::kPageCount - 1);
            // Every marked page before the one reached has been acknowledged.
            const image::PageMap& map = engine->pageMap();
            for (int p = 0; p < std::min(row.value, image::kPageCount); ++p) {
                pages += map[p] ? 1 : 0;
            }
            break;
        }
        case Row::Stage::Ended: {
            const auto& end = row.run->end();
            if (!end) {
                state = QStringLiteral("ended");
                break;
            }
            state =
                end->outcome == loader::RunOutcome::Done ? QStringLiteral("done") : end->summary();
            pages = end->pagesWritten;
            elapsed = end->elapsed;
            // A stopped run's gauge stays where its pages stopped.
            if (end->outcome == loader::RunOutcome::Done) {
                percent = 100;
            } else if (engine->pagesBegun()) {
                percent = row.value * 100 / (image::kPageCount - 1);
            }
            break;
        }
    }
    const QString device = [&] {
        const auto found = row.devices->find(row.portToOpen);
        return found ? found->device : QString();
    }();
    const QString time = elapsed >= 0 ? loader::minutesAndSeconds(elapsed) : QString();
    const QString pagesText = row.stage == Row::Stage::Waiting ? QString() : QString::number(pages);
    const QString port = loader::printableName(row.port);
    QStringList toolTip{state};
    for (const QString& m : row.messages) {
        if (m != state) {
            toolTip << m;
        }
    }
    const QString spoken =
        row.stage == Row::Stage::Waiting
            ? QStringLiteral("%1, %2").arg(port, state)
            : QStringLiteral("%1, %2, %3 %4, %5")
                  .arg(port, state, QString::number(pages),
                       pages == 1 ? QStringLiteral("page") : QStringLiteral("pages"), time);
    RowItem* item = row.item;
    item->setSaid(spoken, toolTip.join(QLatin1Char('\n')));
    // Each setting of a cell's text that changes it is one redraw of the cell.
    item->setText(kPort, port);
    item->setText(kDevice, loader::printableName(device));
    item->setText(kState, state);
    item->setData(kProgress, Qt::UserRole, percent >= 0 ? QVariant(percent) : QVariant());
    item->setText(kPages, pagesText);
    item->setText(kTime, time);
}

void BenchWindow::showChoices() {
    // While radios run, what they program, though the main window may have chosen another
    // file since; a radio started later with another file or option adds its own.
    QStringList files;
    QStringList retains;
    for (const auto& row : m_rows) {
        if (row->running()) {
            const QString file = QDir::toNativeSeparators(row->objectFile);
            const QString retain = row->retain ? QStringLiteral("on") : QStringLiteral("off");
            if (!files.contains(file)) {
                files << file;
            }
            if (!retains.contains(retain)) {
                retains << retain;
            }
        }
    }
    if (files.isEmpty()) {
        const QString name = m_choices.programFile();
        files << (name.isEmpty() ? QStringLiteral("None")
                                 : QDir::toNativeSeparators(
                                       QDir(m_choices.programFolder()).filePath(name)));
        retains << (m_choices.retainUserProgramming() ? QStringLiteral("on")
                                                      : QStringLiteral("off"));
    }
    const QString path = files.join(QStringLiteral(" and "));
    m_fileLabel->setText(path);
    m_fileLabel->setToolTip(path);
    m_retainLabel->setText(retains.join(QStringLiteral(" and ")));
    updateButtons();
}

void BenchWindow::updateButtons() {
    bool anyIdle = false;
    for (const auto& row : m_rows) {
        anyIdle = anyIdle || (!row->running() && row->driver);
    }
    bool idleChosen = false;
    bool runningChosen = false;
    for (const Row* row : selectedRows()) {
        (row->running() ? runningChosen : idleChosen) = true;
    }
    m_startButton->setEnabled(anyIdle && !m_choices.programFile().isEmpty());
    m_removeButton->setEnabled(idleChosen);
    m_cancelButton->setEnabled(runningChosen);
}

void BenchWindow::showStatus() {
    int counts[5] = {};  // waiting, running, done, stopped, cancelled
    for (const auto& row : m_rows) {
        if (row->running()) {
            ++counts[1];
        } else if (!row->run || !row->run->end()) {
            ++counts[0];
        } else if (row->run->end()->outcome == loader::RunOutcome::Done) {
            ++counts[2];
        } else if (row->run->end()->outcome == loader::RunOutcome::Cancelled) {
            ++counts[4];
        } else {
            ++counts[3];
        }
    }
    static const char* const kWords[5] = {"waiting", "running", "done", "stopped", "cancelled"};
    QStringList parts;
    for (int i = 0; i < 5; ++i) {
        if (counts[i] > 0) {
            parts << QStringLiteral("%1 %2").arg(counts[i]).arg(QLatin1String(kWords[i]));
        }
    }
    QString text = m_rows.empty() ? QStringLiteral("No radio on the bench: Add Port")
                                  : QStringLiteral("%1 %2: %3")
                                        .arg(m_rows.size())
                                        .arg(m_rows.size() == 1 ? QStringLiteral("radio")
                                                                : QStringLiteral("radios"),
                                             parts.join(QStringLiteral(", ")));
    for (const QString& problem : {m_fileProblem, m_recordProblem}) {
        if (!problem.isEmpty()) {
            text += QStringLiteral(". ") + problem;
        }
    }
    if (text != m_statusLine->text()) {
        m_statusLine->setText(text);
        m_statusLine->setToolTip(text);
        m_statusLine->setAccessibleDescription(text);
    }
}

void BenchWindow::addPortsFromDialog() {
    m_addPortDialog->prepare(ports());
    if (m_addPortDialog->exec() == QDialog::Accepted) {
        addPorts(m_addPortDialog->ports());
    }
}

void BenchWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        showChoices();
        redraw();
        m_radioList->setFocus();
    }
}

void BenchWindow::changeEvent(QEvent* event) {
    // Back from the main window, whose file or option may have changed meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        showChoices();
    }
    QWidget::changeEvent(event);
}

void BenchWindow::closeEvent(QCloseEvent* event) {
    cancelAll();
    QWidget::closeEvent(event);
}

}  // namespace programmer
