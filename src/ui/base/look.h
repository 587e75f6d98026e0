// The look shared by every window: the Fusion style, the Calibri font with its colour emoji
// fallback, the background colour, widths in characters, and colours of buttons and labels.
#pragma once

#include <QFont>
#include <QPalette>
#include <QString>

class QMenu;
class QWidget;

namespace pellomar {

inline const QString BACKGROUND = QStringLiteral("#AABFDE");
// A refusal or failure ("❌ ..."), a warning or notice ("⚠️ ...", not found), a saved session.
inline const QString REFUSED_COLOUR = QStringLiteral("#BA0606");
inline const QString NOTICE_COLOUR = QStringLiteral("#091580");
inline const QString SAVED_COLOUR = QStringLiteral("#1E7912");
// START and the buttons that keep the session or the program going.
inline const QString GO_GREEN = QStringLiteral("#40DC35");
// The buttons that end or drop something.
inline const QString DROP_RED = QStringLiteral("#EB4444");
// CANCEL in a window that saves.
inline const QString CANCEL_GREY = QStringLiteral("#D3D3D3");
// STOP while a session runs; START while it runs and STOP while idle are greyed.
inline const QString STOP_RED = QStringLiteral("red");
inline const QString QUIET_GREY = QStringLiteral("lightgray");
// STOP before the first session of the program's run.
inline const QString FIRST_STOP_GREY = QStringLiteral("#C6C6C6");
inline const QString SEARCH_BLUE = QStringLiteral("#30B0FF");
// SEARCH held down, and the border of a button under the pointer.
inline const QString DARK_SLATE = QStringLiteral("#27293F");
inline const QString VIEW_LOG_BLUE = QStringLiteral("#B1CDDC");
inline const QString OPEN_LOGS_BLUE = QStringLiteral("#6AB9D9");
// "📄 SAVE & VIEW LOG" of the recovery window.
inline const QString SAVE_VIEW_BLUE = QStringLiteral("#87CEEB");
// "💾 STOP, SAVE & EXIT" of the exit warning.
inline const QString SAVE_EXIT_YELLOW = QStringLiteral("#DADA08");
inline const QString CLOSE_GREY = QStringLiteral("#C7CAD3");
// "✅ Table refreshed".
inline const QString REFRESHED_COLOUR = QStringLiteral("#186E0D");
// The frame of buttons and the table, and the frame where the keyboard is.
inline const QString FRAME_COLOUR = QStringLiteral("#6F7F96");
inline const QString FOCUS_FRAME_COLOUR = QStringLiteral("#000000");
// The table's heading and the lines between its sections.
inline const QString HEADING_COLOUR = QStringLiteral("#CBCFFA");
inline const QString HEADING_LINE_COLOUR = QStringLiteral("#9EA4E6");
// A greyed entry's field and the text of the version and a greyed entry.
inline const QString GREYED_FIELD = QStringLiteral("#E5E5E5");
inline const QString MUTED_TEXT = QStringLiteral("gray");
// The Quick Start text's background, and a link.
inline const QString README_PAPER = QStringLiteral("#DCE6F5");
inline const QString LINK_BLUE = QStringLiteral("blue");

// Once per process, before the first widget: the flat Fusion style, its light palette and the
// font substitutes.
void set_application_look();

// Black text on white fields and light grey chrome, every role of every colour group set, so
// a dark desktop theme (now or switched to later) cannot put light text on BACKGROUND.
QPalette light_palette();

QFont calibri(int points, bool bold = false);

// A width of n characters of the font: n times the advance of "0".
int character_width(const QFont& font, int characters);

// Background and text colour of a button, and while it is held down (by default a darker
// background). Disabled, its text is greyed.
void set_colors(QWidget* widget, const QString& background, const QString& text,
                const QString& pressed_background = {}, const QString& pressed_text = {});

// Text colour of a label.
void set_text_color(QWidget* widget, const QString& text);

// Fills the widget with BACKGROUND; children without a background of their own show it.
void fill_background(QWidget* widget);

// White menus in Calibri 12 with black entries; a disabled entry keeps the style's grey.
void set_menu_look(QMenu* menu);

// The images are carried inside the program, under this path.
QString resource_path(const QString& name);

} // namespace pellomar
