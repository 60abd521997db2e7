/*
 * Shows modal boxes over the active window, each blocking its caller in a nested event loop until
 * it is closed.
 */
#include "QtDialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {
void show(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}
}  // namespace

void QtDialogs::errorBox(const QString& text) {
    show(QMessageBox::Critical, QStringLiteral("Error"), text);
}

void QtDialogs::showMessage(const QString& text) {
    show(QMessageBox::NoIcon, m_title, text);
}

// The text comes without its full stop: "Disk full" is shown as "Disk full.".
void QtDialogs::reportError(const QString& text) {
    show(QMessageBox::Critical, m_title, text + QLatin1Char('.'));
}

bool QtDialogs::confirm(const QString& text) {
    QMessageBox box(QMessageBox::Question, m_title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    // Return then picks No; closing the box also counts as No, so true needs an explicit Yes.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace platform
