// The timer's text at rest, shared by the main window and the compact view.
#pragma once

#include <QString>

namespace pellomar {

inline const QString ZERO_TIMER = QStringLiteral("⏱ 00:00:00");

} // namespace pellomar
