#pragma once

#include <QString>

namespace loader {

// How a programming run ended, by what the user (or a script) has to do about it.
enum class RunOutcome {
    Done,        // every marked page written and acknowledged
    Port,        // the port could not be opened
    NoResponse,  // the radio did not answer, answered wrongly or failed the handshake
    BootFile,    // "boot.obj" missing, unreadable or damaged
    ObjectFile,  // the object file missing, unreadable or damaged
    Timeout,     // the radio stopped answering: no ready, no acknowledge
    Cancelled,   // stopped by the user before it ended by itself
    Other,       // no memory, or an error nobody foresaw
};

// The end of one run: its outcome, what the user was told of it (the message shown, or the
// status text where no message was shown), and the page the pages had reached when it
// stopped during them (-1 before the first page).
struct RunEnd {
    RunOutcome outcome = RunOutcome::Other;
    QString message;
    int page = -1;
};

}  // namespace loader
