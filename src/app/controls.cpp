/*
 * Fills the main window's central widget with one vertical column of bands. Each band builder
 * returns a layout without a parent, which the column takes over, while the widgets get the
 * central widget as parent from the start. Pointers to the controls go into app.widgets, so code
 * that uses them must run after build_controls. The logo picture in app.widgets.logo_photo is read
 * while the top band is built and must be in place before that. No signal is connected here.
 */
#include "controls.h"

#include "app_state.h"
#include "elided_label.h"
#include "limit_log_name.h"
#include "log_name.h"
#include "look.h"
#include "main_window.h"
#include "session_controller.h"
#include "session_table.h"
#include "status_line.h"
#include "timer_text.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

namespace pellomar {

namespace {

QLabel* make_label(QWidget* parent, const QString& object_name, const QString& text,
                   const QFont& font) {
    auto* label = new QLabel(text, parent);
    // The two fixed captions of the top band pass an empty name and stay unnamed.
    if (!object_name.isEmpty())
        label->setObjectName(object_name);
    label->setFont(font);
    return label;
}

// Tk-like buttons: a width in characters of their font, `extra_height` more pixels of inner
// space above and below the text.
QPushButton* make_button(QWidget* parent, const QString& object_name, const QString& text,
                         const QFont& font, int characters, int extra_height,
                         const QString& background) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(object_name);
    button->setFont(font);
    // The button takes the focus from Tab but not from a click, so pressing it with the mouse does
    // not pull the keyboard away from the log name.
    button->setFocusPolicy(Qt::TabFocus);
    // The 12 pixels are added to the character width: with a "0" 9 pixels wide, 15 characters give
    // 15 * 9 + 12 = 147 pixels.
    button->setFixedWidth(character_width(font, characters) + 12);
    // extra_height counts twice, above and below: 5 gives the font height plus 18 pixels, 0 gives
    // the font height plus 8.
    button->setFixedHeight(QFontMetrics(font).height() + 2 * extra_height + 8);
    set_colors(button, background, QStringLiteral("black"));
    return button;
}

QLayout* build_top_band(App& app, QWidget* parent) {
    auto* band = new QHBoxLayout;
    band->setSpacing(0);

    auto* left = new QVBoxLayout;
    left->setContentsMargins(25, 5, 25, 5);
    left->setSpacing(0);
    left->addWidget(make_label(parent, {}, QStringLiteral("Log name:"), calibri(16)));

    auto* entry_row = new QHBoxLayout;
    entry_row->setContentsMargins(1, 1, 1, 1);
    entry_row->setSpacing(0);
    app.widgets.category_entry = new QLineEdit(parent);
    app.widgets.category_entry->setObjectName(QStringLiteral("category_entry"));
    app.widgets.category_entry->setFont(calibri(14));
    app.widgets.category_entry->setFixedWidth(
        character_width(app.widgets.category_entry->font(), 35) + 8);
    // A line edit does not own its validator, so the entry is made its parent and the two are
    // deleted together.
    app.widgets.category_validator = new LogNameValidator(app.widgets.category_entry);
    app.widgets.category_entry->setValidator(app.widgets.category_validator);
    app.widgets.category_entry->setContextMenuPolicy(ENTRY_MENU_POLICY);
    // The status code asks through this function whether a usable name is typed. App's destructor
    // deletes the window in its body, before app.status is destroyed, so the function can outlive
    // the entry; the QPointer is null by then and the answer is false.
    app.status.name_entered = [entry = QPointer<QLineEdit>(app.widgets.category_entry)] {
        return entry && !typed_log_name(entry->text()).isEmpty();
    };
    // Only the Disabled group changes, so the entry turns grey by itself whenever it is disabled
    // and needs no colour reset when it is enabled again.
    QPalette entry_palette = app.widgets.category_entry->palette();
    entry_palette.setColor(QPalette::Disabled, QPalette::Base, QColor(GREYED_FIELD));
    entry_palette.setColor(QPalette::Disabled, QPalette::Text, QColor(MUTED_TEXT));
    app.widgets.category_entry->setPalette(entry_palette);
    entry_row->addWidget(app.widgets.category_entry);
    entry_row->addSpacing(5);
    app.widgets.search_button =
        make_button(parent, QStringLiteral("search_button"), QStringLiteral("🔍 SEARCH"),
                    calibri(9, true), 12, 0, SEARCH_BLUE);
    // Replaces the height make_button chose from the small 9-point font, so that the button is as
    // tall as the entry beside it. The entry's font must be set before, since its size hint
    // depends on it.
    app.widgets.search_button->setFixedHeight(app.widgets.category_entry->sizeHint().height());
    // make_button has already coloured the button with a slightly darker pressed shade. This
    // second call replaces that style sheet to get dark slate with white text while pressed.
    set_colors(app.widgets.search_button, SEARCH_BLUE, QStringLiteral("black"), DARK_SLATE,
               QStringLiteral("white"));
    entry_row->addWidget(app.widgets.search_button);
    entry_row->addStretch(1);
    left->addLayout(entry_row);

    left->addWidget(
        make_label(parent, {}, QStringLiteral("Enter Log name to search logs"), calibri(9)));
    app.widgets.total_label =
        make_label(parent, QStringLiteral("total_label"), ZERO_TOTAL, calibri(12));
    app.widgets.total_label->setContentsMargins(1, 0, 1, 0);
    left->addWidget(app.widgets.total_label);
    left->addStretch(1);
    // With stretch 1 the left part takes the spare width, and the logo column keeps its own width
    // at the right edge.
    band->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(32, 3, 32, 3);
    right->setSpacing(0);
    app.widgets.logo_label = make_label(parent, QStringLiteral("logo_label"), {}, calibri(9));
    app.widgets.logo_label->setPixmap(app.widgets.logo_photo);
    // QLabel does not scale its pixmap by default, so a picture larger than 95 pixels would be cut
    // off rather than shrunk.
    app.widgets.logo_label->setFixedSize(95, 95);
    right->addWidget(app.widgets.logo_label, 0, Qt::AlignHCenter);
    app.widgets.version_label = make_label(parent, QStringLiteral("version_label"),
                                           QStringLiteral("Pellomar"), calibri(9, true));
    set_text_color(app.widgets.version_label, MUTED_TEXT);
    right->addWidget(app.widgets.version_label, 0, Qt::AlignHCenter);
    right->addStretch(1);
    band->addLayout(right);
    return band;
}

QLayout* build_button_row(App& app, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(30);
    // Equal stretches at both ends of the row keep the four buttons centred at any window width.
    row->addStretch(1);
    app.widgets.start_button =
        make_button(parent, QStringLiteral("start_button"), QStringLiteral("▶ START"),
                    calibri(12, true), 15, 5, GO_GREEN);
    app.widgets.stop_button =
        make_button(parent, QStringLiteral("stop_button"), QStringLiteral("⏹ STOP"),
                    calibri(12, true), 15, 5, FIRST_STOP_GREY);
    app.widgets.log_button =
        make_button(parent, QStringLiteral("log_button"), QStringLiteral("📄 VIEW LOG FILE"),
                    calibri(9, true), 16, 5, VIEW_LOG_BLUE);
    app.widgets.folder_button =
        make_button(parent, QStringLiteral("folder_button"), QStringLiteral("📂 OPEN LOGS"),
                    calibri(9, true), 16, 5, OPEN_LOGS_BLUE);
    // The four share one height: the small-font buttons line up with START and STOP.
    app.widgets.log_button->setFixedHeight(app.widgets.start_button->height());
    // A fixed height resizes the widget at once, so START's height() is already right here, before
    // any layout has run.
    app.widgets.folder_button->setFixedHeight(app.widgets.start_button->height());
    for (QPushButton* button : {app.widgets.start_button, app.widgets.stop_button,
                                app.widgets.log_button, app.widgets.folder_button})
        row->addWidget(button);
    row->addStretch(1);
    return row;
}

// Wide enough for any date and time, so that a new second repaints the label alone instead of
// laying out the band again.
void fix_clock_size(QLabel* label) {
    const QFontMetrics metrics(label->font());
    // Digits may differ in width in a proportional font. The search starts from 0 and moves only
    // to a strictly wider digit, so with equal widths 0 stays.
    QChar widest = u'0';
    for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest))
            widest = QChar(digit);
    }
    // Must have the same shape as the text the clock shows, since the label's fixed width is
    // measured from it. If 8 is the widest digit, the sample becomes "88-88-8888  |  88:88:88".
    QString sample = QStringLiteral("00-00-0000  |  00:00:00");
    sample.replace(u'0', widest);
    // The label is still empty here, so its size hint alone would be too narrow; expandedTo takes
    // the larger value for width and height separately.
    label->setFixedSize(label->sizeHint().expandedTo(
        QSize(metrics.horizontalAdvance(sample) + 2 * label->margin() + 2, metrics.height())));
}

