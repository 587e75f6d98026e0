// The compact view: entering and leaving it, its total, its place on the screen, dragging it
// by the timer label and its pop-up menu.
#include "app_state.h"
#include "compact_state.h"
#include "compact_view.h"
#include "session_controller.h"
#include "session_state.h"
#include "support/app_fixture.h"
#include "support/app_helpers.h"
#include "support/change_notice.h"
#include "support/log_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// Three logs, one file in a subfolder and one beside the log folder: 1, 2, 4, 8 and 16 minutes.
void write_logs(AppFixture& fixture) {
    // Each file lasts a different power of two in minutes, so a total tells which files are in it:
    // 7 is 1 + 2 + 4, while 15 would include a/b.txt and 23 would include Outside.txt.
    fixture.write_log("Work.txt", "05-03-25 09:00:00 | 05-03-25 09:01:00 | TIME: 00:01:00\n"
                                  "TOTAL: 00:01:00\n");
    // The log's name is "Work." with its dot; the extension .txt follows it.
    fixture.write_log("Work..txt", "05-03-25 10:00:00 | 05-03-25 10:02:00 | TIME: 00:02:00\n"
                                   "TOTAL: 00:02:00\n");
    fixture.write_log("Other.txt", "05-03-25 11:00:00 | 05-03-25 11:04:00 | TIME: 00:04:00\n"
                                   "TOTAL: 00:04:00\n");
    QDir(fixture.log_folder()).mkdir("a");
    fixture.write_log("a/b.txt", "05-03-25 12:00:00 | 05-03-25 12:08:00 | TIME: 00:08:00\n"
                                 "TOTAL: 00:08:00\n");
    // The file is flushed and closed when it goes out of scope, so its text is on the disk before
    // the caller goes on.
    QFile outside(QDir(fixture.log_folder()).filePath("../Outside.txt"));
    // A failed QVERIFY returns from this helper only; the failure is recorded and the calling test
    // runs on.
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.write("05-03-25 13:00:00 | 05-03-25 13:16:00 | TIME: 00:16:00\nTOTAL: 00:16:00\n");
}

// In global coordinates, because send_mouse takes those and works out the widget's own from them.
QPoint centre_of(const QWidget* widget) {
    return widget->mapToGlobal(widget->rect().center());
}

// A mouse event as the window system delivers it, at a global position.
void send_mouse(QWidget* widget, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
                Qt::MouseButtons held) {
    // The local position comes from where Qt believes the widget to be, so both positions agree. A
    // test that needs them to disagree must build its own event.
    QMouseEvent event(type, widget->mapFromGlobal(QPointF(global)), QPointF(global), button, held,
                      Qt::NoModifier);
    // sendEvent returns after the handlers have run, so the results can be checked on the next
    // line. It delivers to this widget whatever lies under the pointer; a mouse event the widget
    // ignores is passed on to its parent.
    QApplication::sendEvent(widget, &event);
}

// Qt reports the buttons as they are after the press, so the pressed one also counts as held.
void press(QWidget* widget, const QPoint& global, Qt::MouseButton button = Qt::LeftButton) {
    send_mouse(widget, QEvent::MouseButtonPress, global, button, button);
}

// No button causes a motion; the left one among the held buttons is what makes it a drag.
void drag_to(QWidget* widget, const QPoint& global) {
    send_mouse(widget, QEvent::MouseMove, global, Qt::NoButton, Qt::LeftButton);
}

// The released button is named as the cause but is no longer among the held ones.
void release(QWidget* widget, const QPoint& global) {
    send_mouse(widget, QEvent::MouseButtonRelease, global, Qt::LeftButton, Qt::NoButton);
}

// The menu has to open without blocking: the press returns while it is still showing, and the
// state then holds the menu just built.
QMenu* open_menu(App& app) {
    press(app.compact->compact_timer_label, centre_of(app.compact->compact_timer_label),
          Qt::RightButton);
    return app.compact->compact_menu;
}

// Compares the whole caption, symbol included, and gives nullptr when no entry has it. A caption
// changed in the menu has to be changed in the tests too.
QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Uses the area left free by taskbars, on the screen where the main window stands, even while that
// window is hidden.
QPoint centred_on_screen(const App& app) {
    return centred_compact_position(app.widgets.window->screen()->availableGeometry());
}

} // namespace

