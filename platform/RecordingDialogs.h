#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "Dialogs.h"

namespace platform {

// For tests: notes each message and returns at once, as if the user had pressed OK.
class RecordingDialogs : public Dialogs {
public:
    enum class Kind { Error, Message, Report, Question };
    struct Entry {
        Kind kind;
        QString caption;
        QString text;  // as shown (the report with its full stop)
    };

    explicit RecordingDialogs(QString appTitle = QString()) : m_title(std::move(appTitle)) {}
    void errorBox(const QString& text) override;
    void showMessage(const QString& text) override;
    void reportError(const QString& text) override;
    // Notes the question and gives confirmAnswer.
    bool confirm(const QString& text) override;

    const std::vector<Entry>& entries() const { return m_entries; }
    // Texts only, in order, for compact assertions.
    QStringList texts() const;
    void clear() { m_entries.clear(); }

    bool confirmAnswer = false;

private:
    QString m_title;
    std::vector<Entry> m_entries;
};

}  // namespace platform
