#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>

#include "platform/Dialogs.h"

namespace programmer {

// Message boxes of a run from the terminal: each is printed to the error stream, as
// "RadLoad: error: text" for an error box and the report, "RadLoad: text" for a plain
// message, and taken as confirmed.
class StreamDialogs : public platform::Dialogs {
public:
    StreamDialogs(QString title, std::FILE* err) : m_title(std::move(title)), m_err(err) {}
    void errorBox(const QString& text) override;
    void showMessage(const QString& text) override;
    void reportError(const QString& text) override;
    // A run from the terminal asks no one: the answer is No.
    bool confirm(const QString& text) override;

    // Every text printed so far, in order.
    const QStringList& texts() const { return m_texts; }

private:
    void print(const char* kind, const QString& text);

    QString m_title;
    std::FILE* m_err;
    QStringList m_texts;
};

}  // namespace programmer
