#include "CompanionWindow.h"

#include <QEvent>
#include <QKeyEvent>

namespace programmer {

CompanionWindow::CompanionWindow(QWidget* parent) : QWidget(parent, Qt::Window) {}

bool CompanionWindow::eventFilter(QObject* watched, QEvent* event) {
    // Hidden by its close, not by a minimise: the program ends.
    if (event->type() == QEvent::Hide && !event->spontaneous() && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
        close();
    }
    return QWidget::eventFilter(watched, event);
}

void CompanionWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace programmer
