// The timer's and the total's texts, shared by the main window and the compact view.
#pragma once

#include <QString>
#include <QtGlobal>

namespace pellomar {

struct App;

inline const QString ZERO_TIMER = QStringLiteral("⏱ 00:00:00");
inline const QString ZERO_TOTAL = QStringLiteral("TOTAL: 00:00:00");

// "⏱ " and the time since start_time; the session must be running.
QString elapsed_text(const App& app);

// "TOTAL: " and the duration.
QString total_text(qint64 seconds);

} // namespace pellomar
