#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "HelpFile.h"

class QTextBrowser;
class QUrl;
class QPushButton;

namespace platform {

class Dialogs;

// The help engine: a small window that shows the topics of one help file, found by its bare
// name in a list of folders (the first folder that has it wins). The file is read anew at
// each request, so a file put in place while the program runs is found. A missing or broken
// file, one that is no regular file (a FIFO, a folder), or a context the file does not have,
// is reported in an error box; nothing else changes.
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    HelpViewer(Dialogs& dialogs, QString fileName, QStringList searchDirs,
               QWidget* parent = nullptr);

    // Shows the contents topic. False (after the error box) when it could not be shown.
    bool showContents();
    // Shows the topic with this context number.
    bool showContext(int context);

    const QString& fileName() const { return m_fileName; }
    const QStringList& searchDirs() const { return m_searchDirs; }
    // Where the file was found at the last request; empty when it was not.
    const QString& foundPath() const { return m_foundPath; }
    // Name of the topic on show; empty before the first one.
    const QString& currentTopic() const { return m_current; }
    QTextBrowser* browser() const { return m_browser; }

private:
    bool load();
    void showTopic(const HelpTopic& topic, bool remember);
    void openLink(const QUrl& url);
    void back();

    Dialogs& m_dialogs;
    QString m_fileName;
    QStringList m_searchDirs;
    QString m_foundPath;
    HelpFile m_file;
    QString m_current;
    QStringList m_history;
    QTextBrowser* m_browser = nullptr;
    QPushButton* m_contentsButton = nullptr;
    QPushButton* m_backButton = nullptr;
};

}  // namespace platform
