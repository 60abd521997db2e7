#include "HelpViewer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "Dialogs.h"

namespace platform {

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
        if (context != 0 && t.context == context) {
            return &t;
        }
    }
    return nullptr;
}

namespace {

const QRegularExpression& LinkPattern() {
    static const QRegularExpression re(QStringLiteral(R"(\[\[([^\]|]+)(?:\|([^\]]*))?\]\])"));
    return re;
}

}  // namespace

std::optional<HelpFile> ParseHelpFile(const QString& text, const QString& fileName,
                                      QString* error) {
    HelpFile file;
    const QStringList lines = text.split(QLatin1Char('\n'));
    QVector<std::pair<int, QString>> links;  // line number, target
    auto fail = [&](int lineNo, const QString& why) {
        if (error) {
            *error = lineNo > 0
                         ? QStringLiteral("%1 line %2: %3").arg(fileName).arg(lineNo).arg(why)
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
        if (line.startsWith(QLatin1String("@topic"))) {
            const QStringList parts =
                line.mid(6).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            bool ok = false;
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
        auto it = LinkPattern().globalMatch(line);
        while (it.hasNext()) {
            links.push_back({lineNo, it.next().captured(1).trimmed()});
        }
        file.topics.back().lines << line;
    }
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

QString Inline(const HelpFile& file, const QString& text) {
    QString out;
    int last = 0;
    auto it = LinkPattern().globalMatch(text);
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

QString HelpTopicHtml(const HelpFile& file, const HelpTopic& topic) {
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
            html += QStringLiteral("<h3>%1</h3>\n").arg(Inline(file, line.mid(3)));
        } else if (line.startsWith(QLatin1String("- "))) {
            endParagraph();
            if (!inList) {
                html += QStringLiteral("<ul>\n");
                inList = true;
            }
            html += QStringLiteral("<li>%1</li>\n").arg(Inline(file, line.mid(2)));
        } else if (inList) {
            // A continued list item.
            html.chop(6);  // "</li>\n"
            html += QLatin1Char(' ') + Inline(file, line) + QStringLiteral("</li>\n");
        } else {
            if (!paragraph.isEmpty()) {
                paragraph += QLatin1Char(' ');
            }
            paragraph += Inline(file, line);
        }
    }
    endParagraph();
    endList();
    return html;
}

HelpViewer::HelpViewer(Dialogs& dialogs, QString fileName, QStringList searchDirs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_dialogs(dialogs),
      m_fileName(std::move(fileName)),
      m_searchDirs(std::move(searchDirs)),
      m_browser(new QTextBrowser(this)),
      m_contentsButton(new QPushButton(tr("&Contents"), this)),
      m_backButton(new QPushButton(tr("&Back"), this)) {
    setWindowTitle(tr("Help"));
    // An open help window does not keep the program running once its main window has
    // closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(520, 460);
    m_browser->setOpenLinks(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_contentsButton);
    buttons->addWidget(m_backButton);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser, 1);
    m_backButton->setEnabled(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpViewer::OpenLink);
    connect(m_contentsButton, &QPushButton::clicked, this, [this] { ShowContents(); });
    connect(m_backButton, &QPushButton::clicked, this, &HelpViewer::Back);
}

bool HelpViewer::Load() {
    m_foundPath.clear();
    for (const QString& dir : m_searchDirs) {
        const QString candidate = QDir(dir).filePath(m_fileName);
        if (QFileInfo(candidate).isFile()) {
            m_foundPath = candidate;
            break;
        }
    }
    if (m_foundPath.isEmpty()) {
        QStringList where;
        for (const QString& dir : m_searchDirs) {
            where << QDir::toNativeSeparators(dir);
        }
        m_dialogs.ErrorBox(tr("Cannot find the help file %1. It was looked for in:\n%2")
                               .arg(m_fileName, where.join(QLatin1Char('\n'))));
        return false;
    }
    QFile f(m_foundPath);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_dialogs.ErrorBox(tr("Cannot read the help file %1: %2")
                               .arg(QDir::toNativeSeparators(m_foundPath), f.errorString()));
        return false;
    }
    QString error;
    auto parsed = ParseHelpFile(QString::fromUtf8(f.readAll()),
                                QDir::toNativeSeparators(m_foundPath), &error);
    if (!parsed) {
        m_dialogs.ErrorBox(tr("The help file is damaged. %1").arg(error));
        return false;
    }
    m_file = std::move(*parsed);
    return true;
}

bool HelpViewer::ShowContents() {
    if (!Load()) {
        return false;
    }
    m_history.clear();
    Show(*m_file.byName(QStringLiteral("contents")), false);
    return true;
}

bool HelpViewer::ShowContext(int context) {
    if (!Load()) {
        return false;
    }
    const HelpTopic* topic = m_file.byContext(context);
    if (!topic) {
        m_dialogs.ErrorBox(tr("The help file %1 has no topic for help context %2.")
                               .arg(QDir::toNativeSeparators(m_foundPath))
                               .arg(context));
        return false;
    }
    m_history.clear();
    Show(*topic, false);
    return true;
}

void HelpViewer::Show(const HelpTopic& topic, bool remember) {
    if (remember && !m_current.isEmpty()) {
        m_history << m_current;
    }
    m_current = topic.name;
    m_backButton->setEnabled(!m_history.isEmpty());
    setWindowTitle(tr("Help - %1").arg(topic.title));
    m_browser->setHtml(HelpTopicHtml(m_file, topic));
    show();
    raise();
    activateWindow();
}

void HelpViewer::OpenLink(const QUrl& url) {
    if (url.scheme() != QLatin1String("topic")) {
        return;
    }
    if (const HelpTopic* t = m_file.byName(url.path())) {
        Show(*t, true);
    }
}

void HelpViewer::Back() {
    if (m_history.isEmpty()) {
        return;
    }
    const QString name = m_history.takeLast();
    if (const HelpTopic* t = m_file.byName(name)) {
        Show(*t, false);
    }
}

}  // namespace platform
