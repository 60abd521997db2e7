#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "programmer/CompanionWindow.h"
#include "programmer/RunRecord.h"

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace programmer {

class ElidedLabel;

// Radio, Run Record: the run record, newest run first, one row for each with every field the
// record holds (a row's tool tip has them all, with their headings), filtered by outcome and
// by object file; Open Folder shows the record's folder in the system's file manager. It reads
// the record afresh each time it is shown, and adds each run this program records while it is
// up; a record that cannot be read, or is none of RADLOAD's, is said in its status line.
//
// Its controls carry object names: outcomeFilter, fileFilter, runList, openFolderButton,
// closeButton, statusLine.
class RunRecordWindow : public CompanionWindow {
    Q_OBJECT
public:
    // The record's columns in the order the window shows them.
    static const std::vector<RunRecord::Column>& shownColumns();

    // openFolder shows a folder in the file manager.
    RunRecordWindow(const RunRecord& record, std::function<void(const QString&)> openFolder,
                    QWidget* parent = nullptr);

    // Reads the record again and shows it through the filters.
    void reload();
    int shownRuns() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void fillFilters();
    bool passesFilters(const QStringList& fields) const;
    // A row of the list for a run's fields.
    static QTreeWidgetItem* runItem(const QStringList& fields);
    // Shows every run of the record that passes the filters.
    void showRuns();
    // A run that went into the record meanwhile, shown without reading the record again.
    void addRun(const QStringList& fields);
    // Widens the columns that item's texts would not fit in.
    void widenColumnsFor(const QTreeWidgetItem& item);
    // The status line for the runs shown.
    void showCounts();
    void openFolder();

    const RunRecord& m_record;
    std::function<void(const QString&)> m_openFolder;
    RunRecord::Contents m_contents;
    QComboBox* m_outcomeFilter = nullptr;
    QComboBox* m_fileFilter = nullptr;
    QTreeWidget* m_runList = nullptr;
    QPushButton* m_openFolderButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    ElidedLabel* m_statusLine = nullptr;
};

}  // namespace programmer
