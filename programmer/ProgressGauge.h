#pragma once

#include <QProgressBar>
#include <QString>

namespace programmer {

// The programming window's gauge: a plain horizontal bar with its percentage on it. A screen
// reader hears what it is the progress of, as its name ("Sending the boot code",
// "Writing the pages"), and as its value the step reached in words with the percentage on
// the bar ("page 12, 2%"), told again at each change of the value.
class ProgressGauge : public QProgressBar {
    Q_OBJECT
public:
    enum class Stage { BootCode, Pages };

    explicit ProgressGauge(QWidget* parent = nullptr);

    // What the gauge is the progress of from now on.
    void setStage(Stage stage);
    // The value as a screen reader tells it.
    QString spokenValue() const;

private:
    Stage m_stage = Stage::BootCode;
};

}  // namespace programmer
