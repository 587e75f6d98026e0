// Every colour the windows are given, checked by the pixels drawn (QWidget::grab()), never by
// the palette: a style may paint over a palette (Fusion's headings are a gradient from it) or
// ignore it.
#include "app_state.h"
#include "compact_state.h"
#include "compact_view.h"
#include "exit_confirmation.h"
#include "help_windows.h"
#include "look.h"
#include "navigation.h"
#include "session_controller.h"
#include "support/app_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace pellomar;
using pellomar::test::AppFixture;

namespace {

// How many pixels of each colour the widget draws, in all of it or only in `area`.
QMap<QRgb, int> drawn_colours(QWidget* widget, const QRect& area = {}) {
    // One fixed format, so that pixels read alike whatever format the grab comes in.
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A null rectangle, the default, stands for the whole widget.
    if (!area.isNull())
        image = image.copy(area);
    QMap<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    return counts;
}

// Gives the colour with the highest count, which for a button or window is its ground, since
// letters cover less of it. On a tie the lower colour value wins, because the map runs in
// ascending order and only a greater count replaces the best so far. An empty map gives 0.
QRgb commonest(const QMap<QRgb, int>& counts) {
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best;
}

// A null window is passed on as a null button, so a window that did not open ends in the test's
// own check instead of a crash here.
QPushButton* button_in(QWidget* window, const char* name) {
    return window ? window->findChild<QPushButton*>(name) : nullptr;
}

// Searches the main window's descendants, so a secondary window is found only if it is parented
// there. Hidden widgets of the same name are passed over, and null means that none is showing.
QWidget* shown_window(App& app, const char* name) {
    for (QWidget* widget : app.widgets.window->findChildren<QWidget*>(name))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

// Brings the application into the state a row names and gives the widget to look at: one
// branch per row.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
QWidget* widget_for(AppFixture& fixture, App& app, const QString& what) {
    // Goes through the entry and the START button as a user would, so the colours seen are those
    // the application sets itself. The name has to be typed before the click.
    const auto start_session = [&] {
        AppFixture::type(app.widgets.category_entry, "Work");
        AppFixture::click(app.widgets.start_button);
    };
    // The central widget leaves out the menu bar, which has colours of its own.
    if (what == "window")
        return app.widgets.window->centralWidget();
    if (what == "start idle")
        return app.widgets.start_button;
    if (what == "start running") {
        start_session();
        return app.widgets.start_button;
    }
    if (what == "stop at start-up")
        return app.widgets.stop_button;
    if (what == "stop running") {
        start_session();
        return app.widgets.stop_button;
    }
    // A finished session leaves STOP in a third look, apart from start-up and running, so the
    // whole cycle has to be played through.
    if (what == "stop after a session") {
        start_session();
        AppFixture::click(app.widgets.stop_button);
        return app.widgets.stop_button;
    }
    if (what == "search")
        return app.widgets.search_button;
    if (what == "search pressed") {
        // setDown() shows the pressed look without emitting pressed() or clicked(), so no search
        // is set off and the button stays down for the grab.
        app.widgets.search_button->setDown(true);
        return app.widgets.search_button;
    }
    if (what == "view log file")
        return app.widgets.log_button;
    if (what == "open logs")
        return app.widgets.folder_button;
    if (what == "entry locked") {
        start_session();
        return app.widgets.category_entry;
    }
    if (what == "heading")
        return app.widgets.tree->header();
    if (what == "version")
        return app.widgets.version_label;
    // A fresh fixture has no log called "Missing", so the lookup fails and the status line reports
    // it.
    if (what == "not found") {
        AppFixture::type(app.widgets.category_entry, "Missing");
        on_enter(app);
        return app.widgets.status_label;
    }
    // The name becomes a file name, which a slash cannot be part of, so the start is turned down
    // and the status line turns to its refusal colour.
    if (what == "refused") {
        AppFixture::type(app.widgets.category_entry, "a/b");
        start_timer(app);
        return app.widgets.status_label;
    }
    if (what == "saved") {
        start_session();
        AppFixture::click(app.widgets.stop_button);
        return app.widgets.status_label;
    }
    if (what == "refreshed") {
        refresh_table(app);
        return app.widgets.status_label;
    }
    // The menu is never opened: grab() renders a hidden widget too.
    if (what == "view menu")
        return app.widgets.view_menu;
    // Rows whose names start alike share one branch, which opens the window once and then picks
    // the part to look at by the rest of the name.
    if (what.startsWith("compact")) {
        enter_compact_view(app);
        return app.compact->compact_window;
    }
    if (what.startsWith("quick start")) {
        open_readme_window(app);
        QWidget* window = shown_window(app, "readme_window");
        // The viewport is the text area alone, without the frame and scroll bars of the box around
        // it.
        if (what == "quick start text")
            return window->findChild<QPlainTextEdit*>("readme_text")->viewport();
        if (what == "quick start close")
            return button_in(window, "close_button");
        return window;
    }
    if (what.startsWith("support")) {
        show_report_issue(app);
        QWidget* window = shown_window(app, "report_window");
        if (what == "support web link")
            return window->findChild<QLabel*>("web_link");
        return window;
    }
    if (what.startsWith("exit question")) {
        // This call has to return while the question is still open: one that waited for an answer
        // would hold the test here, before the window could be looked up.
        show_normal_exit_message(app);
        QWidget* window = shown_window(app, "exit_question");
        // The comparison is case-sensitive, and any ending other than "YES" yields the NO button.
        return what.endsWith("YES") ? button_in(window, "yes_button")
                                    : button_in(window, "no_button");
    }
    if (what.startsWith("running warning")) {
        // The warning concerns a running session, so one is started before it is asked for.
        start_session();
        show_running_exit_message(app);
        QWidget* window = shown_window(app, "running_exit_warning");
        if (what.endsWith("stay"))
            return button_in(window, "stay_button");
        return what.endsWith("save") ? button_in(window, "save_exit_button")
                                     : button_in(window, "discard_exit_button");
    }
    if (what.startsWith("recovery")) {
        // The recovery window opens at start-up over a fresh application on the same folders.
        QDir().mkpath(fixture.appdata() + "/Pellomar");
        // The autosave must be in place before the restart, since it is what makes the recovery
        // window appear. Its times agree with each other: from 14:07:09 to 15:12:09 is the
        // 01:05:00 of the last line. If it cannot be written, null fails the row.
        QFile autosave(fixture.appdata() + "/Pellomar/autosave.txt");
        if (!autosave.open(QIODevice::WriteOnly) ||
            autosave.write("Work\n05-03-25 14:07:09\n05-03-25 15:12:09\n01:05:00\n") < 0)
            return nullptr;
        // Closing flushes the text to disk; until then the restarted application might find an
        // empty file.
        autosave.close();
        // From here on the returned application counts; the window belongs to it and not to the
        // `app` passed in.
        App& restarted = fixture.restart();
        QWidget* window = shown_window(restarted, "recovery_window");
        if (what.endsWith("save"))
            return button_in(window, "save_session_button");
        // "recovery drop" matches neither ending and so gets the button that discards the session.
        return what.endsWith("view") ? button_in(window, "save_view_button")
                                     : button_in(window, "dont_save_button");
    }
    // A name that no branch knows ends here, and the caller's check on the widget fails the row.
    return nullptr;
}

} // namespace

// One table-driven test covers the fixed colours, with widget_for() setting the scene and
// drawn_colours() counting the result; a second follows the table's frame as the focus arrives.
class TestColoursAsDrawn : public QObject {
    Q_OBJECT

