#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <optional>

class QTextBrowser;
class QPushButton;

namespace platform {

class Dialogs;

// One topic of a help file.
struct HelpTopic {
    QString name;     // how links name it
    int context = 0;  // the context number programs ask for; 0 for none
    QString title;
    QStringList lines;  // the body as written
};

// A help file in our own text format:
//
//   # a comment line
//   @topic <name> <context number> <title ...>
//   body lines; a blank line ends a paragraph
//   - a list item
//   ## a heading inside the topic
//   [[name]] links to a topic by its title, [[name|text]] with text of its own
//
// The topic named "contents" is the one shown for the contents.
struct HelpFile {
    QVector<HelpTopic> topics;

    const HelpTopic* byName(const QString& name) const;
    const HelpTopic* byContext(int context) const;
};

// Parses the text of a help file; on a fault gives nothing and says in error where it is
// ("radload.hlp line 12: ...").
std::optional<HelpFile> ParseHelpFile(const QString& text, const QString& fileName, QString* error);

// The topic as HTML for the viewer; links are "topic:<name>".
QString HelpTopicHtml(const HelpFile& file, const HelpTopic& topic);

// The help engine: a small window that shows the topics of one help file, found by its bare
// name in a list of folders (the first folder that has it wins). The file is read anew at
// each request, so a file put in place while the program runs is found. A missing or broken
// file, or a context the file does not have, is reported in an error box; nothing else
// changes.
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    HelpViewer(Dialogs& dialogs, QString fileName, QStringList searchDirs,
               QWidget* parent = nullptr);

    // Shows the contents topic. False (after the error box) when it could not be shown.
    bool ShowContents();
    // Shows the topic with this context number.
    bool ShowContext(int context);

    const QString& FileName() const { return m_fileName; }
    const QStringList& SearchDirs() const { return m_searchDirs; }
    // Where the file was found at the last request; empty when it was not.
    const QString& FoundPath() const { return m_foundPath; }
    // Name of the topic on show; empty before the first one.
    const QString& CurrentTopic() const { return m_current; }
    QTextBrowser* Browser() const { return m_browser; }

private:
    bool Load();
    void Show(const HelpTopic& topic, bool remember);
    void OpenLink(const QUrl& url);
    void Back();

    Dialogs& m_dialogs;
    QString m_fileName;
    QStringList m_searchDirs;
    QString m_foundPath;
    HelpFile m_file;
    QString m_current;
    QStringList m_history;
    QTextBrowser* m_browser;
    QPushButton* m_contentsButton;
    QPushButton* m_backButton;
};

}  // namespace platform
