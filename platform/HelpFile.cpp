/*
 * Reads help text into topics and turns one topic at a time into HTML. The parser goes through the
 * lines once, dropping comments and lines for another system, and adds each body line unchanged to
 * the topic opened last; links are collected on the way and checked at the end. The HTML step
 * finds links with the same pattern as the parser, so both agree on what a link is, and looks up
 * titles in the parsed file for links without a text of their own.
 */
#include "HelpFile.h"

#include <QRegularExpression>

namespace platform {

// The pointer leads into topics, so it holds only until that vector is changed or replaced. Names
// are compared with regard to case.
const HelpTopic* HelpFile::byName(const QString& name) const {
    for (const auto& t : topics) {
        if (t.name == name) {
            return &t;
        }
    }
    return nullptr;
}

const HelpTopic* HelpFile::byContext(int context) const {
    for (const auto& t : topics) {
        // Context 0 matches nothing, not even a topic that has 0, so the parser's duplicate check
        // lets many topics go without a number.
        if (context != 0 && t.context == context) {
            return &t;
        }
    }
    return nullptr;
}

namespace {

const QRegularExpression& linkPattern() {
    // Group 1 is the target, at least one character; group 2 is the text after "|", empty when
    // there is no "|" or nothing follows it.
    static const QRegularExpression re(QStringLiteral(R"(\[\[([^\]|]+)(?:\|([^\]]*))?\]\])"));
    return re;
}

}  // namespace

std::optional<HelpFile> parseHelpFile(const QString& text, const QString& fileName, QString* error,
                                      const QString& system) {
    static const QStringList kSystems = {QStringLiteral("linux"), QStringLiteral("windows")};
    HelpFile file;
    QString linesFor;  // the system the lines are for now; empty for every system
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Checked only after the last line, so a link may name a topic further down; the line number
    // is kept for the message.
    QVector<std::pair<int, QString>> links;  // line number, target
    auto fail = [&](int lineNo, const QString& why) {
        if (error) {
            *error = lineNo > 0
                         ? QStringLiteral("%1 line %2: %3").arg(fileName, QString::number(lineNo), why)
                         : QStringLiteral("%1: %2").arg(fileName, why);
        }
        return std::nullopt;
    };
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        const int lineNo = i + 1;
        if (line.startsWith(QLatin1Char('#')) && !line.startsWith(QLatin1String("##"))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('@')) && !line.startsWith(QLatin1String("@topic"))) {
            const QString marker = line.mid(1).trimmed();
            if (marker == QLatin1String("all")) {
                linesFor.clear();
            } else if (kSystems.contains(marker)) {
                linesFor = marker;
            } else {
                return fail(lineNo, QStringLiteral("\"%1\" is none of @topic, @linux, @windows "
                                                   "and @all")
                                        .arg(line));
            }
            continue;
        }
        // Tested after the system markers, so that "@all" is still seen while lines are being
        // skipped, and before "@topic", so that another system's topics are neither created nor
        // counted as duplicates. Links in skipped lines are not checked either.
        if (!linesFor.isEmpty() && linesFor != system) {
            continue;
        }
        if (line.startsWith(QLatin1String("@topic"))) {
            const QStringList parts =
                line.mid(6).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            bool ok = false;
            // With fewer than three parts ok stays false, so a missing title fails the same check
            // as a bad number. "@topic ports 12 Serial ports" gives the name "ports", context 12
            // and the title "Serial ports".
            const int context = parts.size() >= 3 ? parts[1].toInt(&ok) : 0;
            if (!ok || context < 0) {
                return fail(lineNo, QStringLiteral("a topic line needs a name, a context number "
                                                   "(0 for none) and a title"));
            }
            if (file.byName(parts[0])) {
                return fail(lineNo, QStringLiteral("a second topic named \"%1\"").arg(parts[0]));
            }
            if (file.byContext(context)) {
                return fail(lineNo, QStringLiteral("a second topic for context %1").arg(context));
            }
            file.topics.push_back({parts[0], context, parts.mid(2).join(QLatin1Char(' ')), {}});
            continue;
        }
        if (file.topics.isEmpty()) {
            if (!line.trimmed().isEmpty()) {
                return fail(lineNo, QStringLiteral("text before the first @topic line"));
            }
            continue;
        }
        auto it = linkPattern().globalMatch(line);
        while (it.hasNext()) {
            links.push_back({lineNo, it.next().captured(1).trimmed()});
        }
        file.topics.back().lines << line;
    }
    // HelpViewer relies on this: it uses the "contents" topic of a parsed file without testing for
    // null.
    if (!file.byName(QStringLiteral("contents"))) {
        return fail(0, QStringLiteral("there is no topic named \"contents\""));
    }
    for (const auto& [lineNo, target] : links) {
        if (!file.byName(target)) {
            return fail(lineNo, QStringLiteral("a link to \"%1\", which is no topic").arg(target));
        }
    }
    return file;
}

