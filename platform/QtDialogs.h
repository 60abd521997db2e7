#pragma once

#include <QString>

#include "Dialogs.h"

namespace platform {

// Real modal message boxes, over the application's active window.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QString appTitle) : m_title(std::move(appTitle)) {}
    void errorBox(const QString& text) override;
    void showMessage(const QString& text) override;
    void reportError(const QString& text) override;
    bool confirm(const QString& text) override;
    const QString& title() const { return m_title; }

private:
    QString m_title;
};

}  // namespace platform
