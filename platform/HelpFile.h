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
//   @linux, @windows  the lines after it are for that system alone (a topic line among them
//                     makes a topic of that system alone)
//   @all              the lines after it are for every system again
//
// The topic named "contents" is the one shown for the contents. One file serves both systems,
// each page saying what the technician has in front of them (a device path and a group to
// join on Linux, a COM number in Device Manager on Windows), the rest written once.
struct HelpFile {
    QVector<HelpTopic> topics;

    const HelpTopic* byName(const QString& name) const;
    const HelpTopic* byContext(int context) const;
};

// The system whose lines of a help file the programs show here: "linux" or "windows".
QString helpFileSystem();

// Parses the text of a help file, with the lines for every system and for the one given; on a
// fault gives nothing and says in error where it is ("radload.hlp line 12: ...").
std::optional<HelpFile> parseHelpFile(const QString& text, const QString& fileName, QString* error,
                                      const QString& system = helpFileSystem());

// The topic as HTML for the viewer; links are "topic:<name>".
QString helpTopicHtml(const HelpFile& file, const HelpTopic& topic);

}  // namespace platform