namespace {

// Copies the text between links escaped and writes each link as an anchor, with last marking the
// end of what has been copied. "See [[ports|the list]]." becomes "See <a href="topic:ports">the
// list</a>."
QString inlineHtml(const HelpFile& file, const QString& text) {
    QString out;
    int last = 0;
    auto it = linkPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last).toHtmlEscaped();
        const QString target = m.captured(1).trimmed();
        QString label = m.captured(2);
        if (label.isEmpty()) {
            const HelpTopic* t = file.byName(target);
            label = t ? t->title : target;
        }
        out += QStringLiteral("<a href=\"topic:%1\">%2</a>").arg(target, label.toHtmlEscaped());
        last = m.capturedEnd();
    }
    out += text.mid(last).toHtmlEscaped();
    return out;
}

}  // namespace

// Plain lines gather in paragraph, joined by blanks, until a blank line, heading or list item
// writes them out; list items go to html at once. Each of the two closing helpers does nothing
// when its block is not open, so they can be called freely.
QString helpTopicHtml(const HelpFile& file, const HelpTopic& topic) {
    QString html = QStringLiteral("<h2>%1</h2>\n").arg(topic.title.toHtmlEscaped());
    QString paragraph;
    bool inList = false;
    auto endParagraph = [&] {
        if (!paragraph.isEmpty()) {
            html += QStringLiteral("<p>%1</p>\n").arg(paragraph);
            paragraph.clear();
        }
    };
    auto endList = [&] {
        if (inList) {
            html += QStringLiteral("</ul>\n");
            inList = false;
        }
    };
    for (const QString& raw : topic.lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            endParagraph();
            endList();
        } else if (line.startsWith(QLatin1String("## "))) {
            endParagraph();
            endList();
            html += QStringLiteral("<h3>%1</h3>\n").arg(inlineHtml(file, line.mid(3)));
        } else if (line.startsWith(QLatin1String("- "))) {
            endParagraph();
            if (!inList) {
                html += QStringLiteral("<ul>\n");
                inList = true;
            }
            // The item is written closed, and a plain line after it reopens it by cutting that
            // ending: "- one" followed by "two" gives "<li>one two</li>". Nothing else may be
            // added to html while inList is true.
            html += QStringLiteral("<li>%1</li>\n").arg(inlineHtml(file, line.mid(2)));
        } else if (inList) {
            // A continued list item.
            html.chop(6);  // "</li>\n"
            html += QLatin1Char(' ') + inlineHtml(file, line) + QStringLiteral("</li>\n");
        } else {
            if (!paragraph.isEmpty()) {
                paragraph += QLatin1Char(' ');
            }
            paragraph += inlineHtml(file, line);
        }
    }
    // The body may end without a blank line, which leaves its last paragraph or list still open
    // here.
    endParagraph();
    endList();
    return html;
}

}  // namespace platform