QLayout* build_bottom_band(App& app, QWidget* parent) {
    auto* band = new QHBoxLayout;
    band->setContentsMargins(10, 6, 10, 6);
    band->setSpacing(0);
    app.widgets.total_logs_label = make_label(parent, QStringLiteral("total_logs_label"),
                                              QStringLiteral("TOTAL LOGS: 0"), calibri(10));
    app.widgets.bottom_datetime_label =
        make_label(parent, QStringLiteral("bottom_datetime_label"), {}, calibri(10));
    app.widgets.total_sessions_label = make_label(parent, QStringLiteral("total_sessions_label"),
                                                  QStringLiteral("TOTAL SESSIONS: 0"), calibri(10));
    // The same stretch for all three labels shares out the width evenly, which keeps the clock
    // near the middle. The alignment here places each label in its cell; setAlignment below places
    // the text within the label.
    band->addWidget(app.widgets.total_logs_label, 1, Qt::AlignLeft | Qt::AlignVCenter);
    band->addWidget(app.widgets.bottom_datetime_label, 1, Qt::AlignCenter);
    band->addWidget(app.widgets.total_sessions_label, 1, Qt::AlignRight | Qt::AlignVCenter);
    app.widgets.total_logs_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    app.widgets.bottom_datetime_label->setAlignment(Qt::AlignCenter);
    // Comes after make_label has set the font, because the size is measured with it; a later font
    // change would need a new call.
    fix_clock_size(app.widgets.bottom_datetime_label);
    app.widgets.total_sessions_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return band;
}

} // namespace

