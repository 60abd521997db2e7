/*
 * Turns an open request into a configured Qt file dialog, runs it and gives back one absolute path
 * or nothing. runOpenDialog owns the dialog on its stack, setUpOpenDialog fills it from the
 * request, and nameFilters rewrites the filter text for it. The filters go in before one is
 * selected, and the folder before the file name.
 */
#include "OpenDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace programmer {

QStringList nameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Takes the parts in pairs, so a last description without a pattern is dropped: "A|*.a|B"
    // gives just "A (*.a)". An empty filter splits into one empty part and gives an empty list.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
        // The dialog takes its patterns from the parentheses of the text it shows.
        if (description.endsWith(QStringLiteral("(%1)").arg(patterns))) {
            out << description;
        } else {
            out << QStringLiteral("%1 (%2)").arg(description, patterns);
        }
    }
    return out;
}

void setUpOpenDialog(QFileDialog& dialog, const OpenDialogRequest& request) {
    dialog.setWindowTitle(QStringLiteral("Open"));
    dialog.setObjectName(QStringLiteral("openDialog"));
    // Qt's own dialog on every platform: its name filters match without regard to letter
    // case, so radio.obj is listed beside RADIO.OBJ.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.defaultExt);
    const QStringList filters = nameFilters(request.filter);
    dialog.setNameFilters(filters);
    // An index outside 1 to the number of filters leaves the dialog's own selection.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size()) {
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    }
    dialog.setDirectory(request.folder);
    if (!request.fileName.isEmpty()) {
        // The bare name keeps the dialog in request.folder; an absolute path would move it to that
        // path's folder.
        dialog.selectFile(QFileInfo(request.fileName).fileName());
    }
}

std::optional<QString> runOpenDialog(QWidget* parent, const OpenDialogRequest& request) {
    QFileDialog dialog(parent);
    setUpOpenDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList chosen = dialog.selectedFiles();
    // An accepted folder or vanished file ends like a cancel.
    if (chosen.isEmpty() || !QFileInfo(chosen.first()).isFile()) {
        return std::nullopt;
    }
    return QFileInfo(chosen.first()).absoluteFilePath();
}

}  // namespace programmer
