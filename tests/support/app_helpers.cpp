/*
 * Drives the entry and START through AppFixture's input helpers, and reads results back from
 * widget palettes, the session and the table's entries.
 */
#include "support/app_helpers.h"

#include "session_state.h"
#include "session_table.h"
#include "support/app_fixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace pellomar::test {

void press_start(App& app, const QString& name) {
    AppFixture::type(app.widgets.category_entry, name);
    AppFixture::click(app.widgets.start_button);
}

void start_session(App& app, const QString& name) {
    press_start(app, name);
    // A failed QVERIFY returns from this helper only; the calling test runs on.
    QVERIFY(app.session->running);
}

QColor text_colour(const QWidget* widget) {
    // The palette answers for the widget's present state, so a disabled one gives its disabled
    // colour.
    return widget->palette().color(QPalette::WindowText);
}

QColor button_colour(const QPushButton* button) {
    return button->palette().color(QPalette::Button);
}

QColor status_colour(const App& app) {
    return text_colour(app.widgets.status_label);
}

void delete_later_objects() {
    // A null receiver covers every object of this thread; other kinds of posted event stay queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList table_names(const App& app) {
    QStringList names;
    for (const TableEntry& entry : table_entries(app.widgets.tree))
        names.append(entry.log_name);
    return names;
}

} // namespace pellomar::test
