#include "ProgrammingWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "platform/Dialogs.h"
#include "platform/HandlerGuard.h"
#include "programmer/ProgressGauge.h"

namespace programmer {

using loader::ProgrammingEngine;

ProgrammingWindow::ProgrammingWindow(platform::Dialogs& dialogs, ProgrammingEngine& engine,
                                     QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_engine(engine) {
    setObjectName(QStringLiteral("programmingWindow"));
    // Dialog border without border icons: no system menu, no close, minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Programming"));
    setFixedSize(330, 120);

    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setGeometry(72, 16, 250, 20);

    m_progressBar = new ProgressGauge(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setGeometry(72, 40, 185, 25);
    m_progressBar->setRange(0, loader::kBootProgressMax);
    m_progressBar->setValue(0);
    m_progressBar->hide();

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setGeometry(72, 72, 89, 33);
    m_okButton->setDefault(true);
    // A click runs under the handler guard, so nothing the engine lets escape reaches the
    // toolkit.
    connect(m_okButton, &QPushButton::clicked, this,
            [this] { platform::guarded(&m_dialogs, [this] { confirm(); }); });

    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setGeometry(168, 72, 89, 33);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    connect(&m_engine, &ProgrammingEngine::statusChanged, this, [this](const QString& text) {
        m_statusLabel->setText(text);
        m_statusLabel->setToolTip(QString());
    });
    connect(&m_engine, &ProgrammingEngine::progressShown, this, [this](int maximum) {
        // The label stays empty while the pages are written; the gauge says what goes on.
        m_progressBar->setStage(maximum == loader::kBootProgressMax ? ProgressGauge::Stage::BootCode
                                                                    : ProgressGauge::Stage::Pages);
        m_progressBar->show();
        m_progressBar->setMaximum(maximum);
    });
    connect(&m_engine, &ProgrammingEngine::progressChanged, this, [this](int value) {
        m_progressBar->setValue(value);
        // The message loop does not run during the boot code's burst, so the bar paints
        // itself.
        m_progressBar->repaint();
    });
    connect(&m_engine, &ProgrammingEngine::progressHidden, m_progressBar, &QWidget::hide);
    connect(&m_engine, &ProgrammingEngine::message, this,
            [this](ProgrammingEngine::MessageKind kind, const QString& text) {
                ProgrammingEngine::showOn(m_dialogs, kind, text);
            });
    connect(&m_engine, &ProgrammingEngine::readyForProgramming, this, [this] {
        m_okButton->show();
        m_cancelButton->show();
        // Enter always means OK here: whatever button had the focus last time (a mouse click
        // on OK leaves it on Cancel once OK hides), OK is the default and has the focus.
        m_cancelButton->setDefault(false);
        m_okButton->setDefault(true);
        m_okButton->setFocus(Qt::OtherFocusReason);
    });
    connect(&m_engine, &ProgrammingEngine::stopped, this, [this](const loader::RunEnd& end) {
        m_cancelButton->show();
        m_cancelButton->setFocus(Qt::OtherFocusReason);
        // A stopped window keeps the reason in view while it waits for Cancel.
        if (m_statusLabel->text().isEmpty()) {
            const QString reason = end.message.section(QLatin1Char('\n'), 0, 0);
            m_statusLabel->setToolTip(end.message);
            m_statusLabel->setText(m_statusLabel->fontMetrics().elidedText(reason, Qt::ElideRight,
                                                                           m_statusLabel->width()));
        }
    });
    connect(&m_engine, &ProgrammingEngine::closeRequested, this, &QDialog::reject);
}

void ProgrammingWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous() || m_shown) {
        return;
    }
    m_shown = true;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    startSession();
}

void ProgrammingWindow::startSession() {
    m_okButton->hide();
    m_cancelButton->hide();
    m_statusLabel->setToolTip(QString());
    setWindowTitle(QStringLiteral("Programming"));
    m_engine.start();
}

void ProgrammingWindow::confirm() {
    m_okButton->hide();
    m_cancelButton->hide();
    m_engine.confirm();
}

void ProgrammingWindow::done(int result) {
    if (m_shown) {
        m_shown = false;
        m_engine.close();
    }
    QDialog::done(result);
}

void ProgrammingWindow::hideEvent(QHideEvent* event) {
    // Hidden by some other way than a close (the program ending, say): the radio still has
    // to be switched off.
    if (!event->spontaneous() && m_shown) {
        m_shown = false;
        m_engine.close();
    }
    QDialog::hideEvent(event);
}

void ProgrammingWindow::closeEvent(QCloseEvent* event) {
    // Only the Cancel button ends the window from outside; while it is hidden a run is going
    // on that must not be cut.
    if (!m_cancelButton->isVisible()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ProgrammingWindow::keyPressEvent(QKeyEvent* event) {
    // Escape presses Cancel, and a hidden button cannot be pressed.
    if (event->key() == Qt::Key_Escape && !m_cancelButton->isVisible()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace programmer
