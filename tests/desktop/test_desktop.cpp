// The real program on a real desktop: its own Xvfb with openbox, the xcb platform, the real
// event loop, and pointer and key events through the X server. What the offscreen suite cannot
// show: the toolkit's quit and close machinery, placement and frames by the window manager,
// staying on top, modality against real clicks, drags, and a second start.
#include "desktop/x_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <csignal>

using namespace pellomar::test;

namespace {

// Starts the program as a separate process on a private X display and judges it from outside, by
// windows, pixels, files and exit codes. A test makes a Program on the shared session_, finds a
// window by title or size, sends pointer and key input, and polls with wait_until for the effect
// before it goes on. Buttons are found by their fill colour. session_ is started once before the
// tests, and where that fails they are skipped. Some tests also run small driver programs, for
// what the program itself cannot show or be made to do.
const QString MAIN_TITLE = QStringLiteral("Pellomar");
const QString MESSAGE_TITLE = QStringLiteral("Pellomar Message");
const QString QUICK_START_TITLE = QStringLiteral("Pellomar Quick Start");
const QString REPORT_TITLE = QStringLiteral("Pellomar Report");
// The menu bar's cascades, inside the main window.
const QPoint VIEW_MENU(20, 10);
// Menu offsets count from the top-left corner of the client area, without the frame, so the window
// manager's title bar does not shift them.
const QPoint HELP_MENU(70, 10);
// On the compact window's timer label.
const QPoint ON_TIMER_LABEL(135, 25);

QRgb rgb(const char* name) {
    return QColor(name).rgb();
}

} // namespace

// QTest runs only void slots without parameters as tests. The helpers with parameters further down
// therefore are not run by themselves, although they stand among the slots.
class TestDesktop : public QObject {
    Q_OBJECT

    XSession session_;
    // Filled by a failed start and shown again in the skip message of each test.
    QString why_not_;
    // Both init and cleanup look at this, so that without a display nothing is sent to the
    // session.
    bool started_ = false;

    // Opens a cascade of the menu bar and chooses its entry, counted from 1.
    bool choose_from_menu(XWindow main, QPoint cascade, int entry) {
        session_.click(session_.geometry(main).topLeft() + cascade);
        if (!session_.wait_until([&] { return session_.popup_shown(); }))
            return false;
        // The first Down lands on entry 1, so entry 3 takes three. An entry added above another
        // one in the menu changes the numbers the callers pass.
        for (int i = 0; i < entry; ++i)
            session_.key("Down");
        session_.key("Return");
        // Waits until the menu is gone, because a key sent earlier would still go to the menu and
        // not to the window the entry opens.
        return session_.wait_until([&] { return !session_.popup_shown(); });
    }

    // The compact window is known by its size, 270 x 85, among the program's visible windows. A
    // change of that size makes this return 0, which the callers take as no window.
    XWindow compact_window(qint64 pid) const {
        for (const XWindow window : session_.windows_of(pid))
            if (session_.viewable(window) && session_.geometry(window).size() == QSize(270, 85))
                return window;
        return 0;
    }

    XWindow enter_compact_view(qint64 pid, XWindow main) {
        if (!choose_from_menu(main, VIEW_MENU, 3))
            return 0;
        XWindow compact = 0;
        // The result of the wait is not needed: `compact` keeps the answer of the last look, and
        // is still 0 after a timeout. It returns at the first look that finds the window, which
        // the drag test relies on.
        session_.wait_until([&] { return (compact = compact_window(pid)) != 0; });
        return compact;
    }

    // FULL VIEW, the last entry of the compact window's menu.
    bool leave_compact_view(XWindow compact, XWindow main) {
        session_.click(session_.geometry(compact).topLeft() + ON_TIMER_LABEL, 3);
        if (!session_.wait_until([&] { return session_.popup_shown(); }))
            return false;
        // Up in a menu with nothing chosen wraps round to the last entry, so the number of entries
        // does not matter here.
        session_.key("Up");
        session_.key("Return");
        // Both halves are needed: for a moment during the change both windows, or neither, may be
        // on the screen.
        return session_.wait_until(
            [&] { return !session_.viewable(compact) && session_.viewable(main); });
    }

    // Where the colour is drawn inside `area`, once it is drawn.
    std::optional<QPoint> wait_for_colour(const QRect& area, const char* colour) const {
        // Holds the answer of the last look, so a timeout gives nullopt. The first matching pixel
        // counts, whatever it belongs to; where two things share a colour the caller has to narrow
        // `area`.
        std::optional<QPoint> found;
        session_.wait_until([&] {
            found = session_.find_colour(area, rgb(colour));
            return found.has_value();
        });
        return found;
    }

