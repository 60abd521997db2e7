#pragma once

#include <QString>

namespace platform {

// The programs' modal messages. Each returns when the user has confirmed it.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Error icon, caption "Error", one OK button.
    virtual void errorBox(const QString& text) = 0;
    // The application title as caption, one OK button.
    virtual void showMessage(const QString& text) = 0;
    // The unhandled-error report: application title, stop icon, the text and a full stop.
    virtual void reportError(const QString& text) = 0;
    // A question with Yes and No buttons, the application title as caption; true for Yes.
    // Where no one can be asked, the answer is No.
    virtual bool confirm(const QString& text) {
        (void)text;
        return false;
    }
};

}  // namespace platform
