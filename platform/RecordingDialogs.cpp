/*
 * Stands in for the message boxes by appending each call to one list in call order, with the
 * caption the real box would carry.
 */
#include "RecordingDialogs.h"

namespace platform {

void RecordingDialogs::errorBox(const QString& text) {
    m_entries.push_back({Kind::Error, QStringLiteral("Error"), text});
}

void RecordingDialogs::showMessage(const QString& text) {
    m_entries.push_back({Kind::Message, m_title, text});
}

void RecordingDialogs::reportError(const QString& text) {
    m_entries.push_back({Kind::Report, m_title, text + QLatin1Char('.')});
}

bool RecordingDialogs::confirm(const QString& text) {
    m_entries.push_back({Kind::Question, m_title, text});
    // The same answer goes to each question until the test changes the field.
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
