/*
 * Shows the runs of a record in a list with the newest on top, narrowed by outcome and by object
 * file. m_contents holds what was last read, oldest run first, and the rows, the file filter and
 * the status line are built from it. Showing the window reads the record again; changing a filter
 * only rebuilds the rows from m_contents. A run appended while the window is visible is put into
 * m_contents, the filter and the list one by one, so these three must stay in step.
 */
#include "RunRecordWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/Time.h"
#include "programmer/ElidedLabel.h"
#include "programmer/Resources.h"

namespace programmer {

namespace {

// A field of the record as a cell shows it: nothing of it acts (no control character).
QString shown(const QStringList& fields, RunRecord::Column c) {
    // value() gives an empty string for an index past the end, so a line with too few fields shows
    // blank cells.
    return loader::printableName(fields.value(c));
}

}  // namespace

// The place in this vector is the column number in the list. The headings and the cells of a row
// both walk it, so a column is moved or added here alone.
const std::vector<RunRecord::Column>& RunRecordWindow::shownColumns() {
    // What a technician looks for first: when, where, how it ended, then what was written.
    static const std::vector<RunRecord::Column> columns{
        RunRecord::Start,          RunRecord::Port,       RunRecord::Device,
        RunRecord::Outcome,        RunRecord::Message,    RunRecord::PagesWritten,
        RunRecord::Duration,       RunRecord::ObjectFile, RunRecord::Retain,
        RunRecord::User,           RunRecord::Computer,   RunRecord::ObjectFileSha256,
        RunRecord::BootFileSha256, RunRecord::Version,    RunRecord::End,
    };
    return columns;
}

// The record is kept by reference and must outlive the window.
RunRecordWindow::RunRecordWindow(const RunRecord& record,
                                 std::function<void(const QString&)> openFolder, QWidget* parent)
    : CompanionWindow(parent), m_record(record), m_openFolder(std::move(openFolder)) {
    setObjectName(QStringLiteral("runRecordWindow"));
    setWindowTitle(QStringLiteral("Run Record"));
    setWindowIcon(QIcon(iconPicture()));
    buildControls();
    connect(&m_record, &RunRecord::appended, this, &RunRecordWindow::addRun);
    resize(1000, 520);
}

void RunRecordWindow::buildControls() {
    auto* outcomeCaption = new QLabel(QStringLiteral("&Outcome:"), this);
    m_outcomeFilter = new QComboBox(this);
    m_outcomeFilter->setObjectName(QStringLiteral("outcomeFilter"));
    m_outcomeFilter->setAccessibleName(QStringLiteral("Outcome"));
    m_outcomeFilter->addItem(QStringLiteral("All outcomes"), QString());
    // These words are compared exactly with the Outcome field; a run with another word there shows
    // only under "All outcomes".
    for (const char* word : {"done", "stopped", "cancelled"}) {
        m_outcomeFilter->addItem(QLatin1String(word), QLatin1String(word));
    }
    outcomeCaption->setBuddy(m_outcomeFilter);
    auto* fileCaption = new QLabel(QStringLiteral("&File:"), this);
    m_fileFilter = new QComboBox(this);
    m_fileFilter->setObjectName(QStringLiteral("fileFilter"));
    m_fileFilter->setAccessibleName(QStringLiteral("Object file"));
    m_fileFilter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_fileFilter->setMinimumContentsLength(40);
    fileCaption->setBuddy(m_fileFilter);
    // Connected only after the outcomes are added: the first item changes the current index, and
    // showRuns() would then use m_runList before it exists.
    connect(m_outcomeFilter, &QComboBox::currentIndexChanged, this, &RunRecordWindow::showRuns);
    connect(m_fileFilter, &QComboBox::currentIndexChanged, this, &RunRecordWindow::showRuns);
    auto* filters = new QHBoxLayout;
    filters->addWidget(outcomeCaption);
    filters->addWidget(m_outcomeFilter);
    filters->addSpacing(12);
    filters->addWidget(fileCaption);
    filters->addWidget(m_fileFilter, 1);

    m_runList = new QTreeWidget(this);
    m_runList->setObjectName(QStringLiteral("runList"));
    m_runList->setAccessibleName(QStringLiteral("Runs, newest first"));
    m_runList->setRootIsDecorated(false);
    m_runList->setUniformRowHeights(true);
    m_runList->setSelectionBehavior(QAbstractItemView::SelectRows);
    QStringList headings;
    for (const RunRecord::Column c : shownColumns()) {
        headings << RunRecord::headings()[c];
    }
    m_runList->setHeaderLabels(headings);
    m_runList->header()->setSectionResizeMode(QHeaderView::Interactive);

    m_openFolderButton = new QPushButton(QStringLiteral("Open &Folder"), this);
    m_openFolderButton->setObjectName(QStringLiteral("openFolderButton"));
    m_openFolderButton->setAutoDefault(false);
    connect(m_openFolderButton, &QPushButton::clicked, this, &RunRecordWindow::openFolder);
    m_closeButton = new QPushButton(QStringLiteral("C&lose"), this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setAutoDefault(false);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_openFolderButton);
    buttons->addStretch();
    buttons->addWidget(m_closeButton);

    // Cut in the middle, the line keeps the counts at its start and the end of the path.
    m_statusLine = new ElidedLabel(this, Qt::ElideMiddle);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setAccessibleName(QStringLiteral("Run record"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_runList, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_statusLine);
}

// The filters come first because showRuns() reads their current choice. fillFilters() sends no
// signal, so the rows are built once.
void RunRecordWindow::reload() {
    m_contents = m_record.read();
    fillFilters();
    showRuns();
}

void RunRecordWindow::fillFilters() {
    // The files the record names, each once, as the filter offers them; the choice stays.
    const QString chosen = m_fileFilter->currentData().toString();
    QStringList files;
    // Walked from the newest run back, so files stand in order of last use: runs of a, b, a give
    // a, b.
    for (auto it = m_contents.lines.rbegin(); it != m_contents.lines.rend(); ++it) {
        const QString file = it->value(RunRecord::ObjectFile);
        if (!file.isEmpty() && !files.contains(file)) {
            files << file;
        }
    }
    // clear() and the first addItem() change the current index; unblocked, each change would
    // rebuild the rows from a half-filled filter.
    const QSignalBlocker quiet(m_fileFilter);
    m_fileFilter->clear();
    m_fileFilter->addItem(QStringLiteral("All files"), QString());
    for (const QString& file : files) {
        // The item shows the printable name but carries the raw one, which is what passesFilters()
        // compares.
        m_fileFilter->addItem(loader::printableName(file), file);
    }
    // findData() gives -1 for a file no longer in the record, and max() turns that into 0, "All
    // files".
    m_fileFilter->setCurrentIndex(std::max(0, m_fileFilter->findData(chosen)));
}

bool RunRecordWindow::passesFilters(const QStringList& fields) const {
    const QString outcome = m_outcomeFilter->currentData().toString();
    const QString file = m_fileFilter->currentData().toString();
    return (outcome.isEmpty() || fields.value(RunRecord::Outcome) == outcome) &&
           (file.isEmpty() || fields.value(RunRecord::ObjectFile) == file);
}

// The item belongs to the caller until it is added to a list.
QTreeWidgetItem* RunRecordWindow::runItem(const QStringList& fields) {
    auto* item = new QTreeWidgetItem;
    QStringList tip;
    int column = 0;
    for (const RunRecord::Column c : shownColumns()) {
        QString text = shown(fields, c);
        if (c == RunRecord::Duration) {
            // A duration counts whole seconds: 75 becomes 75000 ms and then nanoseconds for the
            // formatter. Text that is no number is shown as it stands.
            bool number = false;
            const qint64 s = fields.value(c).toLongLong(&number);
            text = number ? loader::minutesAndSeconds(s * 1000 * platform::kNsPerMs) : text;
        }
        item->setText(column++, text);
    }
    // The tip follows the record's own column order and leaves the duration in plain seconds. Both
    // arguments go into one arg() call, so a "%1" inside a field is not replaced.
    for (int c = 0; c < RunRecord::ColumnCount; ++c) {
        tip << QStringLiteral("%1: %2").arg(RunRecord::headings()[c],
                                            shown(fields, RunRecord::Column(c)));
    }
    const QString whole = tip.join(QLatin1Char('\n'));
    for (int c = 0; c < column; ++c) {
        item->setToolTip(c, whole);
    }
    item->setData(0, Qt::AccessibleDescriptionRole, whole);
    return item;
}

void RunRecordWindow::showRuns() {
    // clear() deletes the items, so no pointer to a row may be kept across this call.
    m_runList->clear();
    QList<QTreeWidgetItem*> items;
    for (auto it = m_contents.lines.rbegin(); it != m_contents.lines.rend(); ++it) {
        if (passesFilters(*it)) {
            items << runItem(*it);
        }
    }
    m_runList->addTopLevelItems(items);
    for (int c = 0; c < m_runList->columnCount(); ++c) {
        m_runList->resizeColumnToContents(c);
    }
    showCounts();
}

void RunRecordWindow::addRun(const QStringList& fields) {
    // Read afresh at the next show; a record that could not be read is read again.
    if (!isVisible()) {
        return;
    }
    if (!m_contents.problem.isEmpty()) {
        reload();
        return;
    }
    // Appended at the end, since the lines run from oldest to newest.
    m_contents.lines.push_back(fields);
    m_contents.missing = false;
    // Its file comes first in the filter, as the newest run's.
    const QString file = fields.value(RunRecord::ObjectFile);
    // Index 0 is "All files" and 1 the newest run's file, so nothing moves if the file is at 1
    // already. With All, a, b and a run of b, b is found at 2, removed and put in at 1: All, b, a.
    if (!file.isEmpty() && m_fileFilter->findData(file) != 1) {
        // Read before the removal, which may take away the chosen item itself; the choice is then
        // found again by its data.
        const QString chosen = m_fileFilter->currentData().toString();
        const QSignalBlocker quiet(m_fileFilter);
        const int at = m_fileFilter->findData(file);
        if (at > 0) {
            m_fileFilter->removeItem(at);
        }
        m_fileFilter->insertItem(1, loader::printableName(file), file);
        m_fileFilter->setCurrentIndex(std::max(0, m_fileFilter->findData(chosen)));
    }
    // A run that the filters hide still raises the total: "5 of 8" becomes "5 of 9".
    if (passesFilters(fields)) {
        QTreeWidgetItem* item = runItem(fields);
        m_runList->insertTopLevelItem(0, item);
        widenColumnsFor(*item);
    }
    showCounts();
}

// The item must be in the list already, or it has no index to measure. Columns only grow here, so
// a width the user has dragged wider stays.
void RunRecordWindow::widenColumnsFor(const QTreeWidgetItem& item) {
    // The new row alone is measured: measuring every row of a long record again takes a
    // good part of a second.
    for (int c = 0; c < m_runList->columnCount(); ++c) {
        const int wanted = m_runList->sizeHintForIndex(m_runList->indexFromItem(&item, c)).width();
        if (wanted > m_runList->columnWidth(c)) {
            m_runList->setColumnWidth(c, wanted);
        }
    }
}

void RunRecordWindow::showCounts() {
    const QString where = QDir::toNativeSeparators(m_record.path());
    QString text;
    // A problem goes before the counts, which would mean little for a record that could not be
    // read.
    if (!m_contents.problem.isEmpty()) {
        text = m_contents.problem;
    } else if (m_contents.missing) {
        text = QStringLiteral("No run recorded yet in %1").arg(where);
    } else {
        text = QStringLiteral("%1 of %2 runs shown, from %3")
                   .arg(QString::number(m_runList->topLevelItemCount()),
                        QString::number(m_contents.lines.size()), where);
    }
    m_statusLine->setText(text);
    m_statusLine->setToolTip(text);
    m_statusLine->setAccessibleDescription(text);
}

// Counts the rows that passed the filters, not the lines of the record.
int RunRecordWindow::shownRuns() const {
    return m_runList->topLevelItemCount();
}

void RunRecordWindow::openFolder() {
    const QString folder = QFileInfo(m_record.path()).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        // This message replaces the counts until showCounts() runs again.
        m_statusLine->setText(
            QStringLiteral("The folder %1 is not there yet: no run has been recorded")
                .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    // Calling an empty std::function would throw.
    if (m_openFolder) {
        m_openFolder(folder);
    }
}

void RunRecordWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored. The
    // list is kept then, since Qt counts a minimised window as visible and addRun() has gone on
    // filling it.
    if (!event->spontaneous()) {
        reload();
        m_runList->setFocus();
    }
}

}  // namespace programmer
