#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <csignal>
#ifdef Q_OS_WIN
#include <windows.h>

#include <atomic>
#include <optional>
#include <thread>
#endif
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/GuardedApplication.h"
#include "platform/HandlerGuard.h"
#include "platform/QtScheduler.h"
#include "platform/RecordingDialogs.h"
#include "platform/SignalWatcher.h"
#include "platform/StepTimer.h"
#include "platform/VirtualScheduler.h"
#include "platform/WakeUpTimer.h"

using namespace platform;

namespace {
// Tick times in ms on the virtual clock.
struct TickLog {
    VirtualScheduler& s;
    std::vector<std::int64_t> at;
    void tick() { at.push_back(s.now() / kNsPerMs); }
};
}  // namespace

class TestPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A watched signal reaches the message loop as an event, once per signal, and no longer
    // ends the program by itself.
#ifndef Q_OS_WIN
    void watchedSignalsArriveInTheLoop() {
        platform::SignalWatcher watcher({SIGHUP, SIGTERM});
        QVERIFY(watcher.isWatching());
        QSignalSpy received(&watcher, &platform::SignalWatcher::received);
        ::raise(SIGHUP);
        ::raise(SIGTERM);
        ::raise(SIGHUP);
        QTRY_COMPARE(received.size(), 3);
        QCOMPARE(received[0][0].toInt(), int(SIGHUP));
        QCOMPARE(received[1][0].toInt(), int(SIGTERM));
        QCOMPARE(platform::SignalWatcher::name(SIGTERM), QString("SIGTERM"));
        QCOMPARE(platform::SignalWatcher::exitStatus(SIGINT), 130);
    }
#else
    // Ctrl-C reaches the message loop as SIGINT and no longer ends the program by itself.
    void consoleEventsArriveInTheLoop() {
        platform::SignalWatcher watcher(platform::SignalWatcher::programStops());
        QVERIFY(watcher.isWatching());
        QSignalSpy received(&watcher, &platform::SignalWatcher::received);
        // Ctrl-C to every process on the console: the test makes a console of its own.
        ::FreeConsole();
        QVERIFY(::AllocConsole());
        QVERIFY(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received[0][0].toInt(), int(SIGINT));
        QCOMPARE(platform::SignalWatcher::name(SIGBREAK), QString("Ctrl-Break"));
        QCOMPARE(platform::SignalWatcher::name(SIGINT), QString("Ctrl-C"));
        QCOMPARE(platform::SignalWatcher::exitStatus(SIGINT), 130);
    }

    // A logoff or a shutdown reaches the message loop as the session's end (SIGHUP's number),
    // and Windows is held off until the program has stopped: the end of the session waits
    // for the watcher to go.
    void sessionEndArrivesAndWaitsForTheStop() {
        std::optional<platform::SignalWatcher> watcher(std::in_place,
                                                       platform::SignalWatcher::programStops());
        QSignalSpy received(&*watcher, &platform::SignalWatcher::received);
        HWND window = nullptr;
        QTRY_VERIFY((window = ::FindWindowW(L"VorlixSessionWatcher", nullptr)) != nullptr);
        std::atomic<bool> answered{false};
        std::thread session([&] {
            // As Windows ends the session: the message returns once the program let it.
            ::SendMessageW(window, WM_ENDSESSION, TRUE, 0);
            answered = true;
        });
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received[0][0].toInt(), 1);
        QCOMPARE(platform::SignalWatcher::name(1), QString("logoff or shutdown"));
        QVERIFY(!answered);
        watcher.reset();
        session.join();
        QVERIFY(answered);
    }
