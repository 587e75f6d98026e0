// The three message windows as the user meets them: where they open, what they hold, and
// that nothing but their own buttons gets them out of the way.
#include "app_state.h"
#include "autosave_file.h"
#include "look.h"
#include "message_window.h"
#include "session_state.h"
#include "support/app_fixture.h"
#include "support/message_windows.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// Opens the three message windows by the user's own routes, a start with an autosave file left
// behind or a request to close the app, and checks their place, size, colours, texts and closing.
// A data row names the window, open_window brings the app to the point where it appears, and the
// checks run on the QDialog returned. Each row builds its own AppFixture and opens the window
// anew. The centring test places a bare child widget instead. PROJECT is the saved session behind
// the recovery window: 14:07:09 to 15:12:09 makes the 01:05:00 it states.
const AutosaveRecord PROJECT{"Project", "05-03-25 14:07:09", "05-03-25 15:12:09", "01:05:00"};

// Opens the named window the way the user gets it.
QDialog* open_window(AppFixture& fixture, const QString& name) {
    // The autosave file has to be in place before fixture.start(), because the recovery window is
    // looked up straight after the start, with no further step that could bring it up.
    if (name == "recovery_window") {
        QDir().mkpath(fixture.appdata() + "/Pellomar");
        write_autosave_file(fixture.appdata() + "/Pellomar/autosave.txt", PROJECT);
        return message_window(fixture.start(), "recovery_window");
    }
    App& app = fixture.start();
    // The session decides which window a close request brings up: the warning while one is
    // running, the exit question otherwise. So the category is typed and START clicked before
    // request_close.
    if (name == "running_exit_warning") {
        AppFixture::type(app.widgets.category_entry, "Project");
        AppFixture::click(app.widgets.start_button);
    }
    request_close(app);
    // Both ways out of this function have started the app, so callers may use fixture.app()
    // afterwards. They check the pointer for null before they use it.
    return message_window(app, qPrintable(name));
}

// Shared by the three tests that need no more than the window's name. The size column is fetched
// by the modality test alone. The name is both the branch key in open_window and the name looked
// up by message_window.
void add_window_rows() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("the exit question") << "exit_question" << QSize(350, 150);
    QTest::newRow("the running-session warning") << "running_exit_warning" << QSize(450, 230);
    QTest::newRow("the recovery window") << "recovery_window" << QSize(500, 240);
}

// The visible texts of labels and buttons, top to bottom and left to right.
QStringList texts_in_order(QDialog* window) {
    QList<QWidget*> widgets;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // findChildren goes through all levels of nesting and also returns hidden widgets, so
        // visibility is checked here.
        if (widget->isVisible() &&
            (qobject_cast<QLabel*>(widget) || qobject_cast<QPushButton*>(widget)))
            widgets << widget;
    }
    // Positions are mapped to the window, since widgets with different parents have no common
    // origin in their own coordinates.
    const auto place = [window](QWidget* w) { return w->mapTo(window, QPoint(0, 0)); };
    std::sort(widgets.begin(), widgets.end(), [&](QWidget* a, QWidget* b) {
        // Pairs compare y first and x only on a tie, so two buttons on one row sort left to right
        // only if their top edges are exactly level.
        return std::pair(place(a).y(), place(a).x()) < std::pair(place(b).y(), place(b).x());
    });
    QStringList texts;
    for (QWidget* widget : widgets) {
        // Only labels and push buttons passed the filter above, so whatever is not a QLabel here
        // is a QPushButton and the static_cast holds.
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
        else
            texts << static_cast<QPushButton*>(widget)->text();
    }
    return texts;
}

} // namespace

// Qt Test runs each private slot as a test. Where a slot of the same name with _data exists, it
// fills the table first and the test then runs once per row. A failed QVERIFY or QCOMPARE returns
// from the slot at once, so later lines may rely on what earlier ones checked.
class TestMessageWindow : public QObject {
    Q_OBJECT

