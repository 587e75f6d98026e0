// The session layer's part of the application state: the running session and the time away.
#pragma once

#include "app_state.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace pellomar {

class MessageWindow;

// An answer of the away window that could not be stored yet (the log could not be written):
// the session runs on only to be stored up to it by the next STOP.
struct ChosenStop {
    double stop_seconds = 0; // epoch seconds
    // "& START AGAIN": the moment the user came back, where the next session begins.
    std::optional<double> start_again_at;
};

struct SessionState { // session_controller
    bool running = false;
    std::optional<double> start_time; // epoch seconds; absent when idle
    QDateTime start_label_time;       // whole seconds, local
    QString current_category;
    // The running session's note (session_note), written with it at STOP.
    QString note;
    // Of the running session only; gone once it is stored or discarded.
    std::optional<ChosenStop> chosen_stop;
};

struct AwayState { // time_away
    // The previous tick of the running session, on both clocks.
    std::optional<double> last_tick_seconds;
    std::optional<double> last_tick_monotonic;
    // Epoch seconds of the last input, once no input has come for the idle limit.
    std::optional<double> idle_from;
    // The time away that the open window asks about, in epoch seconds.
    double away_from = 0;
    double away_to = 0;
    QPointer<MessageWindow> away_window;
    // "Don't ask again" was ticked for the session that started at this time.
    std::optional<double> not_asking_for;
    // The compact window while it stands in for the main window, else null: the windows
    // layer's answer, handed down by the app, so that the session layer reads none of its state.
    std::function<QWidget*()> compact_shown;
};

} // namespace pellomar