    // The corner of the window's frame, once the window manager has given it one.
    std::optional<QPoint> frame_corner(XWindow window) const {
        QList<long> frame;
        // The window manager sets the extents some time after the window shows. Until there are
        // four numbers, indexing them below would be out of range.
        if (!session_.wait_until([&] {
                frame = session_.frame_extents(window);
                return frame.size() == 4;
            }))
            return std::nullopt;
        // The extents come as left, right, top, bottom, so 0 and 2 lead to the corner. A client
        // area at (400, 300) with extents 1, 1, 24, 1 has its frame's corner at (399, 276).
        return session_.geometry(window).topLeft() - QPoint(int(frame[0]), int(frame[2]));
    }

    // Nothing that should not happen does within this time.
    void settle(int ms = 700) {
        // The condition stays false, so the wait lasts its full time. It goes before a check that
        // something did not happen, which would otherwise pass simply by being too early.
        session_.wait_until([] { return false; }, ms);
    }

  private slots:
    // A display that cannot start is a warning and no failure; init then skips the tests one by
    // one.
    void initTestCase() {
        started_ = session_.start(&why_not_);
        if (!started_)
            qWarning("no real desktop here: %s", qPrintable(why_not_));
    }

    // QTest calls this before every data row, and a skip here keeps the test's body from running.
    void init() {
        if (!started_)
            QSKIP(qPrintable(QStringLiteral("Xvfb with openbox cannot start here: ") + why_not_));
    }

    // Runs after a failed check too, so a cover left by one test does not lie over the windows of
    // the next on the shared display.
    void cleanup() {
        if (started_)
            session_.remove_covers();
    }

    void closing_a_quick_start_window_leaves_the_compact_view_showing_data() {
        QTest::addColumn<bool>("close_box");
        QTest::newRow("its close box, through the window manager") << true;
        QTest::newRow("its CLOSE button") << false;
    }
    // Leaves the program with only the compact window visible and expects it to go on running in
    // that state. Both ways of closing have to end the same, though one comes from the window
    // manager and the other from a click inside the window.
    void closing_a_quick_start_window_leaves_the_compact_view_showing() {
        QFETCH(bool, close_box);
        Program program(session_);
        program.start();
        const XWindow main = program.wait_for_main_window();
        QVERIFY(main);
        QVERIFY(choose_from_menu(main, HELP_MENU, 1));
        XWindow quick_start = 0;
        QVERIFY(session_.wait_until([&] {
            return (quick_start = session_.window_titled(program.pid(), QUICK_START_TITLE)) != 0;
        }));
        // Quick Start had to be opened before this, since its menu is in the main window, which
        // the compact view hides.
        const XWindow compact = enter_compact_view(program.pid(), main);
        QVERIFY(compact);
        QVERIFY(!session_.viewable(main));
        session_.shot("quick-start-over-compact-view");

        if (close_box) {
            session_.close_through_window_manager(quick_start);
        } else {
            const auto button = wait_for_colour(session_.geometry(quick_start), "#C7CAD3");
            QVERIFY(button);
            session_.click(*button);
        }
        QVERIFY(session_.wait_until([&] { return !session_.viewable(quick_start); }));
        // A wrong quit, or a main window that comes back, would follow the closing by a moment, so
        // the checks below wait for it.
        settle();
        session_.shot("quick-start-closed");
        QVERIFY(session_.viewable(compact));
        QVERIFY(!session_.viewable(main));
        QCOMPARE(program.process().state(), QProcess::Running);
        // The way back is still there.
        QVERIFY(leave_compact_view(compact, main));
    }

    // Frame on frame, as the message windows: its own frame, not its client area, where the
    // centring puts it.
    void the_quick_start_window_is_centred_on_the_main_window_by_its_frame() {
        Program program(session_);
        program.start();
        const XWindow main = program.wait_for_main_window();
        QVERIFY(main);
        QVERIFY(choose_from_menu(main, HELP_MENU, 1));
        XWindow quick_start = 0;
        QVERIFY(session_.wait_until([&] {
            return (quick_start = session_.window_titled(program.pid(), QUICK_START_TITLE)) != 0;
        }));
        QList<long> frame;
        QVERIFY(session_.wait_until([&] {
            frame = session_.frame_extents(quick_start);
            return frame.size() == 4;
        }));
        // Having a frame does not mean that the window has come to rest, so its place is read only
        // after a pause.
        settle(300);
        session_.shot("quick-start-over-the-main-window");
        const QList<long> main_frame = session_.frame_extents(main);
        QCOMPARE(main_frame.size(), 4);
        const QPoint main_corner =
            session_.geometry(main).topLeft() - QPoint(int(main_frame[0]), int(main_frame[2]));
        const QPoint corner =
            session_.geometry(quick_start).topLeft() - QPoint(int(frame[0]), int(frame[2]));
        // The sizes are those of the client areas. With equal frames on both windows the frame
        // widths cancel out, which leaves (130, 20); 41 / 2 is rounded down.
        QCOMPARE(corner, main_corner + QPoint((660 - 400) / 2, (531 - 490) / 2));
        QCOMPARE(session_.geometry(quick_start).size(), QSize(400, 490));
    }

