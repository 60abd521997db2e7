#pragma once

// The panel's controls as a user meets them: found by name in its widget tree.
#include <QCheckBox>
#include <QFrame>
#include <QRadioButton>
#include <QtGlobal>

#include "keypanel/DisplayLine.h"
#include "keypanel/KeypadPanel.h"

namespace kptest {

using keypanel::DisplayLine;
using keypanel::KeypadPanel;

template <typename T>
T* control(const KeypadPanel& panel, const char* name) {
    T* found = panel.findChild<T*>(QLatin1String(name));
    if (!found) {
        qFatal("the panel has no control \"%s\"", name);
    }
    return found;
}

struct PanelControls {
    explicit PanelControls(const KeypadPanel& panel)
        : display(control<QFrame>(panel, "display")),
          displayTop(control<DisplayLine>(panel, "displayTop")),
          displayBottom(control<DisplayLine>(panel, "displayBottom")),
          autoRefresh(control<QCheckBox>(panel, "autoRefresh")),
          powerOn(control<QRadioButton>(panel, "powerOn")),
          powerOff(control<QRadioButton>(panel, "powerOff")),
          bootOn(control<QRadioButton>(panel, "bootOn")),
          bootOff(control<QRadioButton>(panel, "bootOff")) {}

    QFrame* display;
    DisplayLine* displayTop;
    DisplayLine* displayBottom;
    QCheckBox* autoRefresh;
    QRadioButton* powerOn;   // "Clear DTR (Pwr on)"
    QRadioButton* powerOff;  // "Set DTR (Pwr off)"
    QRadioButton* bootOn;    // "Clear RTS (boot on)"
    QRadioButton* bootOff;   // "Set RTS (boot off)"
};

}  // namespace kptest
