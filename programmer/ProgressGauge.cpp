/*
 * Gives a horizontal percentage bar a spoken name and value. Constructing the first gauge
 * registers a factory with Qt, which later supplies an adapter for a gauge when accessibility asks
 * for one. The adapter keeps no copy of the progress: it reads the live widget, whose current
 * stage decides the wording.
 */
#include "ProgressGauge.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace programmer {

namespace {

// What assistive technology is told of the gauge: Qt's own progress bar interface gives the
// bare number as the value, a page number that says nothing without the rest.
class AccessibleGauge : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleGauge(ProgressGauge* gauge)
        : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? gauge()->spokenValue() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Tells assistive technology that the value can be read but not changed.
        s.readOnly = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) {
            // The cast comes before the conversion to void* because this second base lies at a
            // different address from the object's start.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(t);
    }

    QVariant currentValue() const override { return gauge()->value(); }
    // The gauge follows the run; nobody sets it from outside.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return gauge()->maximum(); }
    QVariant minimumValue() const override { return gauge()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    ProgressGauge* gauge() const { return static_cast<ProgressGauge*>(widget()); }
};

QAccessibleInterface* gaugeInterface(const QString& className, QObject* object) {
    // Qt may also ask with base class names, so only an exact match, namespace included, makes the
    // downcast below valid; a null result leaves the object to other factories.
    if (className != QLatin1String(ProgressGauge::staticMetaObject.className())) {
        return nullptr;
    }
    return new AccessibleGauge(static_cast<ProgressGauge*>(object));
}

}  // namespace

ProgressGauge::ProgressGauge(QWidget* parent) : QProgressBar(parent) {
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(&gaugeInterface);
        installed = true;
    }
    setOrientation(Qt::Horizontal);
    setTextVisible(true);
    setFormat(QStringLiteral("%p%"));
    setAlignment(Qt::AlignCenter);
    // Sets the initial accessible name, which the member's default alone would not do.
    setStage(Stage::BootCode);
}

void ProgressGauge::setStage(Stage stage) {
    // Range and value stay as they are; the caller sets them for the new stage.
    m_stage = stage;
    setAccessibleName(stage == Stage::Pages ? QStringLiteral("Writing the pages")
                                            : QStringLiteral("Sending the boot code"));
}

QString ProgressGauge::spokenValue() const {
    // With a range of 0 to 511, value 12 gives "page 12, 2%", as 1200 / 511 is cut to 2.
    return m_stage == Stage::Pages ? QStringLiteral("page %1, %2").arg(value()).arg(text())
                                   : text();
}

}  // namespace programmer