// Drives the program through its actions, buttons and synthetic mouse events, then compares the
// widgets, the compact state and the session. Each test starts its own AppFixture, so no dragged
// position or session carries over. The clock moves by fixture.time.advance, and the views tick
// every 500 ms of it.
class TestCompactView : public QObject {
    Q_OBJECT

  private slots:
    void entering_and_leaving_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("log"); // the log START takes, empty when it refuses
        QTest::newRow("empty entry: all logs of the folder, nothing below or beside it")
            << ""
            << "TOTAL: 00:07:00"
            << "";
        QTest::newRow("a log with its file") << "Work"
                                             << "TOTAL: 00:01:00"
                                             << "Work";
        QTest::newRow("trailing dot kept: the file Work..txt, while START takes Work")
            << "Work."
            << "TOTAL: 00:02:00"
            << "Work";
        QTest::newRow("blanks around are trimmed") << "  Other  "
                                                   << "TOTAL: 00:04:00"
                                                   << "Other";
        // A log that has no file yet counts as a known zero. That differs from a log that exists
        // but cannot be read, whose total is "TOTAL: --".
        QTest::newRow("a log without a file") << "Missing"
                                              << "TOTAL: 00:00:00"
                                              << "Missing";
        // If the name were used as a path, the total would be the 8 minutes of a/b.txt.
        QTest::newRow("a refused name names no file, a/b.txt exists") << "a/b"
                                                                      << "TOTAL: 00:00:00"
                                                                      << "";
        // Following this path would show the 16 minutes of the file that write_logs puts beside
        // the folder.
        QTest::newRow("a refused name never reaches outside the folder") << "../Outside"
                                                                         << "TOTAL: 00:00:00"
                                                                         << "";
    }
    // Goes through the view twice, first idle and then after START, so the second round also shows
    // that leaving the first time left nothing behind that hinders a new view.
    void entering_and_leaving() {
        QFETCH(QString, typed);
        QFETCH(QString, total);
        QFETCH(QString, log);
        const bool can_start = !log.isEmpty();
        AppFixture fixture;
        write_logs(fixture);
        App& app = fixture.start();
        AppFixture::type(app.widgets.category_entry, typed);
        // Taken before the main window is hidden; it has to come back to the same place and size
        // after both rounds.
        const QRect main_geometry = app.widgets.window->geometry();

        // First round, idle, from the View menu.
        app.widgets.compact_view_action->trigger();
        QVERIFY(app.compact->compact_mode);
        QVERIFY(!app.widgets.window->isVisible());
        QWidget* window = app.compact->compact_window;
        QVERIFY(window && window->isVisible() && window->isWindow());
        // The main window owns the compact one, although the latter is a window of its own on the
        // screen.
        QCOMPARE(window->parent(), app.widgets.window.data());
        const Qt::WindowFlags flags = window->windowFlags();
        // Window types share bits, so the type is masked out and compared as a whole.
        // testFlag(Qt::Tool) would also accept a splash screen, whose bits include those of a tool
        // window.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(window->size(), QSize(270, 85));
        // Equal minimum and maximum sizes keep the window from being resized.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->pos(), centred_on_screen(app));
        QCOMPARE(app.compact->compact_timer_label->text(), QString("⏱ 00:00:00"));
        QCOMPARE(app.compact->compact_timer_label->font().pointSize(), 31);
        QCOMPARE(app.compact->compact_total_label->text(), total);
        QCOMPARE(app.compact->compact_total_label->font().pointSize(), 13);
        // The timer on top, the total right below it, both centred.
        QCOMPARE(app.compact->compact_timer_label->y(), 0);
        // QRect::bottom() is the last row inside the rectangle, so the row right below it is one
        // more.
        QCOMPARE(app.compact->compact_total_label->y(),
                 app.compact->compact_timer_label->geometry().bottom() + 1);
        for (const QLabel* label :
             {app.compact->compact_timer_label.data(), app.compact->compact_total_label.data()}) {
            // The gaps on both sides may differ by one pixel when the space left over is odd: a
            // label 101 wide leaves 169 of 270, which splits into 84 and 85.
            const int left = label->x();
            const int right = 270 - label->x() - label->width();
            QVERIFY2(qAbs(left - right) <= 1, qPrintable(label->objectName()));
        }

        // Entering again while it shows changes nothing.
        enter_compact_view(app);
        // The same object as before, so no second window was built over the first.
        QCOMPARE(app.compact->compact_window.data(), window);

        // The tick keeps an idle timer at zero and reads the total again.
        fixture.time.advance(500);
        QCOMPARE(app.compact->compact_timer_label->text(), QString("⏱ 00:00:00"));
        QCOMPARE(app.compact->compact_total_label->text(), total);

        exit_compact_view(app);
        QVERIFY(!app.compact->compact_mode);
        // The state forgets its widgets at once, while the widgets themselves are deleted later.
        // Code that runs in between, such as a tick, has to find these pointers null.
        QVERIFY(!app.compact->compact_window && !app.compact->compact_timer_label &&
                !app.compact->compact_total_label);
        QVERIFY(app.widgets.window->isVisible());
        QCOMPARE(app.widgets.window->geometry(), main_geometry);
        // Staying on top belongs to the compact window alone and must not stick to the main
        // window.
        QVERIFY(!app.widgets.window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Carries out the deferred deletions. Until then the old window may still be found among
        // the main window's children.
        delete_later_objects();
        QVERIFY(app.widgets.window->findChildren<QWidget*>("compact_window").isEmpty());
        // Leaving again while the full view shows changes nothing.
        exit_compact_view(app);
        QVERIFY(app.widgets.window->isVisible() && !app.compact->compact_mode);

        // Second round, with a session of 90 seconds where the name allows one.
        AppFixture::click(app.widgets.start_button);
        // START must refuse in the rows whose log is empty; the rest of the round then runs with
        // an idle timer.
        QCOMPARE(app.session->running, can_start);
        if (can_start)
            QCOMPARE(app.session->current_category, log);
        fixture.time.advance(90 * 1000);
        enter_compact_view(app);
        QCOMPARE(app.compact->compact_window->pos(), centred_on_screen(app));
        // The running time shows on entry, before any tick of the new view.
        QCOMPARE(app.compact->compact_timer_label->text(),
                 QString(can_start ? "⏱ 00:01:30" : "⏱ 00:00:00"));
        // The total is still that of the files: the 90 seconds of the running session are not in
        // it, as a session reaches its log at STOP.
        QCOMPARE(app.compact->compact_total_label->text(), total);
        // 90.5 seconds have passed; fractions are cut, so the label stays at 00:01:30 until the
        // next half second completes 91.
        fixture.time.advance(500);
        QCOMPARE(app.compact->compact_timer_label->text(),
                 QString(can_start ? "⏱ 00:01:30" : "⏱ 00:00:00"));
        fixture.time.advance(500);
        QCOMPARE(app.compact->compact_timer_label->text(),
                 QString(can_start ? "⏱ 00:01:31" : "⏱ 00:00:00"));

        exit_compact_view(app);
        QVERIFY(app.widgets.window->isVisible());
        QCOMPARE(app.widgets.window->geometry(), main_geometry);
        QCOMPARE(app.session->running, can_start);
        // The entry is locked while a session runs, and leaving the compact view must not unlock
        // it.
        QCOMPARE(app.widgets.category_entry->isEnabled(), !can_start);
        // 91 seconds and two more ticks make 92, so the main window's timer goes on after the
        // compact view has gone.
        fixture.time.advance(2 * 500);
        QCOMPARE(app.widgets.timer_label->text(), QString(can_start ? "⏱ 00:01:32" : "⏱ 00:00:00"));
    }

    void total_follows_the_files_within_one_tick() {
        AppFixture fixture;
        write_logs(fixture);
        App& app = fixture.start();
        AppFixture::type(app.widgets.category_entry, "Work");
        enter_compact_view(app);
        QCOMPARE(app.compact->compact_total_label->text(), QString("TOTAL: 00:01:00"));

        {
            // Created before the files change so that it covers the change. The notification comes
            // in real time while the tests move their clock by hand, so its arrival is checked
            // before the tick.
            const ChangeNotice notice(fixture.log_folder());
            QFile::remove(fixture.log_path("Work"));
            fixture.write_log("Work.txt", "05-03-25 09:00:00 | 05-03-25 10:00:00 | TIME: 01:00:00\n"
                                          "TOTAL: 01:00:00\n");
            QVERIFY(notice.arrived());
        }
        fixture.time.advance(500);
        QCOMPARE(app.compact->compact_total_label->text(), QString("TOTAL: 01:00:00"));

        const ChangeNotice notice(fixture.log_folder());
        QFile::remove(fixture.log_path("Work"));
        QVERIFY(notice.arrived());
        fixture.time.advance(500);
        // With its file gone the log counts as zero, not as unreadable.
        QCOMPARE(app.compact->compact_total_label->text(), QString("TOTAL: 00:00:00"));
    }

    void an_old_log_edited_elsewhere_shows_within_one_tick_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The edit turns the 4 minutes of Other into 5, so all logs go from 1 + 2 + 4 = 7 to 1 + 2
        // + 5 = 8.
        QTest::newRow("all logs") << ""
                                  << "TOTAL: 00:07:00"
                                  << "TOTAL: 00:08:00";
        QTest::newRow("one log") << "Other"
                                 << "TOTAL: 00:04:00"
                                 << "TOTAL: 00:05:00";
    }
    void an_old_log_edited_elsewhere_shows_within_one_tick() {
        QFETCH(QString, typed);
        QFETCH(QString, before);
        QFETCH(QString, after);
        AppFixture fixture;
        write_logs(fixture);
        // Hours old, so that the ticks answer from what they read before.
        const QDateTime old = QDateTime::currentDateTime().addSecs(-3 * 3600);
        // All three logs that make up the empty entry's total are aged, as the count of reads
        // below has to stand still for each of them. "Work." is the file Work..txt.
        for (const char* name : {"Work", "Work.", "Other"}) {
            QFile file(fixture.log_path(name));
            QVERIFY(file.open(QIODevice::ReadWrite));
            // setFileTime needs an open file, which is why each one is opened without being read.
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        App& app = fixture.start();
        *app.log_cache = cache_of_old_logs();
        app.widgets.category_entry->setText(typed);
        enter_compact_view(app);
        fixture.time.advance(500);
        QCOMPARE(app.compact->compact_total_label->text(), before);
        // Counted after the first tick, when the logs have been read; the four ticks that follow
        // must not read any file.
        const qint64 reads = app.log_cache->files_read();
        fixture.time.advance(4 * 500);
        QCOMPARE(app.log_cache->files_read(), reads);

        // Another program's edit keeps the size and puts the time back.
        const ChangeNotice notice(fixture.log_folder());
        // Size and modification time end up as they were, so a comparison of these two alone would
        // miss the edit. The change notice is what has to make the tick read again.
        QFile file(fixture.log_path("Other"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Only the TIME field changes. The times of day still span 4 minutes and the TOTAL line
        // still says 00:04:00, so the expected extra minute shows that the total is added up from
        // the TIME fields.
        QByteArray bytes = file.readAll().replace("TIME: 00:04:00", "TIME: 00:05:00");
        // readAll left the position at the end. Writing from the start replaces the text in place,
        // and as the new text is just as long, nothing of the old one remains behind it.
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(notice.arrived());
        fixture.time.advance(500);
        QCOMPARE(app.compact->compact_total_label->text(), after);
        // One read more in both rows: with an empty entry too, only Other is read again and the
        // two untouched logs are answered from the cache.
        QCOMPARE(app.log_cache->files_read(), reads + 1);
    }

    void a_total_that_cannot_be_read_never_stops_the_tick_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("total");
        QTest::newRow("the log folder removed, empty entry") << ""
                                                             << "TOTAL: 00:07:00";
        // The name exists but is a folder, so it can neither be read as a log nor be taken for a
        // missing one.
        QTest::newRow("a folder named Work.txt") << "Work"
                                                 << "TOTAL: 00:01:00";
    }
    void a_total_that_cannot_be_read_never_stops_the_tick() {
        QFETCH(QString, typed);
        QFETCH(QString, total);
        AppFixture fixture;
        App& app = fixture.start();
        // A session runs, so that the timer shows whether the tick goes on.
        AppFixture::type(app.widgets.category_entry, "Timer");
        AppFixture::click(app.widgets.start_button);
        QVERIFY(app.session->running);
        // The running session has locked the entry, so the text is set directly instead of being
        // typed.
        app.widgets.category_entry->setText(typed);

        // Broken before entering: the window is complete all the same.
        const QString folder = fixture.log_folder();
        if (typed.isEmpty()) {
            QVERIFY(QDir(folder).removeRecursively());
            // Wine defers the removal of a folder until the change notification that watches
            // it lets go; Windows marks it pending and refuses to open it meanwhile.
            if (QFileInfo::exists(folder))
                QSKIP("the removed folder is still there while the program watches it (Wine)");
        } else
            QVERIFY(QDir(folder).mkdir("Work.txt"));
        enter_compact_view(app);
        // An unknown total has its own text; 00:00:00 would claim that the logs are empty.
        QCOMPARE(app.compact->compact_total_label->text(), QString("TOTAL: --"));
        // The menu is the way back to the full view, so it has to work even when the total could
        // not be read.
        QMenu* menu = open_menu(app);
        QVERIFY(menu && menu->isVisible());
        QVERIFY(entry(menu, "⬜ FULL VIEW")->isEnabled());
        menu->close();

        // Two ticks make one second. Both timers must show it, so the failing total stops neither
        // the compact view's update nor the main window's.
        fixture.time.advance(2 * 500);
        QCOMPARE(app.compact->compact_total_label->text(), QString("TOTAL: --"));
        QCOMPARE(app.compact->compact_timer_label->text(), QString("⏱ 00:00:01"));
        QCOMPARE(app.widgets.timer_label->text(), QString("⏱ 00:00:01"));

        // Mended: the next tick shows the total again. A folder made again has no watch yet
        // and is read afresh; the one that stayed is watched, and told.
        if (typed.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
            write_logs(fixture);
        } else {
            const ChangeNotice notice(folder);
            // rmdir removes the empty folder first, because write_logs needs the name Work.txt for
            // a file.
            QVERIFY(QDir(folder).rmdir("Work.txt"));
            write_logs(fixture);
            QVERIFY(notice.arrived());
        }
        fixture.time.advance(500);
        // The session named Timer is still running and adds nothing to the 7 minutes of the files.
        QCOMPARE(app.compact->compact_total_label->text(), total);
        // The third tick makes 1.5 seconds, cut to 00:00:01.
        QCOMPARE(app.compact->compact_timer_label->text(), QString("⏱ 00:00:01"));
    }

    // The corner is the area's own corner plus half of what the 270 × 85 window leaves free: for
    // 1280 × 1024 that is 1010 / 2 = 505 and 939 / 2 = 469.5, cut to 469.
    void centred_position_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("corner");
        QTest::newRow("1920 × 1080: the half of 995 is cut")
            << QRect(0, 0, 1920, 1080) << QPoint(825, 497);
        QTest::newRow("1280 × 1024") << QRect(0, 0, 1280, 1024) << QPoint(505, 469);
        QTest::newRow("800 × 800") << QRect(0, 0, 800, 800) << QPoint(265, 357);
        // Half of 201 - 270 would be negative and put the left edge off the area, so the result
        // stops at the area's corner.
        QTest::newRow("smaller than the window: its corner stays on the area")
            << QRect(0, 0, 201, 84) << QPoint(0, 0);
        // The area's own offset is added after halving: 1040 - 85 = 955, half of it cut to 477,
        // and 40 more make 517.
        QTest::newRow("an area below a taskbar at the top")
            << QRect(0, 40, 1920, 1040) << QPoint(825, 517);
        // The same sum as for 1280 × 1024 above, moved right by 1920: 1920 + 505 = 2425.
        QTest::newRow("a screen right of the first")
            << QRect(1920, 0, 1280, 1024) << QPoint(2425, 469);
    }
    // Calls the calculation with made-up areas, so it covers screens that the machine running the
    // tests does not have.
    void centred_position() {
        QFETCH(QRect, screen);
        QFETCH(QPoint, corner);
        QCOMPARE(centred_compact_position(screen), corner);
    }

    void first_view_opens_centred_on_the_screen() {
        // Run once more on a 1920 × 1080 screen (see CMakeLists.txt).
        const QByteArray expected = qgetenv("PELLOMAR_TEST_SCREEN");
        AppFixture fixture;
        App& app = fixture.start();
        // The full size, not the free area, goes into the expected place below; the two agree on a
        // screen where no taskbar takes space.
        const QSize screen = app.widgets.window->screen()->size();
        // Without the variable the test accepts whatever screen it finds and still checks the
        // centring against its size.
        if (!expected.isEmpty())
            QCOMPARE(QString("%1x%2").arg(screen.width()).arg(screen.height()), QString(expected));
        enter_compact_view(app);
        QCOMPARE(app.compact->compact_window->pos(),
                 QPoint((screen.width() - 270) / 2, (screen.height() - 85) / 2));
        if (screen == QSize(1920, 1080))
            QCOMPARE(app.compact->compact_window->pos(), QPoint(825, 497));
    }

    void a_drag_moves_the_window_as_far_as_the_pointer_data() {
        QTest::addColumn<QPoint>("corner");
        QTest::newRow("somewhere on the screen") << QPoint(300, 200);
        // The origin is a place like any other and must not be mistaken for "never dragged", which
        // the state expresses by an empty optional.
        QTest::newRow("the top-left corner (0, 0)") << QPoint(0, 0);
        // Negative coordinates have to be kept as they are, both during the drag and when the view
        // is entered again.
        QTest::newRow("partly off the screen, left and above") << QPoint(-40, -20);
    }
    void a_drag_moves_the_window_as_far_as_the_pointer() {
        QFETCH(QPoint, corner);
        AppFixture fixture;
        App& app = fixture.start();
        enter_compact_view(app);
        QWidget* window = app.compact->compact_window;
        QLabel* label = app.compact->compact_timer_label;
        const QPoint start = window->pos();

        // Pressed off the label's centre; the first motion, still on the spot, moves nothing.
        const QPoint grab = label->mapToGlobal(QPoint(5, 7));
        press(label, grab);
        // The press stores the pointer's offset from the window's corner. Each motion then puts
        // the corner at the pointer less this offset, which keeps the grabbed spot under the
        // pointer.
        QCOMPARE(QPoint(app.compact->drag_x, app.compact->drag_y), grab - start);
        drag_to(label, grab);
        QCOMPARE(window->pos(), start);
        drag_to(label, grab + QPoint(3, -2));
        QCOMPARE(window->pos(), start + QPoint(3, -2));
        // The window moves as far as the pointer, so the pointer has to travel from the grab by
        // the way from the old corner to the wanted one.
        const QPoint target = grab + (corner - start);
        drag_to(label, target);
        QCOMPARE(window->pos(), corner);
        QCOMPARE(window->size(), QSize(270, 85));
        release(label, target);
        QCOMPARE(app.compact->compact_position, std::optional<QPoint>(corner));

        // A second press soon after arrives as a double click; it starts a drag all the same.
        const QPoint regrab = label->mapToGlobal(QPoint(40, 3));
        send_mouse(label, QEvent::MouseButtonDblClick, regrab, Qt::LeftButton, Qt::LeftButton);
        // The double click has to store a new offset. With that of the first press, taken at (5,
        // 7) in the label, this motion at (40, 3) would shift the window by (35, -4).
        drag_to(label, regrab);
        QCOMPARE(window->pos(), corner);

        // The next compact view opens where the drag left it, unchanged and not fitted.
        exit_compact_view(app);
        enter_compact_view(app);
        QCOMPARE(app.compact->compact_window->pos(), corner);
        exit_compact_view(app);
        // Opening and closing the view without a drag leaves the remembered place as it was.
        QCOMPARE(app.compact->compact_position, std::optional<QPoint>(corner));
    }

    void a_stale_idea_of_the_windows_place_cannot_move_it() {
        // As under a reparenting window manager: the window stands at `real` while Qt still
        // holds (0, 0). The press itself says where the pointer is inside the window.
        AppFixture fixture;
        App& app = fixture.start();
        enter_compact_view(app);
        QWidget* window = app.compact->compact_window;
        QLabel* label = app.compact->compact_timer_label;
        // Makes Qt hold (0, 0) as the window's place, while the events below speak of a window at
        // `real`.
        window->move(0, 0);
        const QPoint real(825, 497);
        // Measured between label and window, so it holds wherever the window stands on the screen.
        const QPoint inside = label->mapTo(window, QPoint(5, 7));
        // Built by hand because send_mouse would work out the local position from the place Qt
        // holds, and the two positions would then not contradict each other.
        QMouseEvent pressed(QEvent::MouseButtonPress, QPointF(5, 7), QPointF(real + inside),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(label, &pressed);
        QCOMPARE(QPoint(app.compact->drag_x, app.compact->drag_y), inside);
        drag_to(label, real + inside + QPoint(3, -2));
        // The corner is the global pointer less the stored offset, (825 + 3, 497 - 2) = (828,
        // 495). Adding the movement to the place Qt holds would give (3, -2).
        QCOMPARE(window->pos(), real + QPoint(3, -2));
        // No release has been sent, so the place is already remembered while the drag goes on.
        QCOMPARE(app.compact->compact_position, std::optional<QPoint>(real + QPoint(3, -2)));
    }

    void only_the_timer_label_takes_the_mouse() {
        AppFixture fixture;
        App& app = fixture.start();
        enter_compact_view(app);
        QWidget* window = app.compact->compact_window;
        const QPoint start = window->pos();

        // The cast gives both entries one type, which a braced list in a range-for needs. An event
        // that the total label ignores goes on to the window, so the first round checks the
        // window's silence as well.
        for (QWidget* target : {static_cast<QWidget*>(app.compact->compact_total_label), window}) {
            const QPoint grab = target == window ? window->mapToGlobal(QPoint(2, 80))
                                                 : centre_of(app.compact->compact_total_label);
            press(target, grab);
            drag_to(target, grab + QPoint(50, 40));
            release(target, grab + QPoint(50, 40));
            press(target, grab, Qt::RightButton);
        }
        QCOMPARE(window->pos(), start);
        // Not even a place is remembered, so the next view would still open centred.
        QVERIFY(!app.compact->compact_position);
        QVERIFY(!app.compact->compact_menu);

        // Motion without the button held is no drag either.
        QLabel* label = app.compact->compact_timer_label;
        // The pointer moves 30 pixels each way, so a handler that did not look at the held buttons
        // would show up as a moved window.
        send_mouse(label, QEvent::MouseMove, centre_of(label) + QPoint(30, 30), Qt::NoButton,
                   Qt::NoButton);
        QCOMPARE(window->pos(), start);
    }

    void menu_entries_follow_the_session_data() {
        QTest::addColumn<bool>("running");
        QTest::newRow("idle: START only") << false;
        QTest::newRow("running: STOP only") << true;
    }
    // Checks the entries once for the session as it was on entry and once more after it has been
    // turned round.
    void menu_entries_follow_the_session() {
        QFETCH(bool, running);
        AppFixture fixture;
        App& app = fixture.start();
        AppFixture::type(app.widgets.category_entry, "Work");
        if (running)
            AppFixture::click(app.widgets.start_button);
        enter_compact_view(app);

        const QPoint pointer = centre_of(app.compact->compact_timer_label);
        QMenu* menu = open_menu(app);
        QVERIFY(menu && menu->isVisible());
        // As a child of the compact window the menu is deleted along with it.
        QCOMPARE(menu->parent(), app.compact->compact_window.data());
        QVERIFY(!menu->isTearOffEnabled());
        // The menu's top-left corner opens at the pointer.
        QCOMPARE(menu->pos(), pointer);
        QStringList texts;
        QList<bool> enabled;
        for (QAction* action : menu->actions()) {
            // A separator has no caption, so a dash is written for it; the comparison then covers
            // its place in the order too. It takes index 3, which is why the checks below skip
            // that number.
            texts << (action->isSeparator() ? QString("—") : action->text());
            enabled << action->isEnabled();
        }
        QCOMPARE(texts, (QStringList{"▶ START", "⏹ STOP", "📝 NOTE…", "—", "⬜ FULL VIEW"}));
        QCOMPARE(enabled[0], !running);
        QCOMPARE(enabled[1], running);
        // A note needs a running session, just as STOP does.
        QCOMPARE(enabled[2], running);
        QVERIFY(enabled[4]);
        menu->close();

        // Built afresh at the next press: the entries follow the session as it is then.
        if (running)
            stop_timer(app);
        else
            start_timer(app);
        QMenu* next = open_menu(app);
        QVERIFY(next != menu);
        // The session was turned round in between, so the expected values are the opposite of
        // those at the first opening.
        QCOMPARE(entry(next, "▶ START")->isEnabled(), running);
        QCOMPARE(entry(next, "⏹ STOP")->isEnabled(), !running);
        next->close();
    }

    void stop_and_start_from_the_menu() {
        AppFixture fixture;
        write_logs(fixture);
        App& app = fixture.start();
        AppFixture::type(app.widgets.category_entry, "Work");
        AppFixture::click(app.widgets.start_button);
        fixture.time.advance(65 * 1000);
        enter_compact_view(app);
        QCOMPARE(app.compact->compact_timer_label->text(), QString("⏱ 00:01:05"));
        QCOMPARE(app.compact->compact_total_label->text(), QString("TOTAL: 00:01:00"));

        // trigger runs the entry's action directly, without a click on the menu.
        entry(open_menu(app), "⏹ STOP")->trigger();
        QVERIFY(!app.session->running);
        // STOP resets the compact timer at once. The total below is checked after a tick, since
        // the tick is what reads the logs again.
        QCOMPARE(app.compact->compact_timer_label->text(), QString("⏱ 00:00:00"));
        // The session starts at 14:07:09 and ends 65 seconds later at 14:08:14. Its line goes
        // above the total, which is written anew: 60 + 65 = 125 seconds, or 00:02:05.
        QCOMPARE(fixture.read_log("Work"),
                 QByteArray("05-03-25 09:00:00 | 05-03-25 09:01:00 | TIME: 00:01:00\n"
                            "05-03-25 14:07:09 | 05-03-25 14:08:14 | TIME: 00:01:05\n"
                            "TOTAL: 00:02:05\n"));
        // Out of sight, the main window was updated as by its own STOP.
        QCOMPARE(app.widgets.status_label->text(), QString("Session saved: 00:01:05 to Work"));
        QCOMPARE(app.widgets.timer_label->text(), QString("⏱ 00:00:00"));
        fixture.time.advance(500);
        QCOMPARE(app.compact->compact_total_label->text(), QString("TOTAL: 00:02:05"));
        QCOMPARE(app.compact->compact_timer_label->text(), QString("⏱ 00:00:00"));

        // START from the menu is the main window's START, with the hidden entry's name.
        entry(open_menu(app), "▶ START")->trigger();
        QVERIFY(app.session->running);
        QCOMPARE(app.session->current_category, QString("Work"));
        QVERIFY(!app.widgets.category_entry->isEnabled());
        // Three ticks make 1.5 seconds, shown as 00:00:01; the new session counts from zero, not
        // from the 65 seconds before.
        fixture.time.advance(3 * 500);
        QCOMPARE(app.compact->compact_timer_label->text(), QString("⏱ 00:00:01"));
        QVERIFY(app.compact->compact_window->isVisible());
    }

    void start_from_the_menu_without_a_name_changes_nothing() {
        AppFixture fixture;
        write_logs(fixture);
        App& app = fixture.start();
        enter_compact_view(app);
        entry(open_menu(app), "▶ START")->trigger();
        QVERIFY(!app.session->running);
        QCOMPARE(app.compact->compact_timer_label->text(), QString("⏱ 00:00:00"));
        // The empty entry that makes START refuse is also what makes the total cover all logs: 1 +
        // 2 + 4 minutes.
        QCOMPARE(app.compact->compact_total_label->text(), QString("TOTAL: 00:07:00"));
        QVERIFY(app.compact->compact_window->isVisible());
        // The refusal went to the hidden status line.
        QCOMPARE(app.widgets.status_label->text(), QString("❌ Log name is required to start!"));
    }

    void full_view_from_the_menu() {
        AppFixture fixture;
        App& app = fixture.start();
        AppFixture::type(app.widgets.category_entry, "Work");
        AppFixture::click(app.widgets.start_button);
        const QRect main_geometry = app.widgets.window->geometry();
        enter_compact_view(app);
        // QPointer turns null when its object is deleted, so these two can tell a hidden window
        // from a deleted one.
        QPointer<QWidget> window = app.compact->compact_window.data();
        QPointer<QMenu> menu = open_menu(app);

        entry(menu, "⬜ FULL VIEW")->trigger();
        QVERIFY(!app.compact->compact_mode);
        QVERIFY(!app.compact->compact_window && !app.compact->compact_menu);
        // Left but not yet deleted. The triggered entry belongs to a menu inside this window, and
        // deleting it at once would destroy the menu while its own signal is still being handled.
        QVERIFY(!window->isVisible());
        QVERIFY(app.widgets.window->isVisible());
        QCOMPARE(app.widgets.window->geometry(), main_geometry);
        delete_later_objects();
        // The menu goes with the window that owns it.
        QVERIFY(!window && !menu);

        // Later ticks and STOP leave the gone compact view alone.
        fixture.time.advance(2 * 500);
        // The session started before the compact view and runs on through it; two ticks make its
        // first second.
        QCOMPARE(app.widgets.timer_label->text(), QString("⏱ 00:00:01"));
        AppFixture::click(app.widgets.stop_button);
        QVERIFY(!app.session->running);
    }

    void closing_the_compact_window_leads_back_to_the_full_view() {
        AppFixture fixture;
        App& app = fixture.start();
        enter_compact_view(app);
        QPointer<QWidget> window = app.compact->compact_window.data();
        // close() returns false because the window refuses the close event. Closing is taken as a
        // wish to leave the compact view, so the program goes on with its main window.
        QVERIFY(!window->close());
        QVERIFY(!app.compact->compact_mode);
        QVERIFY(app.widgets.window->isVisible());
        // The refused close does not keep the window alive: leaving the view has marked it for
        // deletion, which happens here.
        delete_later_objects();
        QVERIFY(!window);
    }
};

QTEST_MAIN(TestCompactView)
#include "test_compact_view.moc"
