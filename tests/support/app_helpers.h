// Small steps and readings the widget tests share: starting a session through the entry and
// START, the colours a test checks, the log names shown in the table.
#pragma once

#include "app_state.h"

#include <QColor>
#include <QString>
#include <QStringList>

class QPushButton;
class QWidget;

namespace pellomar::test {

// Types the name into the entry and presses START, whether START accepts it or not.
void press_start(App& app, const QString& name);

// The same for a name START accepts: the session runs afterwards.
void start_session(App& app, const QString& name);

QColor text_colour(const QWidget* widget);
QColor button_colour(const QPushButton* button);
QColor status_colour(const App& app);

// Runs the deleteLater() calls made so far, as the event loop would.
void delete_later_objects();

// The log name of each row, top to bottom.
QStringList table_names(const App& app);

} // namespace pellomar::test
