#pragma once

#include <QString>
#include <cstdio>

#include "programmer/OutputStream.h"

namespace programmer {

// Where a run from the terminal says how it goes: its lines (the first one, the status
// lines, the last one when it was done) and the progress of its pages. Messages go to the
// run's dialogs; beforeMessage() lets a progress line drawn on a terminal make way for them.
class RunOutput {
public:
    virtual ~RunOutput() = default;
    virtual void line(const QString& text) = 0;
    // The page progress as one line, and how far it is in percent.
    virtual void progress(const QString& text, int percent) = 0;
    virtual void beforeMessage() = 0;
};

// One run on a stream: lines as they come; the progress redrawn in place on a terminal,
// otherwise a line each time it passes a tenth. A stream that fails is told of on err.
class StreamOutput : public RunOutput {
public:
    explicit StreamOutput(std::FILE* out, std::FILE* err = stderr);
    void line(const QString& text) override;
    void progress(const QString& text, int percent) override;
    void beforeMessage() override;

private:
    void endProgress();

    OutputStream m_out;
    bool m_progressShown = false;
    int m_lastTenth = -1;
};

}  // namespace programmer
