#include "SignalWatcher.h"

// Windows has no signals from outside: a console program is told of Ctrl-C, Ctrl-Break and its
// console closing by a control handler that the system calls on a thread of its own, and a
// program with windows is told of a logoff or a shutdown by WM_QUERYENDSESSION and
// WM_ENDSESSION to its top-level windows. Both are watched here on threads of their own (a
// hidden top-level window with its own message loop for the session's end), and each hands
// the stop to the watcher's loop. For the console closing and the session's end, Windows ends
// the program as soon as the handler returns, so the handler waits until the watcher is gone.
#include <windows.h>

#include <QMetaObject>
#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// A logoff or a shutdown, as SIGHUP's number: the session went away.
constexpr int kSessionEnd = 1;

std::mutex g_mutex;
std::condition_variable g_watcherGone;
SignalWatcher* g_watcher = nullptr;
std::vector<int> g_numbers;

// Hands number to the watcher's loop; with waitForStop, returns once the watcher is gone.
// False when nobody watches that number.
bool deliver(int number, bool waitForStop) {
    std::unique_lock<std::mutex> lock(g_mutex);
    if (!g_watcher || std::find(g_numbers.begin(), g_numbers.end(), number) == g_numbers.end()) {
        return false;
    }
    SignalWatcher* watcher = g_watcher;
    QMetaObject::invokeMethod(
        watcher, [watcher, number] { Q_EMIT watcher->received(number); }, Qt::QueuedConnection);
    if (waitForStop) {
        g_watcherGone.wait(lock, [] { return g_watcher == nullptr; });
    }
    return true;
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            return deliver(SIGINT, false);
        case CTRL_BREAK_EVENT:
            return deliver(SIGBREAK, false);
        case CTRL_CLOSE_EVENT:
            return deliver(SIGTERM, true);
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            return deliver(kSessionEnd, true);
        default:
            return FALSE;
    }
}

LRESULT CALLBACK sessionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            if (wParam) {
                deliver(kSessionEnd, true);
            }
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

// The hidden window that hears of the session's end, on a thread of its own for the whole
// life of the program (a window with windows of its own hears of it too, but a program with
// none, batch mode, would not).
void watchSession() {
    static std::once_flag started;
    std::call_once(started, [] {
        std::thread([] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = sessionWindowProc;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"VorlixSessionWatcher";
            ::RegisterClassW(&windowClass);
            const HWND window =
                ::CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
            if (!window) {
                return;
            }
            MSG message;
            while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
                ::DispatchMessageW(&message);
            }
        }).detach();
    });
}

}  // namespace

SignalWatcher::SignalWatcher(const std::vector<int>& numbers, QObject* parent) : QObject(parent) {
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        g_watcher = this;
        g_numbers = numbers;
    }
    m_watching = ::SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
    if (std::find(numbers.begin(), numbers.end(), kSessionEnd) != numbers.end()) {
        watchSession();
    }
}

SignalWatcher::~SignalWatcher() {
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        if (g_watcher == this) {
            g_watcher = nullptr;
        }
    }
    g_watcherGone.notify_all();
}

std::vector<int> SignalWatcher::programStops() {
    return {SIGINT, SIGBREAK, SIGTERM, kSessionEnd};
}

void SignalWatcher::readPipe() {}

// Windows has no signal for a pipe whose reader has gone: the write fails, and the writer
// handles that.
void SignalWatcher::ignoreClosedPipes() {}

QString SignalWatcher::name(int signal) {
    switch (signal) {
        case SIGINT:
            return QStringLiteral("Ctrl-C");
        case SIGBREAK:
            return QStringLiteral("Ctrl-Break");
        case SIGTERM:
            return QStringLiteral("console closed");
        case kSessionEnd:
            return QStringLiteral("logoff or shutdown");
        default:
            break;
    }
    return QStringLiteral("signal %1").arg(signal);
}

}  // namespace platform