  private slots:
    // "what" selects the branch in widget_for(), "ground" is the colour that must be the
    // commonest, and "text" one that must also appear. An empty text skips that second check.
    // Colours may be given as hex or by name.
    void every_colour_is_drawn_as_given_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("ground");
        QTest::addColumn<QString>("text");
        QTest::newRow("window background") << "window"
                                           << "#AABFDE"
                                           << "black";
        QTest::newRow("START idle") << "start idle"
                                    << "#40DC35"
                                    << "black";
        QTest::newRow("START while running") << "start running"
                                             << "lightgray"
                                             << "";
        // STOP has two different greys: #C6C6C6 before any session, and lightgray, which is
        // #D3D3D3, once one has ended. A change that merges the two states fails one of these
        // rows.
        QTest::newRow("STOP at start-up") << "stop at start-up"
                                          << "#C6C6C6"
                                          << "black";
        QTest::newRow("STOP while running") << "stop running"
                                            << "red"
                                            << "white";
        QTest::newRow("STOP after a session") << "stop after a session"
                                              << "lightgray"
                                              << "black";
        QTest::newRow("SEARCH") << "search"
                                << "#30B0FF"
                                << "black";
        QTest::newRow("SEARCH pressed") << "search pressed"
                                        << "#27293F"
                                        << "white";
        QTest::newRow("VIEW LOG FILE") << "view log file"
                                       << "#B1CDDC"
                                       << "black";
        QTest::newRow("OPEN LOGS") << "open logs"
                                   << "#6AB9D9"
                                   << "black";
        QTest::newRow("entry locked while running") << "entry locked"
                                                    << "#E5E5E5"
                                                    << "gray";
        QTest::newRow("headings") << "heading"
                                  << "#CBCFFA"
                                  << "black";
        // The label's ground is the window's own #AABFDE, so this row also fails if the label gets
        // a background of its own.
        QTest::newRow("version label") << "version"
                                       << "#AABFDE"
                                       << "gray";
        // The four status rows share one ground and differ in the text colour alone. Saved and
        // refreshed are close but distinct greens, so the exact value matters.
        QTest::newRow("status not found") << "not found"
                                          << "#AABFDE"
                                          << "#091580";
        QTest::newRow("status refused") << "refused"
                                        << "#AABFDE"
                                        << "#BA0606";
        QTest::newRow("status saved") << "saved"
                                      << "#AABFDE"
                                      << "#1E7912";
        QTest::newRow("status refreshed") << "refreshed"
                                          << "#AABFDE"
                                          << "#186E0D";
        QTest::newRow("View menu") << "view menu"
                                   << "white"
                                   << "black";
        QTest::newRow("compact window") << "compact"
                                        << "#AABFDE"
                                        << "black";
        // No text colour is given because just a narrow strip at the window's left edge is
        // examined, where no writing is expected.
        QTest::newRow("Quick Start window") << "quick start"
                                            << "#AABFDE"
                                            << "";
        QTest::newRow("Quick Start text") << "quick start text"
                                          << "#DCE6F5"
                                          << "black";
        QTest::newRow("Quick Start CLOSE") << "quick start close"
                                           << "#C7CAD3"
                                           << "black";
        QTest::newRow("support window") << "support"
                                        << "#AABFDE"
                                        << "black";
        QTest::newRow("support web link") << "support web link"
                                          << "#AABFDE"
                                          << "blue";
        QTest::newRow("exit question YES") << "exit question YES"
                                           << "#EB4444"
                                           << "black";
        QTest::newRow("exit question NO") << "exit question NO"
                                          << "#40DC35"
                                          << "black";
        QTest::newRow("running warning stay") << "running warning stay"
                                              << "#40DC35"
                                              << "black";
        QTest::newRow("running warning save") << "running warning save"
                                              << "#DADA08"
                                              << "black";
        QTest::newRow("running warning discard") << "running warning discard"
                                                 << "#EB4444"
                                                 << "black";
        QTest::newRow("recovery save") << "recovery save"
                                       << "#40DC35"
                                       << "black";
        QTest::newRow("recovery save and view") << "recovery view"
                                                << "#87CEEB"
                                                << "black";
        QTest::newRow("recovery don't save") << "recovery drop"
                                             << "#EB4444"
                                             << "black";
    }
    // Every row starts a fresh application, so a scene may leave a session running or a window
    // open without disturbing the next.
    void every_colour_is_drawn_as_given() {
        QFETCH(QString, what);
        QFETCH(QString, ground);
        QFETCH(QString, text);
        AppFixture fixture;
        App& app = fixture.start();
        QWidget* widget = widget_for(fixture, app, what);
        // Catches an unknown row name, a window that did not open and an autosave that could not
        // be written.
        QVERIFY(widget);
        // The Quick Start's text box covers most of it: its margin shows the window's own.
        const QRect area = what == "quick start" ? QRect(0, 0, 8, widget->height()) : QRect();
        const QMap<QRgb, int> colours = drawn_colours(widget, area);
        // Passing both sides through QColor::name() brings them to one spelling: "lightgray"
        // becomes "#d3d3d3" and "#AABFDE" becomes "#aabfde".
        QCOMPARE(QColor(commonest(colours)).name(), QColor(ground).name());
        // Text is smoothed at its edges; the body of the strokes has the colour itself.
        if (!text.isEmpty())
            QVERIFY2(colours.value(QColor(text).rgb()) >= 8,
                     qPrintable(QString("%1 pixels of %2")
                                    .arg(colours.value(QColor(text).rgb()))
                                    .arg(QColor(text).name())));
    }

