#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace platform {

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
std::optional<HelpFile> parseHelpFile(const QString& text, const QString& fileName, QString* error);

// The topic as HTML for the viewer; links are "topic:<name>".
QString helpTopicHtml(const HelpFile& file, const HelpTopic& topic);

}  // namespace platform
