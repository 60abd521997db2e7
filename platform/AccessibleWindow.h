#pragma once

#include <QAccessibleWidget>
#include <QList>

class QWidget;

namespace platform {

// What assistive technology (a screen reader) is told of a window of ours that is a plain
// widget, such as KEYPANEL's panel or the help viewer. Qt reports such a widget as a client
// area, the role of an area inside a window; this interface reports it as the window it is,
// and leaves out of its children the controls kept out with keepOut().
class AccessibleWindow : public QAccessibleWidget {
public:
    explicit AccessibleWindow(QWidget* window);

    // Puts this interface in place for every plain-widget window, ahead of Qt's own. Safe to
    // call more than once; it must come after the application object exists (Qt puts its own
    // interfaces in place then, and the last one put in place is asked first) and before the
    // window is made, since an interface once handed out is kept for the window's life.
    static void install();

    // Keeps a control placed directly on such a window out of assistive technology's view:
    // one that exists only to carry a keyboard accelerator of the window.
    static void keepOut(QWidget* control);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

private:
    QList<QAccessibleInterface*> exposedChildren() const;
};

}  // namespace platform
