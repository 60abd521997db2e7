#include "RunRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSysInfo>

#include "platform/RegularFile.h"
#include "platform/UserConfig.h"

namespace programmer {

namespace {

// No record of a shop's runs comes near this: a bigger file is not read.
constexpr qint64 kMostRead = 64 * 1024 * 1024;

// The first characters that make a spreadsheet take a field for a formula; the apostrophe
// too, so that the one put before them reads back unambiguously.
bool needsGuard(const QString& field) {
    if (field.isEmpty()) {
        return false;
    }
    const QChar c = field.front();
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') ||
           c == QLatin1Char('@') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\'');
}

QString csvField(const QString& field) {
    const bool guard = needsGuard(field);
    const QString text = guard ? QLatin1Char('\'') + field : field;
    if (!guard && !text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'))) {
        return text;
    }
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A field as it was before the guard was put before it.
QString unguarded(const QString& field) {
    if (field.size() >= 2 && field.front() == QLatin1Char('\'') && needsGuard(field.mid(1))) {
        return field.mid(1);
    }
    return field;
}

QString outcomeWord(loader::RunOutcome outcome) {
    switch (outcome) {
        case loader::RunOutcome::Done:
            return QStringLiteral("done");
        case loader::RunOutcome::Cancelled:
            return QStringLiteral("cancelled");
        default:
            return QStringLiteral("stopped");
    }
}

}  // namespace

const QStringList& RunRecord::headings() {
    static const QStringList list{
        QStringLiteral("Start"),
        QStringLiteral("End"),
        QStringLiteral("User"),
        QStringLiteral("Computer"),
        QStringLiteral("RADLOAD version"),
        QStringLiteral("Object file"),
        QStringLiteral("Object file SHA-256"),
        QStringLiteral("boot.obj SHA-256"),
        QStringLiteral("Retain"),
        QStringLiteral("Port"),
        QStringLiteral("Device"),
        QStringLiteral("Outcome"),
        QStringLiteral("Message"),
        QStringLiteral("Pages written"),
        QStringLiteral("Duration (s)"),
    };
    return list;
}

QByteArray RunRecord::headingLine() {
    return csvLine(headings());
}

QByteArray RunRecord::byteOrderMark() {
    return QByteArray("\xEF\xBB\xBF");
}

QByteArray RunRecord::csvLine(const QStringList& fields) {
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields) {
        out << csvField(f);
    }
    return out.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

std::vector<QStringList> RunRecord::parse(const QByteArray& bytes, QString* problem) {
    const QByteArray body = bytes.startsWith(byteOrderMark()) ? bytes.mid(3) : bytes;
    if (!body.startsWith(headingLine()) &&
        !body.startsWith(headingLine().chopped(2) + QByteArray("\n"))) {
        if (problem) {
            *problem = body.isEmpty() ? QString()
                                      : QStringLiteral(
                                            "its first line is not the heading of "
                                            "RADLOAD's run record");
        }
        return {};
    }
    const QString text = QString::fromUtf8(body);
    std::vector<QStringList> lines;
    QStringList fields;
    QString field;
    bool quoted = false;
    bool lineHasText = false;
    const auto endField = [&] {
        fields << unguarded(field);
        field.clear();
    };
    const auto endLine = [&] {
        if (lineHasText) {
            endField();
            lines.push_back(fields);
        }
        fields.clear();
        field.clear();
        lineHasText = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            lineHasText = true;
        } else if (c == QLatin1Char(',')) {
            lineHasText = true;
            endField();
        } else if (c == QLatin1Char('\n')) {
            endLine();
        } else if (c == QLatin1Char('\r')) {
            // CR LF ends the line at its LF.
        } else {
            field += c;
            lineHasText = true;
        }
    }
    if (quoted && problem) {
        *problem = QStringLiteral("its last line ends inside a quoted field");
    }
    endLine();
    // The heading is no run.
    if (!lines.empty()) {
        lines.erase(lines.begin());
    }
    return lines;
}

