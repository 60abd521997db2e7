#pragma once

#include <QString>
#include <cstdio>

namespace programmer {

// Standard output as a run from the terminal writes its lines to. Its reader may go away in
// the middle of a run (`radload --program FILE | head -1`), or the disk under it fill up: the
// run goes on to its own end all the same, since a radio left half written or switched on is
// worse than lines lost. The first write that fails is told once on err, and nothing more is
// written.
class OutputStream {
public:
    OutputStream(std::FILE* out, std::FILE* err);

    bool isTerminal() const { return m_terminal; }
    // Writes text and flushes it, in the system's encoding for its console and its files.
    void write(const QString& text);

private:
    std::FILE* m_out;
    std::FILE* m_err;
    bool m_terminal;
    bool m_failed = false;
};

}  // namespace programmer
