#pragma once

#include <QString>
#include <QWidget>
#include <vector>

namespace platform {

// The programs' modal messages. Each returns when the user has confirmed it.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Error icon, caption "Error", one OK button.
    virtual void ErrorBox(const QString& text) = 0;
    // The application title as caption, one OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // The unhandled-error report: application title, stop icon, the text and a full stop.
    virtual void ReportError(const QString& text) = 0;
    // A question with Yes and No buttons, the application title as caption; true for Yes.
    // Where no one can be asked, the answer is No.
    virtual bool Confirm(const QString& text) {
        (void)text;
        return false;
    }
};

// Real modal message boxes.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QString appTitle) : m_title(std::move(appTitle)) {}
    void ErrorBox(const QString& text) override;
    void ShowMessage(const QString& text) override;
    void ReportError(const QString& text) override;
    bool Confirm(const QString& text) override;
    const QString& title() const { return m_title; }

private:
    QString m_title;
};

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
    void ErrorBox(const QString& text) override;
    void ShowMessage(const QString& text) override;
    void ReportError(const QString& text) override;
    // Notes the question and gives confirmAnswer.
    bool Confirm(const QString& text) override;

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