QString RunRecord::timeText(const QDateTime& t) {
    const int offset = t.offsetFromUtc();
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QStringLiteral("%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString RunRecord::fileSha256(const QString& path) {
    platform::RegularFile file = platform::RegularFile::openForReading(path);
    if (!file.isOpen()) {
        return {};
    }
    QFile f;
    if (!f.open(file.takeDescriptor(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) {
        return {};
    }
    return QString::fromLatin1(hash.result().toHex());
}

QStringList RunRecord::fields(const loader::RunEnd& end, const RunFacts& facts,
                              const QDateTime& endTime) {
    // The start from the run's own clock, which a change of the system's time cannot move.
    const QDateTime start = endTime.addMSecs(-(end.elapsed / platform::kNsPerMs));
    // The bytes the run read where it read them, else the files as they are now.
    const QString objectSha = end.objectFileSha256.isEmpty()
                                  ? fileSha256(facts.objectFile)
                                  : QString::fromLatin1(end.objectFileSha256.toHex());
    const QString bootSha = end.bootFileSha256.isEmpty()
                                ? fileSha256(facts.bootFile)
                                : QString::fromLatin1(end.bootFileSha256.toHex());
    QStringList f;
    f.reserve(ColumnCount);
    f << timeText(start) << timeText(endTime) << platform::userName() << QSysInfo::machineHostName()
      << QStringLiteral(VORLIX_VERSION) << QDir::toNativeSeparators(facts.objectFile) << objectSha
      << bootSha << (facts.retain ? QStringLiteral("on") : QStringLiteral("off")) << end.port
      << facts.device << outcomeWord(end.outcome) << end.summary()
      << QString::number(end.pagesWritten)
      << QString::number((end.elapsed + 500 * platform::kNsPerMs) / (1000 * platform::kNsPerMs));
    return f;
}

RunRecord::RunRecord(QString path, QObject* parent) : QObject(parent), m_path(std::move(path)) {}

RunRecord::RunRecord(QString path, platform::Scheduler& scheduler, Writing writing, QObject* parent)
    : QObject(parent),
      m_path(std::move(path)),
      m_writer(std::make_unique<platform::RecordWriter>(m_path, byteOrderMark(), headingLine(),
                                                        scheduler, writing)) {}

RunRecord::~RunRecord() = default;

void RunRecord::append(const loader::RunEnd& end, const RunFacts& facts, QObject* context,
                       Told told) {
    appendFields(fields(end, facts, m_clock()), context, std::move(told));
}

void RunRecord::appendFields(const QStringList& fields, QObject* context, Told told) {
    if (!m_writer) {
        const QString problem = appendFields(fields);
        if (told) {
            told(problem);
        }
        return;
    }
    const QPointer<QObject> guard(context);
    m_writer->append(csvLine(fields), [this, fields, guard, context, told = std::move(told)](
                                          const platform::RecordFile::Outcome& outcome) {
        const QString problem = said(outcome, fields);
        if (told && (context == nullptr || guard)) {
            told(problem);
        }
    });
}

QString RunRecord::append(const loader::RunEnd& end, const RunFacts& facts) {
    return appendFields(fields(end, facts, m_clock()));
}

QString RunRecord::appendFields(const QStringList& fields) {
    return said(
        platform::RecordWriter::appendNow(m_path, byteOrderMark(), headingLine(), csvLine(fields)),
        fields);
}

QString RunRecord::said(const platform::RecordFile::Outcome& outcome, const QStringList& fields) {
    using Result = platform::RecordFile::Result;
    const QString shown = QDir::toNativeSeparators(m_path);
    if (outcome.result == Result::Appended) {
        Q_EMIT appended(fields);
        return {};
    }
    // Each run it keeps out is said: the program that holds it may let go of it by the next.
    // The port as the record holds it, nothing of it acting on a terminal.
    if (outcome.result == Result::Held) {
        const QString port = loader::printableName(fields.value(Port));
        return QStringLiteral(
                   "The run record %1 is held by another program: %2 is not recorded in it")
            .arg(shown,
                 port.isEmpty() ? QStringLiteral("the run") : QStringLiteral("the run on ") + port);
    }
    if (m_told) {
        return {};
    }
    m_told = true;
    if (outcome.result == Result::NotOurs) {
        return QStringLiteral(
                   "The run record %1 is not RADLOAD's (its first line is another heading): the "
                   "runs are not recorded in it")
            .arg(shown);
    }
    return QStringLiteral("The run record %1 cannot be written: %2; the runs are not recorded")
        .arg(shown, outcome.reason);
}

RunRecord::Contents RunRecord::read() const {
    Contents contents;
    const QString shown = QDir::toNativeSeparators(m_path);
    platform::RegularFile file = platform::RegularFile::openForReading(m_path);
    if (!file.isOpen()) {
        if (file.kind() == platform::RegularFile::Kind::Missing) {
            contents.missing = true;
        } else {
            contents.problem =
                QStringLiteral("Cannot read the run record %1: %2").arg(shown, file.reason());
        }
        return contents;
    }
    QFile f;
    if (!f.open(file.takeDescriptor(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        contents.problem =
            QStringLiteral("Cannot read the run record %1: %2").arg(shown, f.errorString());
        return contents;
    }
    const QByteArray bytes = f.read(kMostRead + 1);
    if (f.error() != QFileDevice::NoError) {
        contents.problem =
            QStringLiteral("Cannot read the run record %1: %2").arg(shown, f.errorString());
        return contents;
    }
    if (bytes.size() > kMostRead) {
        contents.problem =
            QStringLiteral("The run record %1 is larger than %2 MiB, too large to be read")
                .arg(shown, QString::number(kMostRead / (1024 * 1024)));
        return contents;
    }
    QString problem;
    contents.lines = parse(bytes, &problem);
    contents.missing = bytes.isEmpty();
    if (!problem.isEmpty()) {
        contents.problem = QStringLiteral("The run record %1: %2").arg(shown, problem);
    }
    return contents;
}

QString runRecordTable(const std::vector<QStringList>& lines, int last) {
    QList<QStringList> rows{{QStringLiteral("end"), QStringLiteral("port"),
                             QStringLiteral("device"), QStringLiteral("file"),
                             QStringLiteral("outcome"), QStringLiteral("pages"),
                             QStringLiteral("time")}};
    const std::size_t from = lines.size() > std::size_t(last) ? lines.size() - last : 0;
    for (std::size_t i = from; i < lines.size(); ++i) {
        QStringList f = lines[i];
        while (f.size() < RunRecord::ColumnCount) {
            f << QString();
        }
        // What the record holds comes from outside: nothing of it acts on the terminal.
        const auto shown = [](const QString& text) {
            return text.isEmpty() ? QStringLiteral("-") : loader::printableName(text);
        };
        QString end = f[RunRecord::End].left(19);
        end.replace(QLatin1Char('T'), QLatin1Char(' '));
        const QString outcome = f[RunRecord::Outcome] == QLatin1String("done")
                                    ? f[RunRecord::Outcome]
                                    : f[RunRecord::Message];
        bool isNumber = false;
        const qint64 seconds = f[RunRecord::Duration].toLongLong(&isNumber);
        rows.push_back(
            {shown(end), shown(f[RunRecord::Port]), shown(f[RunRecord::Device]),
             shown(QFileInfo(QDir::fromNativeSeparators(f[RunRecord::ObjectFile])).fileName()),
             shown(outcome), shown(f[RunRecord::PagesWritten]),
             isNumber ? loader::minutesAndSeconds(seconds * 1000 * platform::kNsPerMs)
                      : shown(f[RunRecord::Duration])});
    }
    std::vector<int> widths(7, 0);
    for (const QStringList& row : rows) {
        for (int c = 0; c < 7; ++c) {
            widths[std::size_t(c)] = std::max(widths[std::size_t(c)], int(row[c].size()));
        }
    }
    QString text;
    for (const QStringList& row : rows) {
        QString line;
        for (int c = 0; c < 7; ++c) {
            const int w = widths[std::size_t(c)];
            // The numbers stand right, the words left.
            const QString cell = c >= 5 ? row[c].rightJustified(w) : row[c].leftJustified(w);
            line += (c == 0 ? QString() : QStringLiteral("  ")) + cell;
        }
        text += line.trimmed() + QLatin1Char('\n');
    }
    return text;
}

}  // namespace programmer