    // The guess of a new window's frame once depended on the windows shown before it: after a
    // Quick Start window the next ones landed a title bar lower.
    void windows_after_a_quick_start_window_are_centred_by_their_frames_data() {
        QTest::addColumn<bool>("exit_question");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        QTest::newRow("the support window") << false << "Pellomar Support" << QSize(400, 260);
        QTest::newRow("the exit question") << true << MESSAGE_TITLE << QSize(350, 150);
    }
    void windows_after_a_quick_start_window_are_centred_by_their_frames() {
        QFETCH(bool, exit_question);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        Program program(session_);
        program.start();
        const XWindow main = program.wait_for_main_window();
        QVERIFY(main);
        const std::optional<QPoint> main_corner = frame_corner(main);
        QVERIFY(main_corner);
        QVERIFY(choose_from_menu(main, HELP_MENU, 1));
        XWindow quick_start = 0;
        QVERIFY(session_.wait_until([&] {
            return (quick_start = session_.window_titled(program.pid(), QUICK_START_TITLE)) != 0;
        }));
        // Waits for the Quick Start window to have its frame before it is closed; closed earlier,
        // it could not influence the guess for the next window.
        QVERIFY(frame_corner(quick_start));
        session_.close_through_window_manager(quick_start);
        QVERIFY(session_.wait_until([&] { return !session_.viewable(quick_start); }));
        settle(300);

        // Closing the main window does not end the program here: it opens the question whose place
        // is to be measured.
        if (exit_question)
            session_.close_through_window_manager(main);
        else
            QVERIFY(choose_from_menu(main, HELP_MENU, 3));
        XWindow window = 0;
        QVERIFY(session_.wait_until(
            [&] { return (window = session_.window_titled(program.pid(), title)) != 0; }));
        // This first reading only waits for the frame to exist. The place that counts is read
        // again after the pause.
        const std::optional<QPoint> corner = frame_corner(window);
        QVERIFY(corner);
        settle(300);
        session_.shot(QStringLiteral("after-quick-start-") + QTest::currentDataTag());
        // The support window belongs at (130, 135) from the main frame's corner and the exit
        // question at (155, 190), halves rounded down. The main window's corner was read at the
        // beginning, so it must not have moved since.
        QCOMPARE(*frame_corner(window),
                 *main_corner + QPoint((660 - size.width()) / 2, (531 - size.height()) / 2));
        QCOMPARE(session_.geometry(window).size(), size);
    }

    void the_report_window_exports_its_table_through_the_save_dialog() {
        Program program(session_);
        const QString documents = program.home() + "/Documents";
        QVERIFY(QDir().mkpath(documents + "/Pellomar/Pellomar_Logs"));
        // The session is dated today so that it falls in the current month, the period that the
        // expected file name below carries.
        const QString today = QDate::currentDate().toString("dd-MM-yy");
        QFile log(documents + "/Pellomar/Pellomar_Logs/Acme.txt");
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write((today + " 09:00:00 | " + today + " 10:00:00 | TIME: 01:00:00\n").toUtf8());
        log.close();
        program.start();
        const XWindow main = program.wait_for_main_window();
        QVERIFY(main);
        QVERIFY(choose_from_menu(main, VIEW_MENU, 2));
        XWindow report = 0;
        QVERIFY(session_.wait_until(
            [&] { return (report = session_.window_titled(program.pid(), REPORT_TITLE)) != 0; }));
        settle();
        session_.shot("report-window");

        // Period, Log, Group by, Then by, REFRESH, COPY, then EXPORT CSV…: the save dialog
        // offers the default name in Documents, and Return takes it.
        for (int i = 0; i < 6; ++i)
            session_.key("Tab");
        session_.key("space");
        XWindow dialog = 0;
        QVERIFY(session_.wait_until(
            [&] { return (dialog = session_.window_titled(program.pid(), "Export CSV")) != 0; }));
        // Return is meant for the dialog, so it gets time to take the focus first.
        settle();
        session_.key("Return");
        // The month's last day is the day before the first of the next month: 01-02-27 goes to
        // 01-03-27 and back to 28-02-27. This needs no table of month lengths.
        const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        const QString path = QStringLiteral("%1/Pellomar report %2 to %3.csv")
                                 .arg(documents, first.toString("dd-MM-yy"),
                                      first.addMonths(1).addDays(-1).toString("dd-MM-yy"));
        QVERIFY2(session_.wait_until([&] { return QFile::exists(path); }), qPrintable(path));
        QFile csv(path);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // One session of 3600 s gives 01:00:00 and 1.00 hours, and with a single log the TOTAL row
        // repeats its numbers. The comparison is by bytes, so the UTF-8 mark at the front and the
        // CRLF line ends count too.
        QCOMPARE(csv.readAll(), QByteArray("\xEF\xBB\xBF"
                                           "Log,Sessions,Seconds,Time,Hours\r\n"
                                           "Acme,1,3600,01:00:00,1.00\r\n"
                                           "TOTAL,1,3600,01:00:00,1.00\r\n"));
        QVERIFY(session_.viewable(report));
    }

