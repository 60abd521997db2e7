#pragma once

#include <QString>
#include <cstdio>
#include <memory>

namespace programmer {

// Standard output as a run from the terminal writes its lines to. Its reader may go away in
// the middle of a run (`radload --program FILE | head -1`), or the disk under it fill up: the
// run goes on to its own end all the same, since a radio left half written or switched on is
// worse than lines lost. The first write that fails is told once on err, and nothing more is
// written.
//
// A terminal is written from a thread of its own: a write to a console returns once the
// console has drawn what was written, or holds every write while its window is in selection
// mode or the terminal is stopped (Ctrl-S), and the run's steps must not wait for it. What is
// written goes out in order, and all of it before the stream is destroyed.
class OutputStream {
public:
    OutputStream(std::FILE* out, std::FILE* err);
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    bool isTerminal() const { return m_terminal; }
    // Writes text and flushes it, in the system's encoding for its console and its files.
    void write(const QString& text);
    // Returns once everything written so far is out, so that a message on the error stream
    // comes after it.
    void drain();

private:
    class Writer;

    // Writes text at once; false when the stream failed (and that was told).
    bool writeNow(const QString& text);

    std::FILE* m_out;
    std::FILE* m_err;
    bool m_terminal;
    bool m_failed = false;
    std::unique_ptr<Writer> m_writer;  // a terminal's
};

}  // namespace programmer