  private slots:
    // The expected corners follow from a main window of 660 × 530. For the exit question that is
    // 100 + (660 - 350) / 2 = 255 and 50 + (530 - 150) / 2 = 240.
    void centred_on_the_main_window_data() {
        QTest::addColumn<QPoint>("main");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        const QPoint main(100, 50);
        QTest::newRow("the exit question") << main << QSize(350, 150) << QPoint(255, 240);
        QTest::newRow("the running-session warning") << main << QSize(450, 230) << QPoint(205, 200);
        QTest::newRow("the recovery window") << main << QSize(500, 240) << QPoint(180, 195);
        QTest::newRow("the quick start window") << main << QSize(400, 490) << QPoint(230, 70);
        QTest::newRow("the support window") << main << QSize(400, 260) << QPoint(230, 185);
        // Plain centring would give x = -300 + 105 = -195, which is brought to 0, while y = 10 +
        // 150 = 160 is on the screen and stays.
        QTest::newRow("a main window partly off the screen: the window stays on it")
            << QPoint(-300, 10) << QSize(450, 230) << QPoint(0, 160);
        QTest::newRow("a main window above the screen: the title bar stays on it")
            << QPoint(100, -400) << QSize(350, 150) << QPoint(255, 0);
        // The offscreen screen is 800 × 800, its windows without frames.
        QTest::newRow("a main window off the bottom right: the whole window stays on it")
            << QPoint(500, 600) << QSize(350, 150) << QPoint(800 - 350, 800 - 150);
        // (660 - 661) / 2 is -0.5. C++ integer division would cut it to 0 and give x = 100, so
        // this row fails unless the half is rounded down. The height differs by an even -2 and
        // gives exactly -1.
        QTest::newRow("a window one pixel wider floors its half to -1")
            << main << QSize(661, 532) << QPoint(99, 49);
    }
    void centred_on_the_main_window() {
        QFETCH(QPoint, main);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        AppFixture fixture;
        App& app = fixture.start();
        app.widgets.window->move(main);
        // The expected corners are counted from this position, so a move that was not carried out
        // has to show here and not as a wrong centre.
        QCOMPARE(app.widgets.window->pos(), main);

        // Qt::Window makes the child a top-level window, so its pos() is in screen coordinates
        // like the expected corner, while the main window still owns and deletes it.
        auto* child = new QWidget(app.widgets.window, Qt::Window);
        center_window_on_main(app, child, size.width(), size.height());
        // Nothing in this test shows the child, so center_window_on_main has to do it as well as
        // size and place it.
        QVERIFY(child->isVisible());
        QCOMPARE(child->size(), size);
        QCOMPARE(child->pos(), expected);
    }

    void a_message_window_is_modal_fixed_and_centred_data() { add_window_rows(); }
    void a_message_window_is_modal_fixed_and_centred() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        AppFixture fixture;
        QDialog* window = open_window(fixture, name);
        QVERIFY2(window, qPrintable(name));
        // fixture.app() comes after open_window, which is what starts the app.
        App& app = fixture.app();

