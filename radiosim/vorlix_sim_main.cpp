// vorlix-sim: the simulated radio on a pseudo-terminal, for running the real programs without
// a radio (VORLIX_COM1=/dev/pts/N) and for end-to-end tests.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "radiosim/PtyServer.h"
#include "radiosim/RadioModel.h"
#include "radiosim/Report.h"

using namespace radiosim;

namespace {

// A signal handler receives just the signal number, so it finds the server through this pointer.
// main sets it before installing the handlers and clears it once run has returned.
PtyServer* g_server = nullptr;

// Asks the server to stop and leaves the report to main, after run returns. Whatever is called
// from here must be async-signal-safe, which rules out stdio and memory allocation.
void onSignal(int) {
    if (g_server) {
        g_server->requestStop();
    }
}

// There is no default case, so a compiler with switch warnings on can point out a fault added
// without its text. The empty string covers values outside the enumeration.
const char* faultHelp(Fault f) {
    switch (f) {
        case Fault::Silent:
            return "hears everything, answers nothing";
        case Fault::AlreadyInLoader:
            return "answers the wake-up with 0xAA (boot code already running)";
        case Fault::WrongWakeReply:
            return "answers the wake-up with 0x5A instead of 0x55";
        case Fault::WrongHandshake:
            return "answers the sync with 02 15 FA 03 instead of 02 06 FA 03";
        case Fault::NoReadyAfterBoot:
            return "never sends 0xAA after the boot code, then hears nothing";
        case Fault::BbOnceOnHeader:
            return "answers page N's first header 0xBB, then 0xAA a retry gap later";
        case Fault::BbOnceOnData:
            return "answers page N's first data 0xBB, then 0xAA a retry gap later";
        case Fault::CcOnceOnHeader:
            return "answers page N's first header 0xCC, then 0xAA a retry gap later";
        case Fault::CcOnceOnData:
            return "answers page N's first data 0xCC, then 0xAA a retry gap later";
        case Fault::NoHeaderAck:
            return "never answers page N's header";
        case Fault::NoDataAck:
            return "never answers page N's data and does not store it";
        case Fault::LateAnswers:
            return "sends every answer T ms later";
        case Fault::CablePulled:
            return "20 ms after page N's acknowledge the cable comes out: the device closes";
        case Fault::AnswersAtOnce:
            return "answers every byte with 0xAA the moment it is heard, as no radio does";
        case Fault::StrayByte:
            return "sends byte B (0 to 255, 0xAA) 300 ms after a program opens the port";
    }
    return "";
}

void usage(std::FILE* out) {
    std::fprintf(
        out,
        "usage: vorlix-sim [options]\n"
        "\n"
        "Serves a simulated VORLIX radio on a pseudo-terminal at the pace of a 9600 baud\n"
        "line. The first line printed is the device to open, e.g. /dev/pts/3; point a\n"
        "program at it with VORLIX_COM1=/dev/pts/3. The radio counts as switched on;\n"
        "when the program closes the port, that counts as switching the radio off and\n"
        "on again. On exit (end of standard input when it is a terminal or a pipe,\n"
        "SIGTERM, SIGINT, or a pulled cable) it writes a report: the boot code, the\n"
        "pages written in order, the keys, the flash that is not erased, and any\n"
        "protocol violations. Delays are in milliseconds, fractions allowed, each\n"
        "measured from the last byte heard.\n"
        "\n"
        "Delays:\n"
        "  --reply-delay MS      wake reply and handshake reply (default 1)\n"
        "  --header-delay MS     page header acknowledge and 0xBB/0xCC (default 2)\n"
        "  --program-time MS     page acknowledge after the data (default 15)\n"
        "  --boot-start MS       ready 0xAA after the last boot code byte (default 30)\n"
        "  --display-delay MS    display text after \"D\" (default 5)\n"
        "  --retry-gap MS        from a wrong answer to the right one (default 30)\n"
        "  --power-up MS         deaf after the radio is switched on (default 100)\n"
        "Radio:\n"
        "  --display TEXT        answer \"D\" with TEXT exactly (default: the radio's own\n"
        "                        two lines of 28 characters, channel and last key)\n"
        "  --keep-state-on-hangup  a port closed and reopened finds the radio as it was\n"
        "Faults (repeatable; N is a page number):\n");
    // The list comes from allFaults and faultName, so a new fault shows up here without a change
    // to the text above.
    for (Fault f : allFaults()) {
        std::string name = faultName(f);
        if (faultTakesArgument(f)) {
            // The suffix shows what the argument means: T for a delay in milliseconds, B for a
            // byte value and N for a page number.
            name += f == Fault::LateAnswers ? "=T" : f == Fault::StrayByte ? "=B" : "=N";
        }
        std::fprintf(out, "  --fault %-22s %s\n", name.c_str(), faultHelp(f));
    }
    std::fprintf(
        out,
        "Output:\n"
        "  --report FILE         write the report to FILE instead of standard output\n"
        "  --flash-out FILE      write the flash (65536 raw bytes) to FILE on exit\n"
        "  --transcript          add every byte on the line, with its time, to the report\n"
        "  --help                this text\n"
        "\n"
        "Exit status: 0 after a report, 1 when the pseudo-terminal or an output file\n"
        "fails, 2 for a wrong option.\n");
}

// Accepts a whole text from 0 to 10,000,000 milliseconds, fractions included, and leaves out
// untouched when it returns false. "1.5" becomes 1,500,000 nanoseconds.
bool parseMs(const char* text, platform::TimeNs& out) {
    char* end = nullptr;
    errno = 0;
    const double ms = std::strtod(text, &end);
    // end equal to text means no number was found, and a character left at end means something
    // followed it, as in "5ms". errno catches values strtod cannot represent.
    if (errno != 0 || end == text || *end != '\0' || ms < 0 || ms > 1e7) {
        return false;
    }
    // Adding 0.5 before the cast rounds to the nearest nanosecond, which works because negative
    // values were refused above.
    out = static_cast<platform::TimeNs>(ms * 1e6 + 0.5);
    return true;
}

// Takes a fault's name, followed by "=" and a number exactly when that fault wants one. The radio
// is touched at the very end, so a refused option sets no fault.
bool parseFault(const std::string& option, RadioModel& radio) {
    const auto eq = option.find('=');
    // Without an "=", eq is npos and substr returns the whole option as the name.
    const auto fault = faultFromName(option.substr(0, eq));
    if (!fault) {
        return false;
    }
    int arg = 0;
    if (faultTakesArgument(*fault)) {
        if (eq == std::string::npos) {
            return false;
        }
        char* end = nullptr;
        // A byte may be written as 170 or 0xAA; a page number is decimal, leading zeros too.
        const bool byte = *fault == Fault::StrayByte;
        // Base 0 reads the prefix, so "0xAA" gives 170, while base 10 keeps "010" at 10 instead of
        // reading it as octal 8.
        const long n = std::strtol(option.c_str() + eq + 1, &end, byte ? 0 : 10);
        const long most = byte ? 0xFF : 100000;
        // The first test refuses an empty number, as in a name ending in "=". A number too large
        // for long comes back as the largest long, so the upper limit refuses it as well.
        if (end == option.c_str() + eq + 1 || *end != '\0' || n < 0 || n > most) {
            return false;
        }
        arg = static_cast<int>(n);
    } else if (eq != std::string::npos) {
        return false;
    }
    radio.setFault(*fault, arg);
    return true;
}

// Standard input ends the session only when someone can end it: a terminal (Ctrl-D) or a
// pipe. A program started in the background with /dev/null as its input keeps serving.
bool inputCanEnd() {
    struct stat st {};
    // This fails when the program was started with standard input closed, and then there is no
    // input to watch.
    if (::fstat(STDIN_FILENO, &st) != 0) {
        return false;
    }
    // A regular file is left out as well: its end would come as soon as it was read through, and
    // the session would stop with it.
    return ::isatty(STDIN_FILENO) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// The text becomes ReportOptions::end, and formatReport leaves out its "ended" line when that is
// empty.
const char* endText(PtyServer::End end) {
    switch (end) {
        case PtyServer::End::Stopped:
            return "stopped by a signal";
        case PtyServer::End::InputEnded:
            return "end of input";
        case PtyServer::End::CablePulled:
            return "cable pulled";
        case PtyServer::End::Failed:
            return "pseudo-terminal failed";
    }
    return "";
}

// Replaces the file at path with exactly size bytes, in binary mode so that nothing is translated.
// A failure is told on standard error, and the caller turns the result into the exit status.
bool writeFile(const std::string& path, const void* data, std::size_t size, const char* what) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr;
    if (f) {
        ok = std::fwrite(data, 1, size, f) == size;
        // fclose stands first so that the file is closed even after a short write. Its result
        // counts because buffered data may reach the disk only here, where a full disk then shows.
        ok = std::fclose(f) == 0 && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "vorlix-sim: cannot write %s to %s: %s\n", what, path.c_str(),
                     std::strerror(errno));
    }
    return ok;
}

