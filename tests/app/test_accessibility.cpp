// What a screen reader and a keyboard user get of the main window: the accessibility tree with
// the controls' names and roles, the Tab order, and buttons pressed from the keyboard.
#include "app_state.h"
#include "compact_view.h"
#include "help_windows.h"
#include "report_window.h"
#include "session_state.h"
#include "support/app_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <map>

using namespace pellomar;
using pellomar::test::AppFixture;

namespace {

// Both fields are copied out of the interface during the walk, so the finished map can be read
// without touching the accessibility tree again.
struct Node {
    QString name;
    QAccessible::Role role;
};

// Every interface below the root, by the object name of its object (unnamed ones skipped);
// the tree is walked through child(), as an assistive technology walks it.
void collect(QAccessibleInterface* iface, std::map<QString, Node>& nodes, int depth = 0) {
    // A tree that loops back on itself would otherwise recurse until the stack ran out. The macro
    // marks the test as failed but returns from this call alone; the callers above carry on with
    // their loops.
    QVERIFY2(depth < 20, "accessibility tree does not end");
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        // An index below childCount() may still give null; that slot is passed over.
        if (!child)
            continue;
        // An interface need not have a QObject behind it, so object() is tested before its name is
        // read. When two objects share a name, the one visited later replaces the earlier.
        if (child->object() && !child->object()->objectName().isEmpty())
            nodes[child->object()->objectName()] = {child->text(QAccessible::Name), child->role()};
        // The descent does not depend on the child having been recorded, so a named control inside
        // an unnamed container is still found.
        collect(child, nodes, depth + 1);
    }
}

// The object names of the controls below iface that a screen reader would announce without a
// name; the texts of the menu entries on the way, if asked for.
QStringList unnamed_controls(QAccessibleInterface* iface, QStringList* menu_entries = nullptr) {
    // The root itself is not judged, just what lies below it; a caller who cares about the root's
    // own name has to check it separately.
    QStringList unnamed;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (!child)
            continue;
        const QString name = child->text(QAccessible::Name);
        // Five roles must carry a name. Containers and other roles may be nameless, but their
        // children are still visited after the switch.
        switch (child->role()) {
        case QAccessible::Button:
        case QAccessible::EditableText:
        case QAccessible::StaticText:
        case QAccessible::Graphic:
        case QAccessible::Tree:
            if (name.isEmpty())
                unnamed << child->object()->objectName();
            break;
        // A menu entry without a text is not put in the unnamed list; it shows up as an empty
        // string among the menu entries, where the caller's comparison catches it.
        case QAccessible::MenuItem:
            if (menu_entries)
                *menu_entries << name;
            break;
        default:
            break;
        }
        // The recursion comes after the entry itself has been noted, so a menu's title stands
        // before its entries: "View", then "Refresh Table 🔄".
        unnamed << unnamed_controls(child, menu_entries);
    }
    return unnamed;
}

// The key goes to whatever holds the focus at that moment, so repeated calls walk the Tab order.
// The window must be active first, or focusWidget() may be null.
void press_tab() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

// Keyboard focus exists only in the active window, so tests that read focusWidget() or hasFocus()
// call this first. A failed wait marks the test as failed but returns to the caller, which goes
// on.
void make_active(QMainWindow* window) {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

} // namespace

// Each test builds its own AppFixture, so a session or a focus change never carries over to the
// next row. A function ending in _data supplies the rows for the test of the same name without
// that ending.
class TestAccessibility : public QObject {
    Q_OBJECT

  private slots:
    // Expected texts are those of a fresh start: zero totals, a zero timer, and the fixture's
    // clock at its opening moment. An empty name, as for the menu bar, means that just the role is
    // compared.
    void controls_are_in_the_tree_with_names_and_roles_data() {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        // The object name doubles as the row's name, so a failure says which control it concerns.
        // The role travels as an int and is compared as one.
        const auto row = [](const char* object, const QString& name, QAccessible::Role role) {
            QTest::newRow(object) << QString(object) << name << int(role);
        };
        row("category_entry", "Log name", QAccessible::EditableText);
        row("search_button", "🔍 SEARCH", QAccessible::Button);
        row("start_button", "▶ START", QAccessible::Button);
        row("stop_button", "⏹ STOP", QAccessible::Button);
        row("log_button", "📄 VIEW LOG FILE", QAccessible::Button);
        row("folder_button", "📂 OPEN LOGS", QAccessible::Button);
        row("logo_label", "Pellomar logo", QAccessible::Graphic);
        row("version_label", "Pellomar", QAccessible::StaticText);
        row("total_label", "TOTAL: 00:00:00", QAccessible::StaticText);
        row("timer_label", "⏱ 00:00:00", QAccessible::StaticText);
        row("status_label", "Enter Log name and press START to begin", QAccessible::StaticText);
        row("tree", "Recent sessions", QAccessible::Tree);
        row("total_logs_label", "TOTAL LOGS: 0", QAccessible::StaticText);
        row("total_sessions_label", "TOTAL SESSIONS: 0", QAccessible::StaticText);
        row("bottom_datetime_label", "05-03-2025  |  14:07:09", QAccessible::StaticText);
        row("menu_bar", "", QAccessible::MenuBar);
    }

    void controls_are_in_the_tree_with_names_and_roles() {
        QFETCH(QString, object);
        QFETCH(QString, name);
        QFETCH(int, role);
        AppFixture fixture;
        App& app = fixture.start();
        std::map<QString, Node> nodes;
        collect(QAccessible::queryAccessibleInterface(app.widgets.window), nodes);

        // This has to come before the lookups by [], which would insert an empty Node for a
        // missing name and hide the real reason for the failure.
        QVERIFY2(nodes.count(object), "not reachable from the main window");
        if (!name.isEmpty())
            QCOMPARE(nodes[object].name, name);
        QCOMPARE(int(nodes[object].role), role);
    }

