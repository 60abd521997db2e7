#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

class QFileDialog;

namespace programmer {

// What the Open command asks of the file-open dialog.
struct OpenDialogRequest {
    // Entries "description|pattern", several joined by "|": "Object files (*.OBJ)|*.OBJ".
    // Patterns match without regard to letter case.
    QString filter;
    int filterIndex = 1;  // counted from 1
    QString defaultExt;   // added to a typed name without one
    QString folder;       // where the dialog starts
    QString fileName;     // the path chosen last, shown in the file-name field; empty at first
};

// Runs the dialog; the full path of an existing file, or nothing when the user cancelled.
using FileChooser =
    std::function<std::optional<QString>(QWidget* parent, const OpenDialogRequest&)>;

// The real dialog: only existing files in existing folders can be chosen, there is no
// read-only check box, and the process's current directory is left alone (the Open command
// moves it itself).
std::optional<QString> runOpenDialog(QWidget* parent, const OpenDialogRequest& request);
// Sets up the dialog that runOpenDialog runs.
void setUpOpenDialog(QFileDialog& dialog, const OpenDialogRequest& request);

// The dialog's name filters for a filter text: "Object files (*.OBJ)|*.OBJ" gives
// "Object files (*.OBJ)"; a description without its patterns gets them added.
QStringList nameFilters(const QString& filter);

}  // namespace programmer
