// The production seams themselves, which every other test replaces: the clock against the
// system's, the scheduler on a real event loop (its calls in due order, once each, a
// cancelled or dropped call never), and the desktop handing paths and links to the desktop
// services. No assertion here depends on how fast the machine is: a call is shown not to
// run by a later call that did.
#include "seams.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QList>
#include <QTest>
#include <QUrl>
#include <cmath>
#include <memory>
#include <vector>

using namespace pellomar;

namespace {

// Runs the event loop until flag is set; the bound is only against a hang.
bool wait_for(const bool& flag) {
    return QTest::qWaitFor([&flag] { return flag; }, 10000);
}

} // namespace

// Stands in for the desktop's file manager, browser and mail program.
class UrlCatcher : public QObject {
    Q_OBJECT

  public:
    QList<QUrl> urls;
    Q_INVOKABLE void take(const QUrl& url) { urls << url; }
};

class TestSeams : public QObject {
    Q_OBJECT

  private slots:
    void the_clock_reads_the_system_time_with_milliseconds() {
        const Clock clock = production_seams().clock;
        const qint64 before_ms = QDateTime::currentMSecsSinceEpoch();
        const double now = clock.now_seconds();
        const qint64 after_ms = QDateTime::currentMSecsSinceEpoch();
        // Whole seconds would fall below before_ms whenever it is not a round second.
        QVERIFY2(now * 1000.0 >= double(before_ms) - 0.5 && now * 1000.0 <= double(after_ms) + 0.5,
                 qPrintable(QString::number(now, 'f', 3)));
    }

    void the_local_time_is_local_in_whole_seconds() {
        const Clock clock = production_seams().clock;
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime local = clock.local_now();
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(local.timeSpec(), Qt::LocalTime);
        QCOMPARE(local.time().msec(), 0);
        QVERIFY(local.toSecsSinceEpoch() >= before.toSecsSinceEpoch());
        QVERIFY(local.toSecsSinceEpoch() <= after.toSecsSinceEpoch());
    }

    void calls_run_on_the_event_loop_in_the_order_they_come_due() {
        const Scheduler scheduler = production_seams().scheduler;
        std::vector<int> ran;
        bool last = false;
        scheduler.after(60, [&] {
            ran.push_back(60);
            last = true;
        });
        scheduler.after(0, [&] { ran.push_back(0); });
        scheduler.after(20, [&] { ran.push_back(20); });
        QVERIFY2(ran.empty(), "a call ran before the event loop did");
        QVERIFY(wait_for(last));
        QCOMPARE(ran, (std::vector<int>{0, 20, 60}));
    }

    void a_call_runs_once() {
        const Scheduler scheduler = production_seams().scheduler;
        int runs = 0;
        bool later = false;
        scheduler.after(0, [&] { ++runs; });
        scheduler.after(40, [&] { later = true; });
        QVERIFY(wait_for(later));
        QCOMPARE(runs, 1);
    }

    void a_cancelled_call_never_runs_and_the_others_do() {
        const Scheduler scheduler = production_seams().scheduler;
        bool cancelled_ran = false;
        bool kept_ran = false;
        bool last = false;
        const TimerHandle doomed = scheduler.after(10, [&] { cancelled_ran = true; });
        const TimerHandle kept = scheduler.after(20, [&] { kept_ran = true; });
        scheduler.after(50, [&] { last = true; });
        QVERIFY(doomed != kept);
        scheduler.cancel(doomed);
        QVERIFY(wait_for(last));
        QVERIFY2(!cancelled_ran, "the cancelled call ran");
        QVERIFY(kept_ran);
    }

