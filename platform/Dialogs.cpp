/*
 * Two ways to give the programs' messages: QtDialogs puts each in a modal box and waits for it to
 * be closed, RecordingDialogs shows nothing and appends each to m_entries, answering questions
 * with confirmAnswer. Both build caption and text alike, down to the full stop of an error report,
 * so a recorded entry reads as the box would.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {
void Show(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    // activeWindow() may be null; the box then simply has no parent.
    QMessageBox box(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}
}  // namespace

void QtDialogs::ErrorBox(const QString& text) {
    Show(QMessageBox::Critical, QStringLiteral("Error"), text);
}

void QtDialogs::ShowMessage(const QString& text) {
    Show(QMessageBox::NoIcon, m_title, text);
}

void QtDialogs::ReportError(const QString& text) {
    Show(QMessageBox::Critical, m_title, text + QLatin1Char('.'));
}

bool QtDialogs::Confirm(const QString& text) {
    QMessageBox box(QMessageBox::Question, m_title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    // Pressing Enter straight away answers No, so Yes has to be chosen.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void RecordingDialogs::ErrorBox(const QString& text) {
    m_entries.push_back({Kind::Error, QStringLiteral("Error"), text});
}

void RecordingDialogs::ShowMessage(const QString& text) {
    m_entries.push_back({Kind::Message, m_title, text});
}

void RecordingDialogs::ReportError(const QString& text) {
    m_entries.push_back({Kind::Report, m_title, text + QLatin1Char('.')});
}

bool RecordingDialogs::Confirm(const QString& text) {
    m_entries.push_back({Kind::Question, m_title, text});
    return confirmAnswer;
}

QStringList RecordingDialogs::texts() const {
    QStringList out;
    for (const auto& e : m_entries) {
        out << e.text;
    }
    return out;
}

}  // namespace platform