    void the_table_shows_when_it_holds_the_keyboard_focus() {
        AppFixture fixture;
        // One session of five minutes gives the table a row; with an empty table the closing check
        // on currentItem() would hold trivially.
        fixture.write_log("Work.txt", "05-03-25 09:00:00 | 05-03-25 09:05:00 | TIME: 00:05:00\n"
                                      "TOTAL: 00:05:00\n");
        App& app = fixture.start();
        app.widgets.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.widgets.window));
        // Reads the leftmost pixel at half height, which lies on the frame and clear of the
        // corners. Each call grabs the table anew, so the same lambda serves before and after the
        // focus moves.
        const auto frame_colour = [&app] {
            const QImage image = app.widgets.tree->grab().toImage();
            return QColor(image.pixel(0, image.height() / 2)).name();
        };
        // Has to be read before the Tab presses begin; if the table held the focus already, its
        // frame would be black and the comparison further down would fail.
        const QString unfocused = frame_colour();
        app.widgets.category_entry->setFocus(Qt::OtherFocusReason);
        // The table is reached by Tab, as a keyboard user reaches it. The limit of ten ends the
        // loop if the focus never gets there, and the next check then reports it.
        for (int tabs = 0; tabs < 10 && !app.widgets.tree->hasFocus(); ++tabs)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(app.widgets.tree->hasFocus());
        QCOMPARE(frame_colour(), QString("#000000"));
        // Black after the focus arrives proves little by itself; the frame must also have been
        // another colour before.
        QVERIFY(unfocused != "#000000");
        // Focus shows on the frame alone: no row became current.
        QVERIFY(!app.widgets.tree->currentItem());
    }
};

// Supplies main() with a QApplication, which grabbing widgets needs. The .moc file is included
// after the class because its Q_OBJECT stands in a .cpp file.
QTEST_MAIN(TestColoursAsDrawn)
#include "test_colours_as_drawn.moc"