    // The temporary status message's pattern: each new call cancels its predecessor.
    void a_call_replaced_from_inside_another_call_is_the_only_one_left() {
        const Scheduler scheduler = production_seams().scheduler;
        std::vector<int> ran;
        bool last = false;
        TimerHandle pending = scheduler.after(30, [&] { ran.push_back(1); });
        scheduler.after(0, [&] {
            scheduler.cancel(pending);
            pending = scheduler.after(40, [&] { ran.push_back(2); });
        });
        scheduler.after(80, [&] { last = true; });
        QVERIFY(wait_for(last));
        QCOMPARE(ran, std::vector<int>{2});
    }

    // Both due in the same pass of the event loop: the second timer must be stopped, not only
    // marked for deletion.
    void a_call_cancelled_by_one_due_at_the_same_moment_never_runs() {
        const Scheduler scheduler = production_seams().scheduler;
        bool cancelled_ran = false;
        bool last = false;
        TimerHandle second = 0;
        scheduler.after(0, [&] { scheduler.cancel(second); });
        second = scheduler.after(0, [&] { cancelled_ran = true; });
        scheduler.after(30, [&] { last = true; });
        QVERIFY(wait_for(last));
        QVERIFY2(!cancelled_ran, "the cancelled call ran");
    }

    void cancelling_a_fired_cancelled_or_unknown_handle_changes_nothing() {
        const Scheduler scheduler = production_seams().scheduler;
        bool fired = false;
        const TimerHandle done = scheduler.after(0, [&] { fired = true; });
        QVERIFY(wait_for(fired));
        bool later = false;
        bool cancelled_ran = false;
        const TimerHandle twice = scheduler.after(10, [&] { cancelled_ran = true; });
        scheduler.after(30, [&] { later = true; });
        scheduler.cancel(done);
        scheduler.cancel(twice);
        scheduler.cancel(twice);
        scheduler.cancel(twice + 1000);
        QVERIFY(wait_for(later));
        QVERIFY(!cancelled_ran);
    }

    void calls_still_pending_go_with_the_seams() {
        bool dropped_ran = false;
        {
            const Seams gone = production_seams();
            gone.scheduler.after(10, [&] { dropped_ran = true; });
        }
        const Scheduler scheduler = production_seams().scheduler;
        bool later = false;
        scheduler.after(40, [&] { later = true; });
        QVERIFY(wait_for(later));
        QVERIFY2(!dropped_ran, "a call outlived the seams that scheduled it");
    }

    void the_desktop_hands_paths_and_links_to_the_desktop_services_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QUrl>("handed");
        const QString log =
            QStringLiteral("/home/user/Documents/Pellomar/Pellomar_Logs/Café #1.txt");
        QTest::newRow("a log file, its blank and '#' kept as a path")
            << "file" << log << QUrl() << QUrl::fromLocalFile(log);
        QTest::newRow("the log folder")
            << "file" << QStringLiteral("/home/user/Documents/Pellomar/Pellomar_Logs") << QUrl()
            << QUrl(QStringLiteral("file:///home/user/Documents/Pellomar/Pellomar_Logs"));
        const QUrl web(QStringLiteral("https://example.org/support"));
        QTest::newRow("a web link") << "https" << QString() << web << web;
        const QUrl mail(QStringLiteral("mailto:help@example.org"));
        QTest::newRow("a mail link") << "mailto" << QString() << mail << mail;
    }
    void the_desktop_hands_paths_and_links_to_the_desktop_services() {
        QFETCH(QString, scheme);
        QFETCH(QString, path);
        QFETCH(QUrl, url);
        QFETCH(QUrl, handed);
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(scheme, &catcher, "take");
        const Desktop desktop = production_seams().desktop;
        const bool opened = path.isEmpty() ? desktop.open_url(url) : desktop.open_path(path);
        QDesktopServices::unsetUrlHandler(scheme);
        QVERIFY(opened);
        QCOMPARE(catcher.urls, QList<QUrl>{handed});
        if (!path.isEmpty())
            QCOMPARE(catcher.urls.front().toLocalFile(), path);
    }
};

QTEST_MAIN(TestSeams)
#include "test_seams.moc"
