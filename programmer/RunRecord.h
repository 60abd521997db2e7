#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "loader/RunEnd.h"
#include "platform/RecordFile.h"
#include "platform/RecordWriter.h"

namespace programmer {

// What a run that touched a radio leaves in the run record besides its end: which file, with
// which option, through which device.
struct RunFacts {
    QString objectFile;  // absolute, as the user knows it
    QString bootFile;    // "boot.obj" beside it
    bool retain = true;
    QString device;  // the device the port opened; empty when unknown
};

// The run record: one line for every run that touched a radio, done or not, in a CSV file
// (RFC 4180: fields separated by commas, a field holding a comma, a quote or a line break in
// quotes with its quotes doubled, lines ending in CR LF) in UTF-8 with a byte order mark, so a
// spreadsheet opens it as it is, and a heading line. The fields: start and end (ISO 8601 with
// the UTC offset), user, computer, RADLOAD's version, the object file's absolute name and
// SHA-256, boot.obj's SHA-256, retain (on/off), port and device, outcome (done, stopped,
// cancelled) and the message, pages written, duration in seconds.
//
// A field a spreadsheet would take for a formula (one that starts with =, +, -, @, a tab or a
// CR) is written with an apostrophe before it, inside quotes, so that it stays text; so is one
// that starts with an apostrophe, so that reading the record back gives every field as it was.
//
// Each line is appended whole, flushed to the disk, while other copies of RADLOAD append theirs
// (platform::RecordFile), and without holding up the program's loop (platform::RecordWriter):
// a record that another program holds is waited for, a few seconds at the most, while the
// radios and the windows go on. A record that cannot be written never changes a run: the
// first failure is said once, to whoever shows it; a file whose first line is another heading
// is not written into; a record held for longer than the wait is said for each run it keeps
// out.
class RunRecord : public QObject {
    Q_OBJECT
public:
    using Writing = platform::RecordWriter::Where;
    // What a run's line gave: nothing to say when it went in (or when its failure was said
    // already), else what to tell the user.
    using Told = std::function<void(const QString& problem)>;

    enum Column {
        Start,
        End,
        User,
        Computer,
        Version,
        ObjectFile,
        ObjectFileSha256,
        BootFileSha256,
        Retain,
        Port,
        Device,
        Outcome,
        Message,
        PagesWritten,
        Duration,
        ColumnCount
    };
    // The columns' headings, in order.
    static const QStringList& headings();
    // The heading line as the file holds it, with its line break, and the byte order mark
    // before it.
    static QByteArray headingLine();
    static QByteArray byteOrderMark();
    // One line of the record for these fields, with its line break.
    static QByteArray csvLine(const QStringList& fields);
    // The fields of every line of text after the heading; what is wrong with it, if anything,
    // in problem (a text that is not a run record, a field that is not closed).
    static std::vector<QStringList> parse(const QByteArray& text, QString* problem);
    // The fields of a run that ended so at endTime.
    static QStringList fields(const loader::RunEnd& end, const RunFacts& facts,
                              const QDateTime& endTime);
    // A moment as the record writes it: 2024-05-17T14:03:22+02:00.
    static QString timeText(const QDateTime& t);
    // The SHA-256 of the file at path in lower-case hex; empty when it cannot be read.
    static QString fileSha256(const QString& path);

    // A record to read, and to append to at once (the calls that return what to say); an
    // append told later is told inside its call.
    explicit RunRecord(QString path, QObject* parent = nullptr);
    // A record whose lines are appended as writing says, with a held record tried again on
    // scheduler.
    RunRecord(QString path, platform::Scheduler& scheduler, Writing writing = Writing::OffTheLoop,
              QObject* parent = nullptr);
    // Waits for the lines still on their way, a few seconds at the most.
    ~RunRecord() override;

    const QString& path() const { return m_path; }
    // The clock the runs' ends are read from: the system's, unless a test or the screenshot
    // maker hands in its own.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Appends the line of a run that ended, after the lines on their way before it; told is
    // told on the loop once the line is on the disk, or once it was given up, unless context
    // (when given) has gone by then. appended() comes before it.
    void append(const loader::RunEnd& end, const RunFacts& facts, QObject* context, Told told);
    void appendFields(const QStringList& fields, QObject* context, Told told);
    // The same at once, waiting here for a record that another program holds: what to tell.
    QString append(const loader::RunEnd& end, const RunFacts& facts);
    QString appendFields(const QStringList& fields);

    // The record as it stands, oldest line first.
    struct Contents {
        std::vector<QStringList> lines;
        bool missing = false;  // no record yet
        QString problem;       // why it cannot be read, or what is wrong with it
    };
    Contents read() const;

Q_SIGNALS:
    // A line went in, with these fields.
    void appended(const QStringList& fields);

private:
    // What an append's outcome gives to say; appended() when the line went in.
    QString said(const platform::RecordFile::Outcome& outcome, const QStringList& fields);

    QString m_path;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    bool m_told = false;
    std::unique_ptr<platform::RecordWriter> m_writer;  // none: each append at once
};

// The last runs of the record as radload --record-show prints them: a heading, then one line
// for each run, oldest first: when it ended, port, device, object file, outcome, pages, time.
QString runRecordTable(const std::vector<QStringList>& lines, int last);

}  // namespace programmer
