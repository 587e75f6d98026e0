// The main window: its frame, menu bar and every control, built once at start-up and
// reached through the application state by their names; and the clock in its bottom band.
#pragma once

#include <QMainWindow>
#include <functional>

namespace pellomar {

struct App;

inline constexpr int MAIN_WIDTH = 660;
inline constexpr int MAIN_HEIGHT = 531;
inline constexpr int CLOCK_TICK_MS = 1000;

// The one class of the main window: it routes the close request instead of closing.
class MainWindow : public QMainWindow {
  public:
    // Returns whether the window may close.
    std::function<bool()> close_requested;

  protected:
    void closeEvent(QCloseEvent* event) override;
};

// Start-up steps 3 and 4: the window, centred on the screen and fixed in size, with its menu
// bar and controls. The handlers are wired separately (connect_handlers).
MainWindow& build_main_window(App& app);

// The clock's step: "%d-%m-%Y  |  %H:%M:%S" on bottom_datetime_label. It runs once at start-up
// and then every CLOCK_TICK_MS on the program's one schedule (ticks.h).
void update_clock(App& app);

} // namespace pellomar