// Standard output carries the device and the report. Its reader may have gone once it had the
// device (`vorlix-sim | head -1`): the radio is served all the same and the files are written;
// what standard output would still have carried is dropped, and the first write that fails is
// told once on standard error.
bool g_outputFailed = false;

void writeOutput(const std::string& text, const char* what) {
    if (g_outputFailed) {
        return;
    }
    errno = 0;
    // The flush matters for the device line: standard output to a pipe is buffered, and a program
    // waiting for the device would otherwise not see it while the server runs. It also brings a
    // write error to light here.
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) {
        return;
    }
    g_outputFailed = true;
    std::fprintf(stderr, "vorlix-sim: cannot write %s to standard output: %s\n", what,
                 std::strerror(errno));
    std::fflush(stderr);
}

}  // namespace

// Reads the options into the radio and the server's settings, opens the pseudo-terminal, prints
// the device, serves until the session ends and then writes the report and the flash. Wrong
// options return 2 before any device is opened.
int main(int argc, char** argv) {
    // Nothing written to a reader that has gone may end the simulator: a write there fails
    // with EPIPE instead.
    ::signal(SIGPIPE, SIG_IGN);
    RadioModel radio;
    PtyServer::Options serverOptions;
    std::string reportFile;
    std::string flashFile;
    ReportOptions reportOptions;

    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        const bool hasValue = i + 1 < argc;
        // Names the option and, when it was given one, its value.
        auto bad = [&](const char* why) {
            // Once a branch has stepped i on to the value, argv[i] differs from opt and both are
            // named: "--reply-delay abc". If i still points at the option, it is named alone.
            const std::string what = i < argc && argv[i] != opt ? opt + " " + argv[i] : opt;
            std::fprintf(stderr, "vorlix-sim: %s: %s (see --help)\n", what.c_str(), why);
            return 2;
        };
        if (opt == "--help" || opt == "-h") {
            usage(stdout);
            return 0;
        }
        if (opt == "--keep-state-on-hangup") {
            // A reopened port then finds the radio as it was left, where the default treats the
            // hang-up as switching it off and on.
            serverOptions.powerCycleOnHangUp = false;
            continue;
        }
        if (opt == "--transcript") {
            reportOptions.transcript = true;
            continue;
        }
        using Setter = void (RadioModel::*)(platform::TimeNs);
        struct Delay {
            const char* name;
            Setter set;
        };
        // Each delay option is paired with the setter it calls, so a new one needs a row here and
        // a line in usage.
        static const Delay kDelays[] = {
            {"--reply-delay", &RadioModel::setReplyDelay},
            {"--header-delay", &RadioModel::setHeaderAckDelay},
            {"--program-time", &RadioModel::setProgramTime},
            {"--boot-start", &RadioModel::setBootStartDelay},
            {"--display-delay", &RadioModel::setDisplayDelay},
            {"--retry-gap", &RadioModel::setRetryGap},
            {"--power-up", &RadioModel::setPowerUpTime},
        };
        bool known = false;
        for (const auto& d : kDelays) {
            if (opt == d.name) {
                platform::TimeNs ns = 0;
                // hasValue is tested first, so argv is not read past its end and i stays on the
                // option for the error message.
                if (!hasValue || !parseMs(argv[++i], ns)) {
                    return bad("needs a number of milliseconds");
                }
                (radio.*d.set)(ns);
                known = true;
            }
        }
        if (known) {
            continue;
        }
        // Every option known from here on takes a value. A last argument that gets this far is
        // therefore either unknown or lacks one, and the message names both.
        if (!hasValue) {
            return bad("unknown option or missing value");
        }
        if (opt == "--display") {
            // Stepping i here consumes the value, so the loop does not take it for an option.
            radio.setDisplayText(argv[++i]);
        } else if (opt == "--fault") {
            if (!parseFault(argv[++i], radio)) {
                return bad("unknown fault, or a page number missing or not wanted");
            }
        } else if (opt == "--report") {
            reportFile = argv[++i];
        } else if (opt == "--flash-out") {
            flashFile = argv[++i];
        } else {
            return bad("unknown option");
        }
    }

    // Whoever watches the simulator (a technician, a test) sees when a program let go of
    // the port.
    serverOptions.onHangUp = [](int hangUps) {
        std::fprintf(stderr, "vorlix-sim: the port was closed (%d)\n", hangUps);
        std::fflush(stderr);
    };
    PtyServer server(radio, serverOptions);
    if (!server.open()) {
        std::fprintf(stderr, "vorlix-sim: %s\n", server.error().c_str());
        return 1;
    }
    // The pointer has to be in place before the handlers are, or a signal arriving in between
    // would be ignored.
    g_server = &server;
    // The flags stay zero, without SA_RESTART, so a signal interrupts a blocking read with EINTR
    // instead of letting it resume.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    // Printed after the handlers are installed, so a test that sends SIGTERM as soon as it has
    // read the device still gets its report.
    writeOutput(server.devicePath() + "\n", "the device");

    // Blocks for the whole session. An input that cannot end it is replaced by -1.
    const PtyServer::End end = server.run(inputCanEnd() ? STDIN_FILENO : -1);
    // A signal from here on finds no server and does nothing, so it cannot cut the report short.
    // The handlers stay installed until the program exits.
    g_server = nullptr;
    if (end == PtyServer::End::Failed) {
        std::fprintf(stderr, "vorlix-sim: %s\n", server.error().c_str());
    }

    // A failed pseudo-terminal sets the status, but the report and the flash are still written
    // with what the radio had received.
    int status = end == PtyServer::End::Failed ? 1 : 0;
    reportOptions.hangUps = server.hangUps();
    reportOptions.end = endText(end);
    const std::string report = formatReport(radio, reportOptions);
    // Trouble on standard output leaves the exit status alone, while a report file that cannot be
    // written sets it to 1.
    if (reportFile.empty()) {
        writeOutput(report, "the report");
    } else if (!writeFile(reportFile, report.data(), report.size(), "the report")) {
        status = 1;
    }
    // Tried even when the report failed, so one bad path does not cost the other file.
    if (!flashFile.empty() &&
        !writeFile(flashFile, radio.flash().data(), radio.flash().size(), "the flash")) {
        status = 1;
    }
    return status;
}