    void every_control_and_menu_entry_has_a_name() {
        AppFixture fixture;
        App& app = fixture.start();
        QStringList menu_entries;
        QCOMPARE(unnamed_controls(QAccessible::queryAccessibleInterface(app.widgets.window),
                                  &menu_entries),
                 QStringList());
        // Comparing the whole list checks the order as well: a new, renamed or moved menu entry
        // needs a change here.
        QCOMPARE(menu_entries,
                 QStringList({"View", "Refresh Table 🔄", "Report 📊", "Compact View ↓", "Help",
                              "Quick Start 🚀", "View Readme 📄", "Report an issue ⚠️"}));
    }

    // "report_window" is the object name of the support window; the window with the time report is
    // called "time_report_window".
    void secondary_windows_name_their_controls_data() {
        QTest::addColumn<QString>("window_name");
        QTest::newRow("compact view") << "compact_window";
        QTest::newRow("Quick Start") << "readme_window";
        QTest::newRow("support") << "report_window";
        QTest::newRow("Report") << "time_report_window";
    }

    // The last branch takes any name not listed above it, so a row for a further window needs its
    // own branch.
    void secondary_windows_name_their_controls() {
        QFETCH(QString, window_name);
        AppFixture fixture;
        App& app = fixture.start();
        if (window_name == "compact_window")
            enter_compact_view(app);
        else if (window_name == "readme_window")
            open_readme_window(app);
        else if (window_name == "time_report_window")
            open_report_window(app);
        else
            show_report_issue(app);
        // Secondary windows are looked for among the top-level widgets, and a hidden one of the
        // same name does not count.
        QWidget* window = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == window_name && top->isVisible())
                window = top;
        QVERIFY(window);

        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(window);
        QVERIFY(!iface->text(QAccessible::Name).isEmpty());
        QCOMPARE(unnamed_controls(iface), QStringList());
    }

    void tab_runs_entry_search_start_stop_log_folder_table_and_round() {
        AppFixture fixture;
        App& app = fixture.start();
        make_active(app.widgets.window);
        app.widgets.category_entry->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), app.widgets.category_entry);

        QStringList order;
        // Six controls follow the entry, so the seventh Tab must come back to it and prove that
        // the order is a ring.
        for (int i = 0; i < 7; ++i) {
            press_tab();
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, QStringList({"search_button", "start_button", "stop_button", "log_button",
                                     "folder_button", "tree", "category_entry"}));

        // The loop has left the focus on the entry; one step backwards must reach the table, the
        // last stop before it.
        QTest::keyClick(app.widgets.category_entry, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), app.widgets.tree);
    }

    void focused_buttons_start_and_stop_from_the_keyboard_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter);
    }

    void focused_buttons_start_and_stop_from_the_keyboard() {
        QFETCH(int, key);
        AppFixture fixture;
        App& app = fixture.start();
        make_active(app.widgets.window);
        app.widgets.category_entry->setFocus(Qt::TabFocusReason);
        AppFixture::type(app.widgets.category_entry, "Work");
        // Two Tabs from the entry: the first lands on SEARCH, the second on START.
        press_tab();
        press_tab();
        QCOMPARE(QApplication::focusWidget(), app.widgets.start_button);

        QTest::keyClick(app.widgets.start_button, Qt::Key(key));
        QVERIFY(app.session->running);
        // The fixture's clock is moved by 5000 ms instead of waiting, which is the 00:00:05
        // expected at the end of the log.
        fixture.time.advance(5000);
        // Focus is set directly, so this step does not depend on the Tab order while a session
        // runs.
        app.widgets.stop_button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(app.widgets.stop_button, Qt::Key(key));
        QVERIFY(!app.session->running);
        QVERIFY(fixture.read_log("Work").endsWith("TOTAL: 00:00:05\n"));
    }

    void a_focused_button_shows_it_data() {
        QTest::addColumn<QString>("object");
        for (const char* name :
             {"search_button", "start_button", "stop_button", "log_button", "folder_button"})
            QTest::newRow(name) << QString(name);
    }

    void a_focused_button_shows_it() {
        QFETCH(QString, object);
        AppFixture fixture;
        App& app = fixture.start();
        make_active(app.widgets.window);
        auto* button = app.widgets.window->findChild<QPushButton*>(object);
        // The entry takes the focus first, so the picture below is sure to show the button without
        // it.
        app.widgets.category_entry->setFocus(Qt::TabFocusReason);
        const QImage unfocused = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        // Any differing pixel is enough; how the focus is marked is left open.
        QVERIFY(button->grab().toImage() != unfocused);
    }

    void the_keyboard_reaches_the_menu_bar_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("F10") << int(Qt::Key_F10);
        QTest::newRow("Alt pressed and released alone") << int(Qt::Key_Alt);
    }

    void the_keyboard_reaches_the_menu_bar() {
        QFETCH(int, key);
        AppFixture fixture;
        App& app = fixture.start();
        make_active(app.widgets.window);
        app.widgets.category_entry->setFocus(Qt::TabFocusReason);
        // Without this check, an entry already active before the key press would let the last
        // comparison pass.
        QVERIFY(!app.widgets.menu_bar->activeAction());

        // keyClick() sends both press and release, which the Alt row needs: Alt opens the menu bar
        // when it is let go with no other key in between.
        QTest::keyClick(app.widgets.category_entry, Qt::Key(key));
        QCOMPARE(app.widgets.menu_bar->activeAction(), app.widgets.view_menu->menuAction());
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
