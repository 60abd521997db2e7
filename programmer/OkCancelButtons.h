#pragma once

#include <functional>

#include "platform/Dialogs.h"

class QDialog;
class QHBoxLayout;

namespace programmer {

// The foot of a dialog: OK, the default button, and Cancel at its right, named okButton and
// cancelButton. OK calls onOk under the handler guard, so that an error it lets escape becomes
// the unhandled-error report of dialogs; Cancel rejects the dialog, as Escape does.
QHBoxLayout* okCancelButtons(QDialog& dialog, platform::Dialogs& dialogs,
                             std::function<void()> onOk);

}  // namespace programmer
