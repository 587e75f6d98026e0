// The timer's text at rest and the total's text, shared by the main window and the compact
// view.
#pragma once

#include <QString>
#include <QtGlobal>

namespace pellomar {

inline const QString ZERO_TIMER = QStringLiteral("⏱ 00:00:00");
inline const QString ZERO_TOTAL = QStringLiteral("TOTAL: 00:00:00");

// "TOTAL: " and the duration.
QString total_text(qint64 seconds);

} // namespace pellomar
