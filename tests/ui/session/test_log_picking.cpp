// Picking the right log: the entry offers the existing logs as the user types (at the start of
// a name or after a blank, any letter case), and START warns when a new log differs from an
// existing one only by letter case.
#include "app_state.h"
#include "platform.h"
#include "session_state.h"
#include "support/app_fixture.h"
#include "support/app_helpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// All logs in these tests share this content, since just their names matter here.
const QByteArray ONE = "01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00\n"
                       "TOTAL: 01:00:00\n";

App& start_with(AppFixture& fixture, const QStringList& logs) {
    for (const QString& log : logs)
        fixture.write_log(log + ".txt", ONE);
    return fixture.start();
}

// The completer is found as a child of the entry. If it had another parent, findChild would return
// null and this line would dereference it.
QAbstractItemView* popup(App& app) {
    return app.widgets.category_entry->findChild<QCompleter*>()->popup();
}

// Reads the names in the order in which the popup shows them, so comparisons with the result check
// the order as well.
QStringList offered_in(App& app) {
    QStringList names;
    QAbstractItemView* view = popup(app);
    // A completer's model can hold rows while its popup is hidden, so visibility is tested first;
    // a hidden popup counts as nothing offered.
    if (!view->isVisible())
        return names;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        names.append(view->model()->index(row, 0).data().toString());
    return names;
}

} // namespace

// Each test writes its logs, starts the program on them and drives the entry with key events, then
// reads the popup, the text and the status label. Nothing is shared between rows, as each has its
// own fixture.
class TestLogPicking : public QObject {
    Q_OBJECT

  private slots:
    void the_entry_offers_the_logs_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");
        // "ac" begins a word in all three names, but does not occur in "Admin". The order written
        // here does not matter, because the test sorts the list.
        QTest::newRow("the start of names, any letter case")
            << "ac" << QStringList{"acme labs", "Acme Corp", "Big Acme"};
        QTest::newRow("after a blank") << "CORP" << QStringList{"Acme Corp"};
        // "me" occurs in three of the logs, but always inside "Acme", never at the start of a
        // word.
        QTest::newRow("not inside a word") << "me" << QStringList{};
        QTest::newRow("the whole name typed offers only the others")
            << "Admin" << QStringList{"Admin tasks"};
        QTest::newRow("nothing typed, nothing offered") << "" << QStringList{};
    }
    void the_entry_offers_the_logs() {
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        AppFixture fixture;
        App& app =
            start_with(fixture, {"Acme Corp", "acme labs", "Big Acme", "Admin", "Admin tasks"});
        QVERIFY(QTest::qWaitForWindowExposed(app.widgets.window));
        app.widgets.category_entry->setFocus();
        // The name is typed key by key because QLineEdit starts its completer on edits by the
        // user, not on setText. An empty string sends no keys, so the popup stays closed.
        QTest::keyClicks(app.widgets.category_entry, typed);
        QStringList expected = offered;
        // The popup must be sorted without regard to case: Acme Corp, acme labs, Big Acme. A
        // case-sensitive sort would put "acme labs" last.
        std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        QCOMPARE(offered_in(app), expected);
        // Typing on is typing: the text is what was typed.
        QCOMPARE(app.widgets.category_entry->text(), typed);
    }

    void a_click_or_return_takes_a_name() {
        AppFixture fixture;
        App& app = start_with(fixture, {"Acme Corp", "Big Acme"});
        QVERIFY(QTest::qWaitForWindowExposed(app.widgets.window));
        app.widgets.category_entry->setFocus();
        QTest::keyClicks(app.widgets.category_entry, "acm");
        QCOMPARE(offered_in(app), (QStringList{"Acme Corp", "Big Acme"}));
        // Taken before the name is picked, so that a search started by the same Return would show
        // as a changed status.
        const QString status = app.widgets.status_label->text();
        // The first Down selects "Acme Corp" and the second "Big Acme". The keys go to the popup,
        // not the entry, because it handles the keyboard while open.
        QTest::keyClick(popup(app), Qt::Key_Down);
        QTest::keyClick(popup(app), Qt::Key_Down);
        QTest::keyClick(popup(app), Qt::Key_Return);
        QCOMPARE(app.widgets.category_entry->text(), QString("Big Acme"));
        QVERIFY(!popup(app)->isVisible());
        // The Return that takes a name is not also the entry's search of the typed "acm".
        QCOMPARE(app.widgets.status_label->text(), status);
        // START takes it as typed.
        AppFixture::click(app.widgets.start_button);
        QCOMPARE(app.session->current_category, QString("Big Acme"));
    }

    void start_warns_of_a_log_that_differs_only_in_letter_case_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("warning"); // empty: none
        // On Windows both spellings lead to the same file, so no new log arises and no warning is
        // expected.
        QTest::newRow("another letter case")
            << "acme corp"
            << (ON_WINDOWS ? QString()
                           : QString("⚠️ New log acme corp: Acme Corp already exists"));
        QTest::newRow("the log's own name") << "Acme Corp" << QString();
        QTest::newRow("a new name") << "Admin" << QString();
    }
    void start_warns_of_a_log_that_differs_only_in_letter_case() {
        QFETCH(QString, name);
        QFETCH(QString, warning);
        AppFixture fixture;
        App& app = start_with(fixture, {"Acme Corp"});
        start_session(app, name);
        const QString started = QStringLiteral("Session started 05-03-25 14:07:09");
        // Without a warning the start message must appear at once, and there is nothing to wait
        // for.
        if (warning.isEmpty()) {
            QCOMPARE(app.widgets.status_label->text(), started);
            return;
        }
        QCOMPARE(app.widgets.status_label->text(), warning);
        QCOMPARE(status_colour(app), QColor("#BA0606"));
        // The warning is temporary: after 2.5 s on the fixture's clock the usual start message has
        // taken its place, still with the original start time.
        fixture.time.advance(2500);
        QCOMPARE(app.widgets.status_label->text(), started);
    }
};

QTEST_MAIN(TestLogPicking)
#include "test_log_picking.moc"
