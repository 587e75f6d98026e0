// The window that holds one stored session's fields, shared by EDIT SESSION and ADD SESSION:
// the log (a choice of every log, editable, with completion), start and stop typed or pasted in
// the form the table shows, the duration they give, and the note.
#pragma once

#include "session_edit.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pellomar {

struct App;
class MessageWindow;

inline constexpr int SESSION_FORM_WIDTH = 440;
inline constexpr int SESSION_FORM_HEIGHT = 290;
inline constexpr qint64 MAX_EDITED_SESSION_SECONDS = 30LL * 86400;

struct SessionFormValues {
    QString log_name;
    QDateTime start;
    QDateTime stop;
    QString note;
    // The duration the line records, shown while the stamps are as opened (EDIT).
    QString duration = {};
};

struct SessionForm {
    MessageWindow* window = nullptr;
    QComboBox* log = nullptr;
    QLineEdit* start = nullptr;
    QLineEdit* stop = nullptr;
    QLabel* duration = nullptr;
    QLineEdit* note = nullptr;
    QLabel* message = nullptr;
    QPushButton* save = nullptr;
};

// A time stamp as the table shows it, read as a local date and time.
std::optional<QDateTime> stamp_time(const QString& text);

// Every log of the folder by name, in text order without regard to letter case.
QStringList log_names(const App& app);

// The window, shown, its CANCEL, close box and Escape closing it; SAVE is the caller's.
SessionForm open_session_form(App& app, const QString& title, const QString& object_name,
                              const SessionFormValues& values);

// The log name typed (trimmed, trailing dots dropped as START drops them) and the session of
// the fields, or nullopt with the refusal shown in the window.
struct SessionFormReading {
    QString log_name;
    EditedSession session;
};
std::optional<SessionFormReading> read_session_form(const SessionForm& form);

// The entry offers the existing logs as the user types: a pop-up of the names that hold the
// typed text at their start or after a blank, without regard to letter case. Return or a click
// takes one.
void add_log_completion(App& app, QLineEdit* entry);

} // namespace pellomar
