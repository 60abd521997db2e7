/*
 * Builds a dialog's OK and Cancel row. Both buttons are children of the dialog, which deletes
 * them; the returned layout has no parent yet, so the caller must put it into the dialog's own
 * layout.
 */
#include "OkCancelButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <utility>

#include "platform/HandlerGuard.h"

namespace programmer {

QHBoxLayout* okCancelButtons(QDialog& dialog, platform::Dialogs& dialogs,
                             std::function<void()> onOk) {
    auto* ok = new QPushButton(dialog.style()->standardIcon(QStyle::SP_DialogOkButton),
                               QStringLiteral("&OK"), &dialog);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    // OK does not close the dialog itself: that is left to onOk. dialogs is held by reference and
    // must outlive the button.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialogs, onOk = std::move(onOk)] {
        platform::guarded(&dialogs, onOk);
    });
    auto* cancel = new QPushButton(dialog.style()->standardIcon(QStyle::SP_DialogCancelButton),
                                   QStringLiteral("&Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Keeps Enter on OK even while Cancel has the focus.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

}  // namespace programmer
