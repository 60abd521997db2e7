#pragma once

#include <QByteArray>
#include <QString>

#include "platform/Time.h"

namespace loader {

// How a programming run ended, by what the user (or a script) has to do about it.
enum class RunOutcome {
    Done,        // every marked page written and acknowledged
    Port,        // the port could not be opened
    NoResponse,  // the radio did not answer, answered wrongly or failed the handshake
    BootFile,    // "boot.obj" missing, unreadable or damaged
    ObjectFile,  // the object file missing, unreadable or damaged
    Timeout,     // the radio stopped answering: no ready, no acknowledge
    Cancelled,   // stopped by the user (or the system) before it ended by itself
    Other,       // no memory, or an error nobody foresaw
};

// The end of one run: its outcome, what the user was told of it (the message shown, or the
// status text where no message was shown), and where it was.
struct RunEnd {
    RunOutcome outcome = RunOutcome::Other;
    QString message;
    int page = -1;         // the page reached when it ended during the pages; -1 before them
    QString file;          // the object file, once the pages began
    QString port;          // the port the run opened (or tried to)
    int pagesWritten = 0;  // pages the radio acknowledged
    platform::TimeNs elapsed = 0;  // from the start of the run to its end
    // SHA-256 of the bytes read: of the object file the pages came from, once they began; of
    // "boot.obj", once its boot code was found sound and sent. Empty before.
    QByteArray objectFileSha256;
    QByteArray bootFileSha256;

    // One line for a status line or a terminal: "RADIO.OBJ programmed on COM1, 455 pages,
    // 1:23", "Stopped at page 36: Time out error 2!", "Cancelled before programming".
    QString summary() const;
};

// A duration as minutes and seconds, "1:23".
QString minutesAndSeconds(platform::TimeNs t);

// A name from outside (a port name from the settings file, a file name) as it can be shown
// on a terminal or in a label: control characters as \xNN, so none of them acts.
QString printableName(const QString& name);

}  // namespace loader
