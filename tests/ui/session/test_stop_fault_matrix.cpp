// STOP with every call it makes on the log folder failing in turn: the session either runs on
// with a "❌" message and the log's old bytes, or is stored exactly once; the next STOP (or
// none, once stored) leaves the right log. Runs under the LD_PRELOAD fault library.
#include "app_state.h"
#include "log_file.h"
#include "session_state.h"
#include "support/app_fixture.h"
#include "support/fault_matrix.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace pellomar;
using namespace pellomar::test;

namespace {

const QByteArray OLD = "01-03-25 09:00:00 | 01-03-25 09:30:00 | TIME: 00:30:00\nTOTAL: 00:30:00\n";

// A running session of 10 s on a log that holds OLD, read-only.
App& running_session(AppFixture& fixture) {
    App& app = fixture.start();
    fixture.write_log("Project.txt", OLD);
    set_log_read_only(fixture.log_path("Project"));
    AppFixture::type(app.widgets.category_entry, "Project");
    AppFixture::click(app.widgets.start_button);
    fixture.time.advance(10 * 1000);
    return app;
}

QByteArray stored(int seconds) {
    return "01-03-25 09:00:00 | 01-03-25 09:30:00 | TIME: 00:30:00\n"
           "05-03-25 14:07:09 | 05-03-25 14:07:" +
           QByteArray::number(9 + seconds) + " | TIME: 00:00:" + QByteArray::number(seconds) +
           "\nTOTAL: 00:30:" + QByteArray::number(seconds) + "\n";
}

} // namespace

class TestStopFaultMatrix : public QObject {
    Q_OBJECT

    Calls calls_of_stop;
    long looks_at_the_log = 0;
    int ran_on = 0;
    int stored_with_warning = 0;
    int stored_cleanly = 0;

  private slots:
    void initTestCase() {
        QVERIFY2(fault_library_loaded(), "the fault library is not preloaded");
        AppFixture fixture;
        App& app = running_session(fixture);
        calls_of_stop =
            count_calls(fixture.log_folder(), [&] { AppFixture::click(app.widgets.stop_button); });
        QCOMPARE(fixture.read_log("Project"), stored(10));
        for (const char* call : {"open", "write", "fsync", "rename", "chmod"})
            QVERIFY2(calls_of_stop[call] > 0, call);
        const QByteArray missing = missing_step(calls_of_stop, save_steps("Project.txt"));
        QVERIFY2(missing.isEmpty(), missing.constData());
        // The stat calls on the log itself, its permissions among them.
        AppFixture again;
        App& second = running_session(again);
        {
            Faults counting(again.log_path("Project"), "open:0:EIO");
            AppFixture::click(second.widgets.stop_button);
            looks_at_the_log = fault_calls("stat");
        }
        QVERIFY(looks_at_the_log > 0);
    }
    void cleanupTestCase() {
        qInfo("STOP fault matrix: %d ran on, %d stored with a warning, %d stored as usual", ran_on,
              stored_with_warning, stored_cleanly);
    }

    void stop_runs_on_or_stores_once_data() {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("on_the_log");
        add_matrix_rows(calls_of_stop, "", [](QTestData& row) { row << false; });
        // A look at the log that fails, its permissions above all, is a failure of the save or
        // harmless; never a value to go on with.
        for (long nth = 1; nth <= looks_at_the_log; ++nth)
            QTest::addRow("the log's stat:%ld:EIO", nth)
                << "stat:" + QByteArray::number(nth) + ":EIO" << EIO << true;
    }
    void stop_runs_on_or_stores_once() {
        QFETCH(QByteArray, rule);
        QFETCH(int, error);
        QFETCH(bool, on_the_log);
        AppFixture fixture;
        App& app = running_session(fixture);
        const QFileDevice::Permissions bits = QFile::permissions(fixture.log_path("Project"));
        {
            Faults faults(on_the_log ? fixture.log_path("Project") : fixture.log_folder(), rule);
            AppFixture::click(app.widgets.stop_button);
            QCOMPARE(fault_hits(), 1L);
        }
        const QString status = app.widgets.status_label->text();
        // The log is in place, only not yet sure to outlast a power cut: stored, and said.
        if (fails_folder_sync(calls_of_stop, rule)) {
            QVERIFY(!app.session->running);
            QVERIFY2(status.contains("Folder not synced: " + reason_of(error)), qPrintable(status));
        }
        if (app.session->running) {
            ++ran_on;
            QCOMPARE(status, "❌ Session not saved: " + reason_of(error));
            QCOMPARE(fixture.read_log("Project"), OLD);
            QCOMPARE(QFile::permissions(fixture.log_path("Project")), bits);
            QVERIFY(!app.widgets.start_button->isEnabled());
            fixture.time.advance(5000);
            AppFixture::click(app.widgets.stop_button);
            QVERIFY(!app.session->running);
            QCOMPARE(fixture.read_log("Project"), stored(15));
        } else {
            const QString saved = QStringLiteral("Session saved: 00:00:10 to Project");
            if (status == saved) {
                ++stored_cleanly;
                // A clean message means the folder was listed: a listing that failed is never
                // taken for an empty folder. (A log that cannot be read is passed over.)
                QCOMPARE(app.widgets.total_logs_label->text(), QString("TOTAL LOGS: 1"));
            } else {
                ++stored_with_warning;
                QVERIFY2(status.startsWith("⚠️ " + saved + " (") &&
                             status.contains(reason_of(error)),
                         qPrintable(status));
            }
            QCOMPARE(fixture.read_log("Project"), stored(10));
            // Read-only from the moment it took the old log's place.
            QCOMPARE(QFile::permissions(fixture.log_path("Project")), bits);
            QVERIFY(app.widgets.start_button->isEnabled());
            // A second STOP finds no session.
            AppFixture::click(app.widgets.stop_button);
            QCOMPARE(fixture.read_log("Project"), stored(10));
        }
    }

    void an_interrupted_call_is_made_again_data() {
        QTest::addColumn<QByteArray>("rule");
        for (const auto& [call, made] : calls_of_stop.counts) {
            for (long nth = 1; nth <= made; ++nth)
                QTest::addRow("%s:%ld:EINTR", call.constData(), nth)
                    << call + ':' + QByteArray::number(nth) + ":EINTR";
        }
    }
    void an_interrupted_call_is_made_again() {
        QFETCH(QByteArray, rule);
        AppFixture fixture;
        App& app = running_session(fixture);
        {
            Faults faults(fixture.log_folder(), rule);
            AppFixture::click(app.widgets.stop_button);
            QCOMPARE(fault_hits(), 1L);
        }
        QCOMPARE(app.widgets.status_label->text(),
                 QStringLiteral("Session saved: 00:00:10 to Project"));
        QCOMPARE(fixture.read_log("Project"), stored(10));
        QVERIFY(is_log_read_only(fixture.log_path("Project")));
    }
};

QTEST_MAIN(TestStopFaultMatrix)
#include "test_stop_fault_matrix.moc"