    void the_compact_window_is_frameless_above_and_centred() {
        Program program(session_);
        program.start();
        const XWindow main = program.wait_for_main_window();
        QVERIFY(main);
        const XWindow compact = enter_compact_view(program.pid(), main);
        QVERIFY(compact);
        // The corner is that of a 270 x 85 window centred on 1920 x 1080: (1920 - 270) / 2 = 825
        // and (1080 - 85) / 2 = 497, rounded down. Another screen size needs other numbers here
        // and in the drag test.
        QCOMPARE(session_.geometry(compact), QRect(825, 497, 270, 85));
        QVERIFY2(session_.wm_state(compact).contains("_NET_WM_STATE_ABOVE"),
                 qPrintable(session_.wm_state(compact).join(' ')));
        // A frameless window may have no extents set at all or four zeros; both pass.
        for (const long extent : session_.frame_extents(compact))
            QCOMPARE(extent, 0L);

        // A window that takes the focus over it stays below it, on the screen as drawn.
        const XWindow cover = session_.cover(QRect(600, 400, 700, 400));
        QVERIFY(session_.wait_until([&] { return session_.active_window() == cover; }));
        settle(300);
        session_.shot("compact-view-above-a-focused-window");
        const QList<XWindow> stacking = session_.stacking();
        // The stacking list runs from bottom to top, so the higher index is the window in front.
        QVERIFY(stacking.indexOf(compact) > stacking.indexOf(cover));
        const QImage screen = session_.screenshot();
        // The point lies inside both windows: the compact one spans x 825 to 1094 and y 497 to
        // 581, the cover x 600 to 1299 and y 400 to 799. Its colour shows which of them is really
        // drawn on top.
        QCOMPARE(QColor(screen.pixel(830, 575)).name(), QString("#aabfde"));
        QVERIFY(leave_compact_view(compact, main));
    }

