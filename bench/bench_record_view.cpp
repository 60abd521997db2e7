// The Run Record window up while runs go into the record: what one more run costs the loop
// (its line appended and added to the window), against what the window's reading the whole
// record again costs (as at each opening), for records of 1,000, 10,000 and 50,000 runs.
//
//   bench_record_view [--runs N,N,...] [--appends K]
//
// It runs on whatever platform Qt is given (QT_QPA_PLATFORM=offscreen or an X server).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "platform/VirtualScheduler.h"
#include "programmer/RunRecord.h"
#include "programmer/RunRecordWindow.h"

using programmer::RunRecord;

namespace {

// A run's fields, of the length a real run's line has.
QStringList runFields(int i) {
    QStringList f;
    for (int c = 0; c < RunRecord::ColumnCount; ++c) {
        f << QString();
    }
    f[RunRecord::Start] = f[RunRecord::End] = QStringLiteral("2024-05-17T09:12:00+02:00");
    f[RunRecord::User] = QStringLiteral("tech");
    f[RunRecord::Computer] = QStringLiteral("bench-pc");
    f[RunRecord::Version] = QStringLiteral(VORLIX_VERSION);
    f[RunRecord::ObjectFile] = QStringLiteral("/srv/shop/firmware/RADIO%1.OBJ").arg(i % 5);
    f[RunRecord::ObjectFileSha256] = f[RunRecord::BootFileSha256] = QString(64, QLatin1Char('a'));
    f[RunRecord::Retain] = QStringLiteral("on");
    f[RunRecord::Port] = f[RunRecord::Device] = QStringLiteral("/dev/ttyUSB%1").arg(i % 16);
    f[RunRecord::Outcome] = i % 7 == 0 ? QStringLiteral("stopped") : QStringLiteral("done");
    f[RunRecord::Message] = QStringLiteral("RADIO.OBJ programmed on COM3, 49 pages, 0:15");
    f[RunRecord::PagesWritten] = QStringLiteral("49");
    f[RunRecord::Duration] = QStringLiteral("15");
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QList<int> sizes{1000, 10'000, 50'000};
    int appends = 20;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) {
            sizes.clear();
            for (const QString& n : args[++i].split(QLatin1Char(','))) {
                sizes << n.toInt();
            }
        } else if (args[i] == QLatin1String("--appends") && i + 1 < args.size()) {
            appends = std::max(1, args[++i].toInt());
        } else {
            std::fputs("usage: bench_record_view [--runs N,N,...] [--appends K]\n", stderr);
            return 64;
        }
    }
    std::printf("%8s  %18s  %18s  %18s\n", "runs", "append, view down", "append, view up",
                "read again");
    for (const int runs : sizes) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("radload-runs.csv"));
        QByteArray text = RunRecord::byteOrderMark() + RunRecord::headingLine();
        for (int i = 0; i < runs; ++i) {
            text += RunRecord::csvLine(runFields(i));
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
            std::fprintf(stderr, "bench_record_view: cannot write %s\n", qPrintable(path));
            return 1;
        }
        file.close();
        // The lines go in where they are appended, so that what is timed is all on the loop.
        platform::VirtualScheduler scheduler;
        RunRecord record(path, scheduler, RunRecord::Writing::OnTheLoop);
        programmer::RunRecordWindow view(record, {});
        const auto msPerAppend = [&](const std::function<void(int)>& step) {
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < appends; ++i) {
                step(i);
            }
            return double(timer.nsecsElapsed()) / 1e6 / appends;
        };
        const auto append = [&](int i) {
            record.appendFields(runFields(i), nullptr, [](const QString&) {});
        };
        const double down = msPerAppend(append);
        view.show();
        const double up = msPerAppend(append);
        const double again = msPerAppend([&](int) { view.reload(); });
        std::printf("%8d  %15.2f ms  %15.2f ms  %15.2f ms\n", runs, down, up, again);
    }
    return 0;
}