#endif

    void schedulerRunsInTimeOrder() {
        VirtualScheduler s;
        QStringList order;
        s.schedule(ms(20), [&] { order << "b"; });
        s.schedule(ms(10), [&] { order << "a"; });
        s.schedule(ms(20), [&] { order << "c"; });  // same time: scheduling order
        const auto h = s.schedule(ms(15), [&] { order << "never"; });
        s.cancel(h);
        s.advance(19);
        QCOMPARE(order, QStringList({"a"}));
        s.advance(1);
        QCOMPARE(order, QStringList({"a", "b", "c"}));
        QCOMPARE(s.now(), ms(20));
        QVERIFY(s.idle());
    }

    // The real scheduler keeps the same rules on the thread's loop: time order, the same delay
    // in scheduling order, nothing before its time, a cancelled callback never, none from
    // inside the call that schedules it, and an error that escapes one is reported while the
    // others still run.
    void realSchedulerKeepsTheRules() {
        RecordingDialogs dialogs(QStringLiteral("RadLoad"));
        QtScheduler s(&dialogs);
        QStringList order;
        bool early = false;
        const auto at = [&](int delayMs, const QString& name, Scheduler::Callback then = {}) {
            const TimeNs due = s.now() + ms(delayMs);
            return s.schedule(ms(delayMs), [&, due, name, then] {
                order << name;
                early = early || s.now() < due;
                if (then) {
                    then();
                }
            });
        };
        at(6, "c");
        at(3, "a", [&] {
            s.schedule(0, [&] { order << "after a"; });
            order << "a returns";
        });
        at(5, "b", [] { throw std::runtime_error("I/O error 103"); });
        s.cancel(at(4, "never"));
        at(6, "d");
        QTRY_COMPARE(order.size(), 6);
        // The one "a" scheduled runs after "a" has returned; when, among the others, depends
        // on how late the loop came to "a".
        QVERIFY(order.indexOf("after a") > order.indexOf("a returns"));
        order.removeOne("after a");
        QCOMPARE(order, QStringList({"a", "a returns", "b", "c", "d"}));
        QVERIFY(!early);
        QCOMPARE(dialogs.texts(), QStringList({"I/O error 103."}));
    }

    // Callbacks at delays finer than a millisecond, each scheduled by the one before, all run,
    // none before its time (how finely the wake-up is set: the next test).
    void realSchedulerWakesAtFineDelays() {
        QtScheduler s;
        std::vector<TimeNs> late;
        std::function<void()> next;
        next = [&] {
            const TimeNs delay = 50'000 + static_cast<TimeNs>(late.size()) * 37'000;  // 50 us on
            const TimeNs due = s.now() + delay;
            s.schedule(delay, [&, due] {
                late.push_back(s.now() - due);
                if (late.size() < 40) {
                    next();
                }
            });
        };
        next();
        QTRY_COMPARE(late.size(), std::size_t(40));
        QVERIFY(std::all_of(late.begin(), late.end(), [](TimeNs l) { return l >= 0; }));
    }

    // The wake-up is set to a due time finer than a millisecond as the system's timer takes it
    // (to the waitable timer's 100 ns at the coarsest), not rounded up to a whole millisecond
    // as a Qt timer would be, and it comes, not before that time.
    void wakeUpIsSetFinerThanAMillisecond() {
        std::vector<TimeNs> woken;
        TimeNs due = -1;
        WakeUpTimer timer([&] { woken.push_back(timer.now() - due); });
        for (int i = 0; i < 40; ++i) {
            due = timer.now() + 50'000 + i * 37'000;
            timer.setAt(due);
            const TimeNs set = timer.wakeUpAt();
            QVERIFY2(set >= due && set - due < 100,
                     qPrintable(QStringLiteral("due at %1 ns, set to %2 ns").arg(due).arg(set)));
            // Not QTRY_COMPARE, whose waits of 50 ms would make this test 2 s long.
            QElapsedTimer waited;
            waited.start();
            while (woken.size() < std::size_t(i + 1) && waited.elapsed() < 5000) {
                QCoreApplication::processEvents();
            }
            QCOMPARE(woken.size(), std::size_t(i + 1));
        }
        QVERIFY(std::all_of(woken.begin(), woken.end(), [](TimeNs late) { return late >= 0; }));
    }

    // A callback that opens a message box waits in a loop of its own while the box is up; the
    // callbacks due meanwhile run in that loop, as they would with no box.
    void realSchedulerRunsCallbacksUnderAMessageBox() {
        QtScheduler s;
        QStringList order;
        QEventLoop box;
        s.schedule(ms(1), [&] {
            s.schedule(ms(2), [&] {
                order << "while the box is up";
                box.quit();
            });
            // The box is closed by hand after a while if nothing came.
            QTimer::singleShot(10'000, &box, &QEventLoop::quit);
            box.exec();
            order << "box closed";
        });
        QTRY_COMPARE(order.size(), 2);
        QCOMPARE(order, QStringList({"while the box is up", "box closed"}));
    }

    void timerTicksEveryInterval() {
        VirtualScheduler s;
        TickLog log{s, {}};
        StepTimer t(s, 100, true, [&] { log.tick(); });
        s.advance(350);
        QCOMPARE(log.at, (std::vector<std::int64_t>{100, 200, 300}));
    }

    // Enabling an enabled timer keeps its period; a plain restart would move the tick to 150.
    void enablingEnabledTimerKeepsPeriod() {
        VirtualScheduler s;
        TickLog log{s, {}};
        StepTimer t(s, 100, true, [&] { log.tick(); });
        s.advance(50);
        t.setEnabled(true);
        s.advance(60);
        QCOMPARE(log.at, (std::vector<std::int64_t>{100}));
    }

    // Setting the interval it already has does not restart the period.
    void sameIntervalKeepsPeriod() {
        VirtualScheduler s;
        TickLog log{s, {}};
        StepTimer t(s, 100, true, [&] { log.tick(); });
        s.advance(50);
        t.setInterval(100);
        s.advance(60);
        QCOMPARE(log.at, (std::vector<std::int64_t>{100}));
    }

    // A new interval on an enabled timer starts a full new period with it.
    void newIntervalOnEnabledTimerRestarts() {
        VirtualScheduler s;
        TickLog log{s, {}};
        StepTimer t(s, 100, true, [&] { log.tick(); });
        s.advance(50);
        t.setInterval(30);
        s.advance(100);
        QCOMPARE(log.at, (std::vector<std::int64_t>{80, 110, 140}));
    }

    // On a disabled timer the interval is only recorded: nothing ticks until it is enabled,
    // and then after the new interval.
    void intervalOfDisabledTimerOnlyRecorded() {
        VirtualScheduler s;
        TickLog log{s, {}};
        StepTimer t(s, 500, false, [&] { log.tick(); });
        t.setInterval(10);
        s.advance(100);
        QVERIFY(log.at.empty());
        QCOMPARE(t.interval(), 10);
        t.setEnabled(true);
        s.advance(25);
        QCOMPARE(log.at, (std::vector<std::int64_t>{110, 120}));
    }

    // The step pattern: a handler that disables, does its work and re-enables gets one full
    // interval from the re-arming; a handler that does not re-enable stops the sequence.
    void disableThenEnableInTickStartsFullInterval() {
        VirtualScheduler s;
        TickLog log{s, {}};
        int steps = 0;
        StepTimer* tp = nullptr;
        StepTimer t(s, 100, true, [&] {
            tp->setEnabled(false);
            log.tick();
            if (++steps < 3) {
                tp->setInterval(10);
                tp->setEnabled(true);
            }
        });
        tp = &t;
        s.advance(1000);
        QCOMPARE(log.at, (std::vector<std::int64_t>{100, 110, 120}));
        QVERIFY(!t.enabled());
        QVERIFY(s.idle());
    }

    // Re-enabling inside the handler restarts the period from that moment even when the
    // timer had been set again before the handler ran (disable + enable is a restart).
    void disableEnableOutsideTickRestarts() {
        VirtualScheduler s;
        TickLog log{s, {}};
        StepTimer t(s, 100, true, [&] { log.tick(); });
        s.advance(60);
        t.setEnabled(false);
        t.setEnabled(true);
        s.advance(100);
        QCOMPARE(log.at, (std::vector<std::int64_t>{160}));
    }

    // A restart starts a full period of the interval given from that moment, whatever the
    // timer was doing: enabled with the same interval or another, or disabled.
    void restartStartsFullPeriod_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("interval");
        QTest::addColumn<std::vector<std::int64_t>>("ticks");
        QTest::newRow("enabled, same interval") << true << 100 << std::vector<std::int64_t>{150};
        QTest::newRow("enabled, new interval")
            << true << 30 << std::vector<std::int64_t>{80, 110, 140};
        QTest::newRow("disabled") << false << 40 << std::vector<std::int64_t>{90, 130};
    }
    void restartStartsFullPeriod() {
        QFETCH(bool, enabled);
        QFETCH(int, interval);
        QFETCH(std::vector<std::int64_t>, ticks);
        VirtualScheduler s;
        TickLog log{s, {}};
        StepTimer t(s, 100, enabled, [&] { log.tick(); });
        s.advance(50);
        t.restart(interval);
        QVERIFY(t.enabled());
        QCOMPARE(t.interval(), interval);
        s.advance(100);
        QCOMPARE(log.at, ticks);
    }

    // A restart inside the tick handler gives one full interval from there, as disabling and
    // enabling do.
    void restartInTickStartsFullInterval() {
        VirtualScheduler s;
        TickLog log{s, {}};
        StepTimer* tp = nullptr;
        StepTimer t(s, 100, true, [&] {
            log.tick();
            tp->restart(10);
        });
        tp = &t;
        s.advance(125);
        QCOMPARE(log.at, (std::vector<std::int64_t>{100, 110, 120}));
    }

    void destroyedTimerNeverTicks() {
        VirtualScheduler s;
        int ticks = 0;
        {
            StepTimer t(s, 10, true, [&] { ++ticks; });
        }
        s.advance(100);
        QCOMPARE(ticks, 0);
        QVERIFY(s.idle());
    }

    // An error escaping a tick becomes the unhandled-error report; the program goes on and
    // later callbacks still run.
    void throwingTickIsReported() {
        RecordingDialogs dialogs(QStringLiteral("RadLoad"));
        VirtualScheduler s(&dialogs);
        int later = 0;
        StepTimer t(s, 10, true, [&] {
            t.setEnabled(false);
            throw InOutError("I/O error 103");
        });
        s.schedule(ms(20), [&] { ++later; });
        s.advance(30);
        QCOMPARE(dialogs.entries().size(), size_t(1));
        QCOMPARE(dialogs.entries()[0].kind, RecordingDialogs::Kind::Report);
        QCOMPARE(dialogs.entries()[0].caption, QStringLiteral("RadLoad"));
        QCOMPARE(dialogs.entries()[0].text, QStringLiteral("I/O error 103."));
        QCOMPARE(later, 1);
    }

    // The same for a click: the application object's guard reports it and the button stays
    // usable.
    void throwingClickIsReported() {
        auto* app = dynamic_cast<GuardedApplication*>(QCoreApplication::instance());
        QVERIFY(app);
        RecordingDialogs dialogs(QStringLiteral("RadLoad"));
        app->setReporter(&dialogs);
        QPushButton button(QStringLiteral("Go"));
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            ++clicks;
            throw std::runtime_error("Unable to write to RADLOAD.INI");
        });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        app->setReporter(nullptr);
        QCOMPARE(clicks, 2);
        QCOMPARE(dialogs.texts(), QStringList({"Unable to write to RADLOAD.INI.",
                                               "Unable to write to RADLOAD.INI."}));
    }

    void dialogKindsAndCaptions() {
        RecordingDialogs d(QStringLiteral("Remote"));
        d.errorBox(QStringLiteral("Time outx"));
        d.showMessage(QStringLiteral("done"));
        QCOMPARE(d.entries()[0].caption, QStringLiteral("Error"));
        QCOMPARE(d.entries()[0].kind, RecordingDialogs::Kind::Error);
        QCOMPARE(d.entries()[1].caption, QStringLiteral("Remote"));
        QCOMPARE(d.entries()[1].kind, RecordingDialogs::Kind::Message);
    }
};

int main(int argc, char** argv) {
    GuardedApplication app(argc, argv);
    TestPlatform t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_platform.moc"