    void the_compact_window_moves_exactly_with_the_pointer_for_50_rounds() {
        Program program(session_);
        program.start();
        const XWindow main = program.wait_for_main_window();
        QVERIFY(main);
        const QRect main_area = session_.geometry(main);
        // Where the next round must open: the centred place at first, then wherever the last drag
        // left the window.
        QPoint corner(825, 497);
        // Wrong places are collected and not failed at once, so that one run shows whether they
        // happen in a single round or in many. A view that cannot be entered or left still stops
        // the test.
        QStringList faults;
        constexpr int ROUNDS = 50;
        for (int round = 1; round <= ROUNDS; ++round) {
            // Pressed as soon as the window shows: that is when Qt's idea of its place was stale.
            const XWindow compact = enter_compact_view(program.pid(), main);
            QVERIFY2(compact, qPrintable(QString("round %1: no compact window").arg(round)));
            const QPoint opened = session_.geometry(compact).topLeft();
            if (opened != corner)
                faults.append(QString("round %1 opened at (%2, %3), not (%4, %5)")
                                  .arg(round)
                                  .arg(opened.x())
                                  .arg(opened.y())
                                  .arg(corner.x())
                                  .arg(corner.y()));
            // Gives each round its own step, the same in every run, with x from -60 to 60 and y
            // from -40 to 40. Round 1 moves by (-23, 13), round 2 by (14, -15).
            const QPoint step((round * 37) % 121 - 60, (round * 53) % 81 - 40);
            const QPoint grab = opened + ON_TIMER_LABEL;
            session_.move_pointer(grab);
            session_.press(1);
            // Several motions make it a drag and not a jump. The points between are rounded, but
            // only the last one decides where the window must end, so errors that add up along the
            // way show.
            session_.move_pointer(grab + step / 3);
            session_.move_pointer(grab + step / 2);
            session_.move_pointer(grab + step);
            session_.release(1);
            const QPoint wanted = opened + step;
            if (!session_.wait_until([&] { return session_.geometry(compact).topLeft() == wanted; },
                                     2000)) {
                const QPoint landed = session_.geometry(compact).topLeft();
                faults.append(QString("round %1: moved by (%2, %3), the pointer by (%4, %5)")
                                  .arg(round)
                                  .arg(landed.x() - opened.x())
                                  .arg(landed.y() - opened.y())
                                  .arg(step.x())
                                  .arg(step.y()));
                session_.shot(QString("drag-round-%1").arg(round));
            }
            // Takes the place the window really has and not `wanted`, so that one bad drag is not
            // reported again as a wrong opening in the next round.
            corner = session_.geometry(compact).topLeft();
            QVERIFY2(leave_compact_view(compact, main), qPrintable(QString("round %1").arg(round)));
            // The main window comes back where it was.
            if (!session_.wait_until([&] { return session_.geometry(main) == main_area; }, 2000))
                faults.append(QString("round %1: the main window came back at (%2, %3)")
                                  .arg(round)
                                  .arg(session_.geometry(main).x())
                                  .arg(session_.geometry(main).y()));
        }
        qInfo("%d enter-drag-leave rounds, %lld faults", ROUNDS,
              static_cast<long long>(faults.size()));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // A stale place moves nothing any more (above); this is the place itself, as Qt and with it
    // accessibility report it.
    void qt_knows_where_the_compact_window_stands() {
        QProcess driver;
        // The driver opens its windows by itself, so it has to be told the private display and the
        // xcb platform; the environment of this process may name others.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", session_.display_name());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        driver.setProcessEnvironment(environment);
        driver.setProcessChannelMode(QProcess::MergedChannels);
        driver.start(COMPACT_PLACE_DRIVER, {"30"});
        // A round pauses for at least 150 + 20 ms, so 30 rounds take over 5 s, far below this
        // limit.
        QVERIFY(driver.waitForFinished(60000));
        const QByteArray report = driver.readAll().trimmed();
        qInfo("%s", report.constData());
        // The driver exits with 1 for a stale place and with 2 when a window does not show, so 0
        // means that every round was compared and agreed.
        QCOMPARE(driver.exitCode(), 0);
    }

    // Its message wraps onto a second line: both lines are drawn whole, one above the other,
    // inside the label, as the X server shows them.
    void the_away_window_shows_its_whole_message() {
        QProcess driver;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", session_.display_name());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        driver.setProcessEnvironment(environment);
        driver.start(AWAY_WINDOW_DRIVER);
        // The driver prints only when the window stands and has been painted, and then runs on.
        // The test therefore waits for output and not for the end.
        QVERIFY(driver.waitForReadyRead(20000));
        const QList<QByteArray> fields = driver.readLine().trimmed().split(' ');
        // Checked before the fields are used, as an empty or shorter line would be indexed out of
        // range.
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fields[0], QByteArray("label"));
        const QRect label(fields[1].toInt(), fields[2].toInt(), fields[3].toInt(),
                          fields[4].toInt());
        settle(300);
        session_.shot("away-window");
        const QImage screen = session_.screenshot();
        // The rows of the label where text is drawn, in bands of touching rows: one per line.
        QList<QPair<int, int>> lines;
        // QRect's bottom() is the last row inside, top + height - 1, hence the <=; the same goes
        // for right().
        for (int y = label.top(); y <= label.bottom(); ++y) {
            bool ink = false;
            // One pixel darker than grey 80 of 255 marks the row as text, and the loop stops
            // there.
            for (int x = label.left(); x <= label.right() && !ink; ++x)
                ink = qGray(screen.pixel(x, y)) < 80;
            if (!ink)
                continue;
            // A row that touches the last band extends it, any other opens a new one. Text in rows
            // 10 to 20 and 24 to 34 gives {10, 20} and {24, 34}; lines drawn into each other would
            // give a single band and fail the count.
            if (!lines.isEmpty() && lines.back().second == y - 1)
                lines.back().second = y;
            else
                lines.append({y, y});
        }
        // The driver does not end by itself. The picture has been taken by now, so it goes before
        // the checks, which may leave the function.
        driver.kill();
        driver.waitForFinished();
        QCOMPARE(lines.size(), 2);
        // Neither line is cut by the label's edge.
        QVERIFY(lines.front().first > label.top());
        QVERIFY(lines.back().second < label.bottom());
    }

