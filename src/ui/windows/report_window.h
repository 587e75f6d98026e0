// The Report window: how much time went where over a period, by log, day, week or month, read
// afresh from the logs off the GUI thread whenever it is asked; copied to the clipboard or exported
// as CSV. One at a time, a child of the main window, never modal.
#pragma once

#include <QString>

class QWidget;

namespace pellomar {

struct App;

inline constexpr int REPORT_WINDOW_WIDTH = 760;
inline constexpr int REPORT_WINDOW_HEIGHT = 560;
inline const QString REPORT_WINDOW_TITLE = QStringLiteral("Pellomar Report");

// Opens the window, or raises the one that is open.
void open_report_window(App& app);

// Reads the logs again into the open window while it shows; a hidden or minimised one reads
// them when it shows again. Nothing when none is open.
void refresh_report_window(App& app);

// Whether the window is reading the logs for its newest choice.
bool report_window_reading(QWidget* window);

// The open window, or null.
QWidget* report_window(App& app);

} // namespace pellomar
