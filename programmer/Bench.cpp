#include "Bench.h"

#include <QStringList>
#include <algorithm>

#include "loader/RunEnd.h"
#include "programmer/BatchRun.h"
#include "programmer/CommandLine.h"
#include "programmer/Locations.h"
#include "programmer/RunOutput.h"
#include "programmer/StreamDialogs.h"

namespace programmer {

// One radio's lines and progress, handed to the bench to show beside the others.
class Bench::RadioOutput : public RunOutput {
public:
    RadioOutput(Bench& bench, int index) : m_bench(bench), m_index(index) {}
    void line(const QString& text) override { m_bench.radioLine(m_index, text); }
    void progress(const QString& text, int percent) override {
        m_bench.radioProgress(m_index, text, percent);
    }
    void beforeMessage() override { m_bench.beforeMessage(); }

private:
    Bench& m_bench;
    // An index, not a pointer: radios are only ever appended, so it stays valid for as long as the
    // bench lives.
    int m_index;
};

// Members are destroyed in reverse order, so run must stay below dialogs and output: it holds
// references to both.
struct Bench::Radio {
    QString label;
    QString port;
    serial::CommDriver* driver = nullptr;
    const serial::PortDevices* devices = nullptr;
    serial::LineTrace* trace = nullptr;
    std::unique_ptr<StreamDialogs> dialogs;
    std::unique_ptr<RadioOutput> output;
    std::unique_ptr<BatchRun> run;
    QString state;  // what its line on the terminal shows now
    // The tenth last printed off a terminal; -1 matches none, so a first report of 0 percent is
    // printed.
    int lastTenth = -1;
};

Bench::Bench(platform::Scheduler& scheduler, std::FILE* out, std::FILE* err, QObject* parent)
    : QObject(parent), m_scheduler(scheduler), m_out(out, err), m_err(err) {}

Bench::~Bench() {
    m_scheduler.cancel(m_drawCall);
}

void Bench::addRadio(const QString& label, const QString& port, serial::CommDriver& driver,
                     const serial::PortDevices* devices, serial::LineTrace* trace) {
    auto radio = std::make_unique<Radio>();
    const int index = static_cast<int>(m_radios.size());
    radio->label = label;
    radio->port = port;
    radio->driver = &driver;
    radio->devices = devices;
    radio->trace = trace;
    // Its messages say which radio they are of.
    radio->dialogs = std::make_unique<StreamDialogs>(
        QStringLiteral("RadLoad: %1").arg(loader::printableName(label)), m_err);
    radio->output = std::make_unique<RadioOutput>(*this, index);
    radio->run = std::make_unique<BatchRun>(m_scheduler, driver, *radio->dialogs, *radio->output);
    radio->run->setPortDevices(devices);
    connect(radio->run.get(), &BatchRun::finished, this, [this, index] { radioEnded(index); });
    // The record is the bench's, not the radio's: said once, without a radio's name.
    connect(radio->run.get(), &BatchRun::recordProblem, this, [this](const QString& text) {
        beforeMessage();
        StreamDialogs(kAppTitle, m_err).showMessage(text);
    });
    m_radios.push_back(std::move(radio));
}

void Bench::start(const CommandLine& cmd, const QString& iniFileName) {
    for (const auto& radio : m_radios) {
        CommandLine own = cmd;
        own.port = radio->port;
        radio->run->setRecord(m_record);
        radio->run->start(own, iniFileName, radio->trace);
    }
    radioFinished();
}

void Bench::stopBySignal(int signal) {
    for (const auto& radio : m_radios) {
        radio->run->stopBySignal(signal);
    }
}

void Bench::radioLine(int index, const QString& text) {
    Radio& radio = *m_radios[static_cast<std::size_t>(index)];
    if (m_out.isTerminal()) {
        radio.state = text;
        redraw();
        return;
    }
    m_out.write(loader::printableName(radio.label) + QStringLiteral(": ") + text +
                QLatin1Char('\n'));
}

// Off a terminal a line is written only when percent / 10 changes: after 40, reports of 43 and 49
// are dropped and 50 is written.
void Bench::radioProgress(int index, const QString& text, int percent) {
    Radio& radio = *m_radios[static_cast<std::size_t>(index)];
    if (m_out.isTerminal()) {
        radio.state = text;
        redraw();
    } else if (percent / 10 != radio.lastTenth) {
        radio.lastTenth = percent / 10;
        radioLine(index, text);
    }
}

void Bench::beforeMessage() {
    // A message goes below the block; the block is drawn afresh under it.
    m_out.drain();
    m_blockLines = 0;
}

void Bench::redraw() {
    // A block drawn at every step of every radio would be more than a console can draw (each
    // radio's page number moves some 30 times a second): the block is drawn at most every
    // kRedrawInterval, with what the radios show then.
    if (m_drawCall != 0) {
        return;
    }
    const platform::TimeNs now = m_scheduler.now();
    if (m_drawnAt >= 0 && now - m_drawnAt < kRedrawInterval) {
        m_drawCall = m_scheduler.schedule(m_drawnAt + kRedrawInterval - now, [this] {
            m_drawCall = 0;
            draw();
        });
        return;
    }
    draw();
}

void Bench::draw() {
    if (m_drawCall != 0) {
        m_scheduler.cancel(m_drawCall);
        m_drawCall = 0;
    }
    m_drawnAt = m_scheduler.now();
    // Back to the block's first line, then every radio's line over what it showed.
    QString block;
    if (m_blockLines > 0) {
        block += QStringLiteral("\x1b[%1A").arg(m_blockLines);
    }
    int width = 0;
    for (const auto& radio : m_radios) {
        width = std::max(width, static_cast<int>(loader::printableName(radio->label).size()));
    }
    for (const auto& radio : m_radios) {
        const QString name = loader::printableName(radio->label);
        block += QStringLiteral("\r\x1b[2K") + name.leftJustified(width) + QStringLiteral("  ") +
                 radio->state + QLatin1Char('\n');
    }
    m_blockLines = static_cast<int>(m_radios.size());
    m_out.write(block);
}

void Bench::radioEnded(int index) {
    // On a terminal a radio's line ends with how its run ended: a stop's message goes below
    // the block, and the line would otherwise keep the progress of a run that is over.
    const Radio& radio = *m_radios[static_cast<std::size_t>(index)];
    if (m_out.isTerminal() && radio.run->end() && radio.state != radio.run->end()->summary()) {
        radioLine(index, radio.run->end()->summary());
    }
    radioFinished();
}

void Bench::radioFinished() {
    if (m_finished) {
        return;
    }
    for (const auto& radio : m_radios) {
        if (!radio->run->isFinished()) {
            return;
        }
    }
    m_finished = true;
    m_exitStatus = 0;
    for (const auto& radio : m_radios) {
        if (radio->run->exitStatus() != 0) {
            m_exitStatus = radio->run->exitStatus();
            break;
        }
    }
    if (m_drawCall != 0) {
        draw();  // every radio's end, before the table
    }
    m_out.write(table());
    Q_EMIT finished(m_exitStatus);
}

// Can be called before the end too: a run that has no end yet shows as not finished, with dashes
// for its pages and time.
QString Bench::table() const {
    QList<QStringList> rows{{QStringLiteral("port"), QStringLiteral("device"),
                             QStringLiteral("outcome"), QStringLiteral("pages"),
                             QStringLiteral("time")}};
    for (const auto& radio : m_radios) {
        const auto& end = radio->run->end();
        QString outcome = QStringLiteral("not finished");
        QString pages = QStringLiteral("-");
        QString time = QStringLiteral("-");
        if (end) {
            outcome =
                end->outcome == loader::RunOutcome::Done ? QStringLiteral("done") : end->summary();
            pages = QString::number(end->pagesWritten);
            time = loader::minutesAndSeconds(end->elapsed);
        }
        const QString device =
            radio->run->device().isEmpty() ? QStringLiteral("-") : radio->run->device();
        rows.push_back({loader::printableName(radio->label), loader::printableName(device), outcome,
                        pages, time});
    }
    // The headings are a row like the others, so no column is narrower than its heading: 87 under
    // "pages" gets three spaces before it.
    std::vector<int> widths(5, 0);
    for (const QStringList& row : rows) {
        for (int c = 0; c < 5; ++c) {
            widths[static_cast<std::size_t>(c)] =
                std::max(widths[static_cast<std::size_t>(c)], static_cast<int>(row[c].size()));
        }
    }
    QString text;
    for (const QStringList& row : rows) {
        QString line;
        for (int c = 0; c < 5; ++c) {
            const int w = widths[static_cast<std::size_t>(c)];
            // The numbers stand right, the words left; the last column ends the line.
            const QString cell = c == 3 ? row[c].rightJustified(w) : row[c].leftJustified(w);
            line += (c == 0 ? QString() : QStringLiteral("  ")) + cell;
        }
        text += line.trimmed() + QLatin1Char('\n');
    }
    return text;
}

}  // namespace programmer
