/*
 * Shows help topics in a window, reading the file again for each request from the program or the
 * Contents button. Such a request goes through load(), which finds, opens and parses the file,
 * then clears the history and calls showTopic(). Following a link or going back stays within the
 * file already loaded and looks topics up by name. The current topic and the history are kept as
 * names, not pointers, because a new load replaces the topics they would point to.
 */
#include "HelpViewer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "AccessibleWindow.h"
#include "Dialogs.h"
#include "RegularFile.h"

namespace platform {

HelpViewer::HelpViewer(Dialogs& dialogs, QString fileName, QStringList searchDirs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_dialogs(dialogs),
      m_fileName(std::move(fileName)),
      m_searchDirs(std::move(searchDirs)) {
    // Before the first control exists: making one may ask how the window is seen.
    AccessibleWindow::install();
    m_browser = new QTextBrowser(this);
    m_contentsButton = new QPushButton(tr("&Contents"), this);
    m_backButton = new QPushButton(tr("&Back"), this);
    m_browser->setAccessibleName(tr("Help topic"));
    m_browser->verticalScrollBar()->setAccessibleName(tr("Help topic, up and down"));
    m_browser->horizontalScrollBar()->setAccessibleName(tr("Help topic, left and right"));
    setWindowTitle(tr("Help"));
    // An open help window does not keep the program running once its main window has
    // closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(520, 460);
    // The browser would otherwise try to open "topic:" links as documents itself; now it only
    // emits anchorClicked, and openLink() chooses the topic.
    m_browser->setOpenLinks(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_contentsButton);
    buttons->addWidget(m_backButton);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser, 1);
    m_backButton->setEnabled(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpViewer::openLink);
    connect(m_contentsButton, &QPushButton::clicked, this, [this] { showContents(); });
    connect(m_backButton, &QPushButton::clicked, this, &HelpViewer::back);
}

// Replaces m_file only once everything has succeeded, so after a failure the page on show keeps
// working with the topics it came from. m_foundPath, by contrast, is updated at each call.
bool HelpViewer::load() {
    m_foundPath.clear();
    // The first folder with anything by that name wins: a FIFO or a folder there is reported
    // for what it is, not passed over for another copy further on.
    for (const QString& dir : m_searchDirs) {
        const QString candidate = QDir(dir).filePath(m_fileName);
        if (RegularFile::inspect(candidate).kind() != RegularFile::Kind::Missing) {
            m_foundPath = candidate;
            break;
        }
    }
    if (m_foundPath.isEmpty()) {
        // Each folder once: the program's own data folder and the one it was built for are
        // often one folder under two names (/usr/bin/../share/vorlix, /usr/share/vorlix).
        QStringList where;
        QStringList seen;
        for (const QString& dir : m_searchDirs) {
            const QString clean = QDir::cleanPath(dir);
            // canonicalFilePath() is empty for a folder that does not exist, so the cleaned path
            // is compared instead. The message shows the cleaned path in either case.
            const QString canonical = QFileInfo(clean).canonicalFilePath();
            const QString folder = canonical.isEmpty() ? clean : canonical;
            if (!seen.contains(folder)) {
                seen << folder;
                where << QDir::toNativeSeparators(clean);
            }
        }
        m_dialogs.errorBox(tr("Cannot find the help file %1. It was looked for in:\n%2")
                               .arg(m_fileName, where.join(QLatin1Char('\n'))));
        return false;
    }
    RegularFile opened = RegularFile::openForReading(m_foundPath);
    // Either step may fail: the first leaves its reason here, the second overwrites it with
    // QFile's. In both cases f is not open, so one test below covers them.
    QString whyNot = opened.reason();
    QFile f;
    if (opened.isOpen() && !f.open(opened.takeDescriptor(), QIODevice::ReadOnly | QIODevice::Text,
                                   QFileDevice::AutoCloseHandle)) {
        whyNot = f.errorString();
    }
    if (!f.isOpen()) {
        m_dialogs.errorBox(tr("Cannot read the help file %1: %2")
                               .arg(QDir::toNativeSeparators(m_foundPath), whyNot));
        return false;
    }
    QString error;
    auto parsed = parseHelpFile(QString::fromUtf8(f.readAll()),
                                QDir::toNativeSeparators(m_foundPath), &error);
    if (!parsed) {
        m_dialogs.errorBox(tr("The help file is damaged. %1").arg(error));
        return false;
    }
    m_file = std::move(*parsed);
    return true;
}

bool HelpViewer::showContents() {
    if (!load()) {
        return false;
    }
    m_history.clear();
    // The dereference relies on parseHelpFile() refusing a file without this topic.
    showTopic(*m_file.byName(QStringLiteral("contents")), false);
    return true;
}

bool HelpViewer::showContext(int context) {
    if (!load()) {
        return false;
    }
    // Context 0 finds nothing and ends in the error box. By now m_file is already the new file,
    // while the page, m_current and the history are still those from before.
    const HelpTopic* topic = m_file.byContext(context);
    if (!topic) {
        m_dialogs.errorBox(tr("The help file %1 has no topic for help context %2.")
                               .arg(QDir::toNativeSeparators(m_foundPath),
                                    QString::number(context)));
        return false;
    }
    m_history.clear();
    showTopic(*topic, false);
    return true;
}

// remember is true only for a followed link. From "contents", a link to "ports" puts "contents" in
// the history and enables Back; going back takes it out again and passes false, so "ports" is not
// added and the button is disabled.
void HelpViewer::showTopic(const HelpTopic& topic, bool remember) {
    if (remember && !m_current.isEmpty()) {
        m_history << m_current;
    }
    m_current = topic.name;
    m_backButton->setEnabled(!m_history.isEmpty());
    setWindowTitle(tr("Help - %1").arg(topic.title));
    m_browser->setHtml(helpTopicHtml(m_file, topic));
    show();
    raise();
    activateWindow();
}

void HelpViewer::openLink(const QUrl& url) {
    if (url.scheme() != QLatin1String("topic")) {
        return;
    }
    // The path of "topic:ports" is "ports". The name can be unknown although the parser checked
    // the links, since a request for a context that was not found may have loaded a newer file
    // under the old page; the click then does nothing.
    if (const HelpTopic* t = m_file.byName(url.path())) {
        showTopic(*t, true);
    }
}

void HelpViewer::back() {
    if (m_history.isEmpty()) {
        return;
    }
    // The entry is removed before showTopic() runs, because that sets the Back button by what is
    // left in the history.
    const QString name = m_history.takeLast();
    if (const HelpTopic* t = m_file.byName(name)) {
        showTopic(*t, false);
    }
}

}  // namespace platform