    void closing_the_main_window_asks_first_and_the_question_blocks_it() {
        Program program(session_);
        program.start();
        const XWindow main = program.wait_for_main_window();
        QVERIFY(main);
        // The entry has the focus at start-up.
        session_.type("work");
        // START writes this file, so its absence shows that a click on START had no effect, and
        // its presence that the session began.
        const QString config = program.appdata_folder() + "/config.txt";

        session_.close_through_window_manager(main);
        XWindow question = 0;
        QVERIFY(session_.wait_until([&] {
            return (question = session_.window_titled(program.pid(), MESSAGE_TITLE)) != 0;
        }));
        settle(300);
        session_.shot("exit-question-over-the-main-window");
        QCOMPARE(program.process().state(), QProcess::Running);
        QVERIFY(session_.viewable(main));
        // Centred on the main window, frame on frame.
        const QRect main_area = session_.geometry(main);
        const QRect question_area = session_.geometry(question);
        const QList<long> main_frame = session_.frame_extents(main);
        const QList<long> question_frame = session_.frame_extents(question);
        QCOMPARE(main_frame.size(), 4);
        QCOMPARE(question_frame.size(), 4);
        const QPoint main_corner =
            main_area.topLeft() - QPoint(int(main_frame[0]), int(main_frame[2]));
        const QPoint question_corner =
            question_area.topLeft() - QPoint(int(question_frame[0]), int(question_frame[2]));
        // The offset is (155, 190): half of 660 - 350 and half of 531 - 150, rounded down.
        QCOMPARE(question_corner, main_corner + QPoint((660 - 350) / 2, (531 - 150) / 2));

        // START, left of the question, takes no click while the question shows.
        const QRect left_of_question(main_area.left(), main_area.top(),
                                     question_area.left() - main_area.left(), main_area.height());
        // NO in the question has the same green as START, so the search is kept to the part of the
        // main window left of the question.
        const auto start = wait_for_colour(left_of_question, "#40DC35");
        QVERIFY(start);
        session_.click(*start);
        settle();
        QVERIFY(!QFile::exists(config));
        QVERIFY(session_.viewable(question));

        // NO closes it; then START starts.
        const auto no = wait_for_colour(question_area, "#40DC35");
        QVERIFY(no);
        session_.click(*no);
        QVERIFY(session_.wait_until([&] { return !session_.viewable(question); }));
        // The very point that did nothing before now starts the session, which proves that the
        // earlier click did hit START and was blocked by the question.
        session_.click(*start);
        QVERIFY(session_.wait_until([&] { return QFile::exists(config); }));

        // With the session running the warning asks; discarding ends the program.
        session_.close_through_window_manager(main);
        XWindow warning = 0;
        // Both message windows have the same title. The size tells them apart, 450 x 230 for the
        // warning against 350 x 150 for the exit question, and the wait goes on until it fits.
        QVERIFY(session_.wait_until([&] {
            warning = session_.window_titled(program.pid(), MESSAGE_TITLE);
            return warning && session_.geometry(warning).size() == QSize(450, 230);
        }));
        settle(300);
        session_.shot("running-session-warning");
        const auto discard = wait_for_colour(session_.geometry(warning), "#EB4444");
        QVERIFY(discard);
        session_.click(*discard);
        QVERIFY(program.process().waitForFinished(10000));
        // Discarding must lead to an orderly end, neither a crash nor an error code.
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process().exitCode(), 0);
    }

    // The window with its frame, cut from the screen, under PELLOMAR_DESKTOP_SHOTS.
    void shot_of(XWindow window, const QString& name) const {
        // Does nothing unless the folder is set and the window has its four extents, so the tests
        // run the same with or without pictures.
        const QString folder = qEnvironmentVariable("PELLOMAR_DESKTOP_SHOTS");
        const QList<long> frame = session_.frame_extents(window);
        if (folder.isEmpty() || frame.size() != 4)
            return;
        // adjusted() takes left, top, right, bottom, while the extents come as left, right, top,
        // bottom; hence the order 0, 2, 1, 3. Left and top are negative so that the area grows
        // outwards.
        session_.screenshot()
            .copy(session_.geometry(window).adjusted(int(-frame[0]), int(-frame[2]), int(frame[1]),
                                                     int(frame[3])))
            .save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    // The middle of the table's first row, below its headings.
    std::optional<QPoint> first_row(XWindow main) const {
        // The row is reached from the heading's colour, 26 pixels below the point found. A heading
        // found at (700, 400) gives (700, 426), so the row's height matters here.
        const auto heading = wait_for_colour(session_.geometry(main), "#CBCFFA");
        return heading ? std::optional(*heading + QPoint(0, 26)) : std::nullopt;
    }

    // The table menu of the first row, and its entry counted from 1.
    bool choose_for_first_row(XWindow main, int entry) {
        const auto row = first_row(main);
        if (!row)
            return false;
        session_.click(*row, 3);
        if (!session_.wait_until([&] { return session_.popup_shown(); }))
            return false;
        for (int i = 0; i < entry; ++i)
            session_.key("Down");
        session_.key("Return");
        return session_.wait_until([&] { return !session_.popup_shown(); });
    }

    // Shown, and given the focus by the window manager, so that keys go to it.
    XWindow wait_for_window(const Program& program, const QString& title) {
        XWindow window = 0;
        // Title and focus are asked for in the same look, because keys sent before the focus
        // changes would still reach the main window.
        session_.wait_until([&] {
            return (window = session_.window_titled(program.pid(), title)) != 0 &&
                   session_.active_window() == window;
        });
        settle(200);
        return window;
    }

    // Only the click is done here, not the wait for its effect; callers follow it with a wait for
    // the file it should change. False means that the colour did not appear in time.
    bool click_colour(XWindow window, const char* colour) {
        const auto at = wait_for_colour(session_.geometry(window), colour);
        if (at)
            session_.click(*at);
        return at.has_value();
    }

    // One program goes through all the steps, and each step needs the logs as the one before left
    // them, so the steps cannot be reordered or taken out singly. The log files on disk are the
    // evidence; each change is awaited there before the next menu opens.
    void add_move_note_undo_and_rename_through_the_menus() {
        Program program(session_);
        const QString logs = program.home() + "/Documents/Pellomar/Pellomar_Logs";
        QDir().mkpath(logs);
        const QByteArray work = "01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00\n"
                                "TOTAL: 01:00:00\n";
        QFile file(logs + "/Work.txt");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(work);
        file.close();
        // Opens the file anew on each call, so it can be polled. A missing file reads as empty,
        // which a wait for some content takes as not yet there.
        const auto log = [&](const QString& name) {
            QFile read(logs + "/" + name + ".txt");
            return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
        };
        program.start();
        const XWindow main = program.wait_for_main_window();
        QVERIFY(main);

        // ADD SESSION: the last hour ending now, a note typed after Tab from the stop.
        QVERIFY(choose_for_first_row(main, 4));
        XWindow window = wait_for_window(program, "Pellomar Add Session");
        QVERIFY(window);
        session_.key("Tab");
        session_.type("standup");
        settle(300);
        shot_of(window, "add-session-window");
        QVERIFY(click_colour(window, "#40DC35"));
        // The total line begins with "TOTAL: " and is not counted, so 2 means the old session and
        // the new one.
        QVERIFY(session_.wait_until([&] { return log("Work").count("| TIME: ") == 2; }));
        // The new session's start and stop depend on the clock, so only the end of its line can be
        // compared.
        QVERIFY(log("Work").contains(" | TIME: 01:00:00 | Note: standup\n"));

        // UNDO takes it back byte for byte; then Ctrl+Z in the main window the move below.
        QVERIFY(choose_for_first_row(main, 6));
        QVERIFY(session_.wait_until([&] { return log("Work") == work; }));

        // EDIT SESSION with another log in the Log field moves the session there.
        QVERIFY(choose_for_first_row(main, 2));
        window = wait_for_window(program, "Pellomar Edit Session");
        QVERIFY(window);
        // Back from the stop to the Log field, its text selected whole.
        session_.chord("Shift_L", "Tab");
        session_.chord("Shift_L", "Tab");
        session_.chord("Control_L", "a");
        session_.type("play");
        settle(300);
        shot_of(window, "edit-session-window");
        QVERIFY(click_colour(window, "#40DC35"));
        // The move writes its new log first, then the old one.
        QVERIFY(session_.wait_until([&] { return log("Work") == "TOTAL: 00:00:00\n"; }));
        // Needs no wait of its own: with Work already emptied, the other log must have been
        // written.
        QVERIFY(log("play").contains("01-03-25 09:00:00"));
        session_.click(*first_row(main));
        session_.chord("Control_L", "z");
        // The log play did not exist before the move, so undoing has to remove the file and not
        // leave an empty log behind.
        QVERIFY(session_.wait_until(
            [&] { return log("Work") == work && !QFile::exists(logs + "/play.txt"); }));
        // The same move once more, this time to stay: the steps below record into play and then
        // rename it.
        QVERIFY(choose_for_first_row(main, 2));
        window = wait_for_window(program, "Pellomar Edit Session");
        QVERIFY(window);
        session_.chord("Shift_L", "Tab");
        session_.chord("Shift_L", "Tab");
        session_.chord("Control_L", "a");
        session_.type("play");
        QVERIFY(click_colour(window, "#40DC35"));
        QVERIFY(session_.wait_until([&] { return log("Work") == "TOTAL: 00:00:00\n"; }));

        // A note for the running session, from the same menu: START takes the row's log.
        const auto row = first_row(main);
        QVERIFY(row);
        // Work has no session left, so the first row belongs to play, and the click makes that the
        // log START takes.
        session_.click(*row);
        // The logo at the right has START's green too.
        const QRect buttons = session_.geometry(main).adjusted(0, 0, -250, 0);
        const auto start = wait_for_colour(buttons, "#40DC35");
        QVERIFY(start);
        session_.click(*start);
        // START writes the last-name file.
        QVERIFY(session_.wait_until(
            [&] { return QFile::exists(program.appdata_folder() + "/config.txt"); }));
        const QString autosave = program.appdata_folder() + "/autosave.txt";
        QVERIFY(choose_for_first_row(main, 7));
        window = wait_for_window(program, "Pellomar Note");
        QVERIFY(window);
        session_.type("draft");
        settle(300);
        shot_of(window, "note-window");
        QVERIFY(click_colour(window, "#40DC35"));
        // The note has to reach the autosave while the session still runs, as its last line.
        // Waiting for it also keeps STOP from being clicked before the note is taken over.
        QVERIFY(session_.wait_until([&] {
            QFile saved(autosave);
            return saved.open(QIODevice::ReadOnly) && saved.readAll().endsWith("\nNote: draft\n");
        }));
        // STOP stores it with the session.
        const auto stop = wait_for_colour(buttons, "#FF0000");
        QVERIFY(stop);
        session_.click(*stop);
        // The running session was begun from play's row, so it is stored there together with the
        // note.
        QVERIFY(session_.wait_until([&] { return log("play").contains(" | Note: draft\n"); }));

        // RENAME LOG onto a new name.
        QVERIFY(choose_for_first_row(main, 5));
        window = wait_for_window(program, "Pellomar Rename Log");
        QVERIFY(window);
        session_.type("admin");
        settle(300);
        shot_of(window, "rename-log-window");
        QVERIFY(click_colour(window, "#40DC35"));
        QVERIFY(session_.wait_until([&] { return !QFile::exists(logs + "/play.txt"); }));
        // Both sessions must have come along: the one moved from Work and the one just recorded
        // with its note.
        QVERIFY(log("admin").contains("01-03-25 09:00:00"));
        QVERIFY(log("admin").contains(" | Note: draft\n"));
    }

    void a_second_start_raises_the_running_window_data() {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("minimised") << true;
        QTest::newRow("under a window that has the focus") << false;
    }
    void a_second_start_raises_the_running_window() {
        QFETCH(bool, minimised);
        Program first(session_);
        first.start();
        const XWindow main = first.wait_for_main_window();
        QVERIFY(main);
        XWindow cover = 0;
        if (minimised) {
            // The window must be off the screen before the second start; otherwise the check at
            // the end could pass without anything having been raised.
            session_.minimise(main);
            QVERIFY(session_.wait_until([&] { return !session_.viewable(main); }));
        } else {
            // The cover reaches beyond the client area by 20 pixels, and by 40 at the top for the
            // title bar, so that nothing of the main window shows.
            cover = session_.cover(session_.geometry(main).adjusted(-20, -40, 20, 20));
            QVERIFY(session_.wait_until([&] { return session_.active_window() == cover; }));
        }
        session_.shot(minimised ? "before-second-start-minimised" : "before-second-start-covered");

        // Made from the first one, so that it meets the running instance. It has to end by itself
        // with code 0 and leave the raising to the window already there.
        Program second(session_, first);
        second.start();
        QVERIFY(second.process().waitForFinished(10000));
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY(session_.wait_until(
            [&] { return session_.viewable(main) && session_.active_window() == main; }));
        // In the minimised row there is no cover, `cover` is 0 and there is no order to compare.
        if (cover) {
            const QList<XWindow> stacking = session_.stacking();
            QVERIFY(stacking.indexOf(main) > stacking.indexOf(cover));
        }
        session_.shot("after-second-start");
    }

    void a_box_before_the_main_window_ends_on_a_termination_signal_data() {
        QTest::addColumn<bool>("already_running");
        QTest::newRow("already running, and the running one does not answer") << true;
        QTest::newRow("its folder cannot be written") << false;
    }
    void a_box_before_the_main_window_ends_on_a_termination_signal() {
        QFETCH(bool, already_running);
        Program program(session_);
        QProcess holder;
        QStringList environment;
        QTemporaryDir scratch;
        if (already_running) {
            // The program has not run yet, so the folder the driver is to claim is made here.
            QVERIFY(QDir().mkpath(program.appdata_folder()));
            // Holds the lock and answers no raise request.
            holder.start(SINGLE_INSTANCE_DRIVER, {program.appdata_folder(), "--no-raise"});
            // The program may start only when the lock is held; started sooner, it could claim the
            // folder itself and open its main window.
            QVERIFY(holder.waitForReadyRead(10000));
            QCOMPARE(holder.readAll().trimmed(), QByteArray("claimed"));
        } else {
            // APPDATA names a file: no folder can be made under it.
            QFile file(scratch.filePath("a-file"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            environment.append("APPDATA=" + file.fileName());
        }
        program.start(environment);
        XWindow box = 0;
        // The box is taken by being visible and not by its title: in both cases the program is
        // stopped before its main window, so whatever it shows is the box.
        QVERIFY(session_.wait_until([&] {
            for (const XWindow window : session_.windows_of(program.pid()))
                if (session_.viewable(window))
                    box = window;
            return box != 0;
        }));
        settle(300);
        session_.shot(already_running ? "box-already-running" : "box-folder-cannot-be-written");
        // The box must still be waiting for an answer, or the end measured below would not come
        // from the signal.
        QCOMPARE(program.process().state(), QProcess::Running);

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(::kill(static_cast<pid_t>(program.pid()), SIGTERM), 0);
        QVERIFY(program.process().waitForFinished(5000));
        // A process killed by an unhandled SIGTERM would be reported as CrashExit, so NormalExit
        // shows that the program took the signal and ended itself.
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        qInfo("ended %lld ms after SIGTERM", static_cast<long long>(clock.elapsed()));
        // The holder was started in one of the two rows only, and there it goes on holding the
        // lock until it is killed.
        if (holder.state() != QProcess::NotRunning) {
            holder.kill();
            holder.waitForFinished();
        }
    }
};

QTEST_GUILESS_MAIN(TestDesktop)
#include "test_desktop.moc"