void build_controls(App& app, QWidget* central) {
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addLayout(build_top_band(app, central));

    app.widgets.timer_label =
        make_label(central, QStringLiteral("timer_label"), ZERO_TIMER, calibri(31));
    app.widgets.timer_label->setAlignment(Qt::AlignCenter);
    app.widgets.timer_label->setContentsMargins(0, 3, 0, 3);
    column->addWidget(app.widgets.timer_label);

    app.widgets.status_label = new ElidedLabel(IDLE_TEXT, central);
    app.widgets.status_label->setObjectName(QStringLiteral("status_label"));
    app.widgets.status_label->setFont(calibri(12, true));
    app.widgets.status_label->setAlignment(Qt::AlignCenter);
    // A message about a 75-character log name is wider than the window: it is cut short at
    // its end rather than pushing the fixed layout apart.
    app.widgets.status_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    app.widgets.status_label->setContentsMargins(10, 5, 10, 5);
    set_text_color(app.widgets.status_label, QStringLiteral("black"));
    column->addWidget(app.widgets.status_label);

    column->addLayout(build_button_row(app, central));

    app.widgets.tree = build_session_table(central);
    auto* table_frame = new QHBoxLayout;
    table_frame->setContentsMargins(0, 1, 0, 1);
    // The alignment keeps the table at its own width in the middle instead of stretching it across
    // the window.
    table_frame->addWidget(app.widgets.tree, 0, Qt::AlignHCenter);
    column->addLayout(table_frame);

    // Takes up spare height, so the bottom band stays at the lower edge.
    column->addStretch(1);
    column->addLayout(build_bottom_band(app, central));
}

} // namespace pellomar
