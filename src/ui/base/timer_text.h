// The timer's text, shared by the main window and the compact view.
#pragma once

#include <QString>

namespace pellomar {

struct App;

inline const QString ZERO_TIMER = QStringLiteral("⏱ 00:00:00");

// "⏱ " and the time since start_time; the session must be running.
QString elapsed_text(const App& app);

} // namespace pellomar
