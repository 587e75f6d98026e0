// The Help menu's windows: the Quick Start guide, the readme file beside the program and the
// support window with its two links. None of them touches the logs or the session.
#pragma once

#include <QString>

namespace pellomar {

struct App;

inline constexpr int README_WIDTH = 400;
inline constexpr int README_HEIGHT = 490;
inline constexpr int REPORT_WIDTH = 400;
inline constexpr int REPORT_HEIGHT = 260;

// Opens one more Quick Start window each time; the main window stays usable.
void open_readme_window(App& app);

// README.txt beside the program, opened with its associated application, or the error box.
void open_full_readme(App& app);

// The modal support window.
void show_report_issue(App& app);

// README.txt in the folder of the running program.
QString readme_path();

// The 28 lines of the Quick Start guide, each ended by a line break.
QString quick_start_text();

} // namespace pellomar
