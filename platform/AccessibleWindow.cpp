/*
 * Gives plain-widget windows their own accessibility interface through a factory registered with
 * Qt. Count, lookup and index all go through one filtered list, built anew at each query, so they
 * agree with each other.
 */
#include "AccessibleWindow.h"

#include <QAccessible>
#include <QVariant>
#include <QWidget>

namespace platform {

namespace {

const char* const kKeptOutProperty = "keptOutOfAccessibleTree";

// Qt asks for the most derived class first; a plain-widget window of ours comes to
// "QWidget" only when no more specific interface (main window, dialog, menu) applies.
QAccessibleInterface* windowInterface(const QString& className, QObject* object) {
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType()) {
        // Null declines the object, and Qt goes on to its other factories.
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    return widget->isWindow() ? new AccessibleWindow(widget) : nullptr;
}

}  // namespace

AccessibleWindow::AccessibleWindow(QWidget* window)
    : QAccessibleWidget(window, QAccessible::Window) {}

void AccessibleWindow::install() {
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(&windowInterface);
        installed = true;
    }
}

void AccessibleWindow::keepOut(QWidget* control) {
    // A dynamic property carries the mark, so the control needs no class of its own.
    control->setProperty(kKeptOutProperty, true);
}

QList<QAccessibleInterface*> AccessibleWindow::exposedChildren() const {
    QList<QAccessibleInterface*> exposed;
    const int count = QAccessibleWidget::childCount();
    for (int i = 0; i < count; ++i) {
        QAccessibleInterface* c = QAccessibleWidget::child(i);
        // A child interface without an object cannot carry the mark and stays. Later children move
        // up: if the second of three is kept out, the third gets index 1.
        if (c && !(c->object() && c->object()->property(kKeptOutProperty).toBool())) {
            exposed << c;
        }
    }
    return exposed;
}

int AccessibleWindow::childCount() const {
    return static_cast<int>(exposedChildren().size());
}

QAccessibleInterface* AccessibleWindow::child(int index) const {
    // An index out of range gives null.
    return exposedChildren().value(index);
}

int AccessibleWindow::indexOfChild(const QAccessibleInterface* child) const {
    // The cast only matches the list's element type. A kept-out control gives -1.
    return static_cast<int>(exposedChildren().indexOf(const_cast<QAccessibleInterface*>(child)));
}

}  // namespace platform