        QCOMPARE(window->parentWidget(), app.widgets.window.data());
        QCOMPARE(window->windowModality(), Qt::ApplicationModal);
        QCOMPARE(window->windowTitle(), QString("Pellomar Message"));
        QVERIFY(!window->windowIcon().isNull());
        QCOMPARE(window->palette().color(QPalette::Window), QColor("#AABFDE"));
        QCOMPARE(window->size(), size);
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(window->minimumSize(), size);
        QCOMPARE(window->maximumSize(), size);
        // The expected place comes from centered_position, so this only shows that the window was
        // put where that function says. The corners as plain numbers are checked in
        // centred_on_the_main_window.
        QCOMPARE(window->pos(),
                 centered_position(app.widgets.window->pos(), app.widgets.window->size(), size));
        QCOMPARE(QApplication::activeModalWidget(), window);
    }

    void only_its_own_buttons_close_it_data() { add_window_rows(); }
    void only_its_own_buttons_close_it() {
        QFETCH(QString, name);
        AppFixture fixture;
        QDialog* window = open_window(fixture, name);
        QVERIFY(window);
        App& app = fixture.app();

        // close() returns false when the window refuses the close event, which is also what the
        // title bar's close button sends.
        QVERIFY(!window->close());
        // The keys go where the focus is: the window itself, never a button.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(QApplication::focusWidget(), window);
        // In a plain QDialog, Escape rejects it and Return or Enter clicks the default button,
        // while Space presses a focused button. Any of them could close the window or answer its
        // question unasked.
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
            QTest::keyClick(QApplication::focusWidget(), key);
        flush_deletes();
        QVERIFY(app.widgets.window);
        // The same pointer must come back: a window that was closed and opened again would not
        // pass.
        QCOMPARE(message_window(app, qPrintable(name)), window);

        // The main window takes no input meanwhile: a click on START through the window
        // system starts nothing.
        const bool was_running = app.session->running;
        // A category is filled in and START enabled by hand so that neither an empty entry nor a
        // disabled button can be the reason why the click does nothing.
        app.widgets.category_entry->setText("Other");
        app.widgets.start_button->setEnabled(true);
        // The click is given to the main window's native handle, not to the button, so the
        // button's centre has to be mapped to main window coordinates.
        QTest::mouseClick(app.widgets.window->windowHandle(), Qt::LeftButton, {},
                          app.widgets.start_button->mapTo(
                              app.widgets.window, app.widgets.start_button->rect().center()));
        QCOMPARE(app.session->running, was_running);
        // A session started by the click would have taken the category "Other".
        QCOMPARE(app.session->current_category, QString(was_running ? "Project" : ""));
    }

    void holds_its_texts_in_order_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("texts");
        // Buttons hold "&&" where one "&" is shown.
        QTest::newRow("the exit question")
            << "exit_question" << QStringList{"Are you sure you want to exit?", "YES", "NO"};
        QTest::newRow("the running-session warning")
            << "running_exit_warning"
            << QStringList{"⚠ Warning!", "Session is currently running ⏱", "⏱ Stay in Pellomar",
                           "💾 STOP, SAVE && EXIT", "❌ DISCARD SESSION && EXIT"};
        QTest::newRow("the recovery window")
            << "recovery_window"
            << QStringList{"⚠ Warning!",
                           "Pellomar was unexpectedly closed while a session was running.",
                           "An autosave file was found.",
                           "Recovered sessions may be missing up to 1 minute of time.",
                           "💾 SAVE SESSION",
                           "📄 SAVE && VIEW LOG",
                           "❌ DON'T SAVE"};
    }
    void holds_its_texts_in_order() {
        QFETCH(QString, name);
        QFETCH(QStringList, texts);
        AppFixture fixture;
        QDialog* window = open_window(fixture, name);
        QVERIFY(window);
        // The whole list is compared, so a text that is extra, missing or out of place fails, not
        // only a changed one.
        QCOMPARE(texts_in_order(window), texts);
    }

    void every_text_has_its_look_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("characters"); // 0 for a label
        QTest::addColumn<QString>("background");
        // Adds one row tagged "window: text". Labels pass 0 characters and leave the background
        // empty, as neither is looked at for them.
        const auto row = [](const char* window, const char* text, int points, int characters,
                            const char* background = "") {
            QTest::addRow("%s: %s", window, text)
                << window << QString(text) << points << characters << QString(background);
        };
        row("exit_question", "Are you sure you want to exit?", 15, 0);
        row("exit_question", "YES", 15, 12, "#EB4444");
        row("exit_question", "NO", 15, 12, "#40DC35");
        row("running_exit_warning", "⚠ Warning!", 25, 0);
        row("running_exit_warning", "Session is currently running ⏱", 18, 0);
        row("running_exit_warning", "⏱ Stay in Pellomar", 11, 20, "#40DC35");
        row("running_exit_warning", "💾 STOP, SAVE && EXIT", 11, 23, "#DADA08");
        row("running_exit_warning", "❌ DISCARD SESSION && EXIT", 11, 23, "#EB4444");
        row("recovery_window", "⚠ Warning!", 24, 0);
        row("recovery_window", "Pellomar was unexpectedly closed while a session was running.", 12,
            0);
        row("recovery_window", "An autosave file was found.", 15, 0);
        row("recovery_window", "Recovered sessions may be missing up to 1 minute of time.", 12, 0);
        row("recovery_window", "💾 SAVE SESSION", 11, 18, "#40DC35");
        row("recovery_window", "📄 SAVE && VIEW LOG", 11, 18, "#87CEEB");
        row("recovery_window", "❌ DON'T SAVE", 11, 18, "#EB4444");
    }
    void every_text_has_its_look() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(int, points);
        QFETCH(int, characters);
        QFETCH(QString, background);
        AppFixture fixture;
        QDialog* window = open_window(fixture, name);
        QVERIFY(window);

        QWidget* found = nullptr;
        // The search does not stop at the first match, so the last widget with this text is the
        // one checked. Within one window the texts differ. Button texts are compared with their
        // "&&" as stored.
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            const auto* label = qobject_cast<QLabel*>(widget);
            const auto* button = qobject_cast<QPushButton*>(widget);
            if ((label && label->text() == text) || (button && button->text() == text))
                found = widget;
        }
        QVERIFY(found);
        QCOMPARE(found->font().family(), QString("Calibri"));
        QCOMPARE(found->font().pointSize(), points);
        QVERIFY(found->font().bold());
        // Labels end here: only buttons have a width counted in characters and a background of
        // their own.
        if (characters == 0) {
            QCOMPARE(found->palette().color(QPalette::WindowText), QColor("black"));
            return;
        }
        // n characters are n advances of "0", plus 12 pixels of padding.
        QCOMPARE(found->width(),
                 characters * QFontMetrics(found->font()).horizontalAdvance(QLatin1Char('0')) + 12);
        QCOMPARE(found->palette().color(QPalette::Button), QColor(background));
        QCOMPARE(found->palette().color(QPalette::ButtonText), QColor("black"));
    }

    void every_text_fits_its_window_data() { add_window_rows(); }
    void every_text_fits_its_window() {
        QFETCH(QString, name);
        AppFixture fixture;
        QDialog* window = open_window(fixture, name);
        QVERIFY(window);
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (!widget->isVisible())
                continue;
            // The widget's rectangle in window coordinates, so that nested widgets can be held
            // against window->rect() too.
            const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
            QVERIFY2(window->rect().contains(area), qPrintable(widget->objectName()));
            if (auto* label = qobject_cast<QLabel*>(widget))
                QVERIFY2(label->sizeHint().width() <= label->width(),
                         qPrintable(label->text() + QString(" %1 %2 %3")
                                                        .arg(label->sizeHint().width())
                                                        .arg(label->width())
                                                        .arg(label->geometry().x())));
            // "&&" is drawn as a single "&", so the text is measured in that form. text() returns
            // a copy, so replace() does not alter the button. The comparison is strict: a text
            // exactly as wide as its button fails.
            if (auto* button = qobject_cast<QPushButton*>(widget))
                QVERIFY2(QFontMetrics(button->font())
                                 .horizontalAdvance(button->text().replace("&&", "&")) <
                             button->width(),
                         qPrintable(button->text()));
        }
    }
};

QTEST_MAIN(TestMessageWindow)
#include "test_message_window.moc"
