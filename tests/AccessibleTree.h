#pragma once

// What a screen reader finds in a window: Qt's own accessible interfaces walked from the
// window down. Qt hands out an interface whether or not assistive technology is running
// (on the offscreen platform it never counts as running), so the walk needs no switch.
#include <QAccessible>
#include <QLabel>
#include <QMetaEnum>
#include <QString>
#include <QStringList>
#include <utility>

namespace accessibletest {

// The states a screen reader tells about, in a fixed order. Focus and activation are left
// out: they follow the window system, not the window.
inline QString stateText(const QAccessible::State& s) {
    const std::pair<bool, const char*> flags[] = {
        {bool(s.disabled), "disabled"},     {bool(s.checkable), "checkable"},
        {bool(s.checked), "checked"},       {bool(s.readOnly), "read-only"},
        {bool(s.defaultButton), "default"}, {bool(s.focusable), "focusable"},
    };
    QStringList on;
    for (const auto& [set, name] : flags) {
        if (set) {
            on << QLatin1String(name);
        }
    }
    return on.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(on.join(QLatin1Char(' ')));
}

inline QString roleName(QAccessible::Role role) {
    return QLatin1String(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
}

// Elements that only hold others, and separators: nothing to call them by.
inline bool isContainer(QAccessible::Role role) {
    return role == QAccessible::Client || role == QAccessible::Border ||
           role == QAccessible::MenuBar || role == QAccessible::Separator;
}

struct Walk {
    QStringList lines;    // role "name" (description) [states], indented by depth
    QStringList unnamed;  // controls without a name, by their lines
};

inline void walk(QAccessibleInterface* iface, int depth, Walk& out) {
    // A hidden element is not shown to a screen reader's user, nor is anything inside it.
    if (iface->state().invisible) {
        return;
    }
    const QString name = iface->text(QAccessible::Name);
    QString line = QString(depth * 2, QLatin1Char(' ')) + roleName(iface->role()) +
                   QStringLiteral(" \"") + name + QLatin1Char('"');
    const QString description = iface->text(QAccessible::Description);
    if (!description.isEmpty()) {
        line += QStringLiteral(" (") + description + QLatin1Char(')');
    }
    line += stateText(iface->state());
    out.lines << line;
    // A label showing no text has nothing to say, nor has an empty cell of a list.
    const auto* label = qobject_cast<const QLabel*>(iface->object());
    const bool emptyLabel =
        (label && label->text().isEmpty()) ||
        ((iface->role() == QAccessible::TreeItem || iface->role() == QAccessible::Cell) &&
         iface->text(QAccessible::Value).isEmpty());
    if (name.isEmpty() && !isContainer(iface->role()) && !emptyLabel) {
        out.unnamed << line;
    }
    for (int i = 0; i < iface->childCount(); ++i) {
        if (QAccessibleInterface* child = iface->child(i)) {
            walk(child, depth + 1, out);
        }
    }
}

// Everything exposed in the window, the window first.
inline Walk walk(QObject* window) {
    Walk out;
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(window)) {
        walk(iface, 0, out);
    }
    return out;
}

}  // namespace accessibletest
