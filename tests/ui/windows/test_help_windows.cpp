// The Help menu: the Quick Start window, the readme beside the program and the support window.
#include "app_state.h"
#include "help_windows.h"
#include "look.h"
#include "seams.h"
#include "session_state.h"
#include "support/app_fixture.h"
#include "support/app_helpers.h"
#include "support/call_later.h"
#include "support_contacts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QWindow>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// The exact wording the window must show, compared as a whole both before and after the typing
// attempts. The text is shown plain, so the asterisks around START and STOP and the blank after
// "open:" count as characters. The long sentence is one line made of two literals, which makes it
// the fifth line, the one tested for wrapping.
const QString QUICK_START = QStringLiteral(
    "Quick Start Guide\n"
    "\n"
    "Welcome to Pellomar.\n"
    "\n"
    "Pellomar is a simple local time tracking application designed to help you track time "
    "spent on projects, tasks, and daily activities.\n"
    "\n"
    "Getting Started\n"
    "1. Enter a name for your task or project. (Log name)\n"
    "2. Click **START** to begin tracking time.\n"
    "3. Click **STOP** to finish your session.\n"
    "4. Your session data will be saved automatically.\n"
    "\n"
    "Logs\n"
    "Each project or activity can have its own log.\n"
    "You can:\n"
    "* View previous sessions\n"
    "* Search saved logs\n"
    "* Check total time spent\n"
    "\n"
    "Privacy\n"
    "Pellomar works locally on your computer.\n"
    "* No account required\n"
    "* No cloud synchronization\n"
    "* No online tracking\n"
    "Your data remains stored on your device.\n"
    "\n"
    "For additional information, open: \n"
    "Help → View Readme\n");

// Only direct children of the main window are searched, so a widget of the same name deeper in a
// window is not counted. A closed window stays in the list until its deferred deletion has run,
// hence the calls to delete_later_objects() before the list is read again.
QList<QWidget*> windows_named(const App& app, const QString& name) {
    return app.widgets.window->findChildren<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

// The main window's place plus the floored halves of the differences in size.
QPoint centred_on_main(const App& app, int width, int height) {
    // Integer division in C++ rounds towards zero, which is not the floor for a negative odd
    // number: -5 / 2 gives -2, while (-5 - 1) / 2 gives -3. The difference is negative whenever
    // the opened window is larger than the main one.
    const auto floor_half = [](int n) { return n >= 0 ? n / 2 : (n - 1) / 2; };
    return app.widgets.window->pos() + QPoint(floor_half(app.widgets.window->width() - width),
                                              floor_half(app.widgets.window->height() - height));
}

// Icons cannot be compared directly, so each is drawn at the same size and brought to the same
// pixel format. Two icons are then equal when their pixels are.
QImage icon_image(const QIcon& icon) {
    return icon.pixmap(QSize(95, 95)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// A left click as the window system delivers it, so that a modal window blocks it.
void click_through_window(QWidget* widget) {
    QWidget* top = widget->window();
    // The event goes to the native window, not to the widget, so the point has to be in the
    // coordinates of the top-level window. That window must have been shown before, or it has no
    // handle to send to.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(top, widget->rect().center()));
}

// README.txt beside the test program, removed again at the end of the test.
struct ReadmeBesideProgram {
    // Whatever stands at the path goes first, because a leftover folder would keep the file from
    // being opened and a leftover file would keep the folder from being made.
    explicit ReadmeBesideProgram(bool as_folder) {
        remove();
        if (as_folder) {
            QDir().mkpath(readme_path());
        } else {
            QFile file(readme_path());
            if (file.open(QIODevice::WriteOnly))
                file.write("Pellomar\n");
        }
    }
    // Runs as well when a failed check leaves the test early, so the next row does not find this
    // row's readme.
    ~ReadmeBesideProgram() { remove(); }
    // Either kind may be there, so both calls are made: QFile::remove() does not take a folder and
    // rmdir() takes only an empty one. The call that does not fit just returns false.
    static void remove() {
        QFile::remove(readme_path());
        QDir().rmdir(readme_path());
    }
};

// Answers a single style hint itself and passes the others to Fusion. Standard dialog buttons then
// ask for icons whatever the desktop running the tests prefers, so an OK button without one must
// have been made plain by show_error().
class ButtonIconStyle : public QProxyStyle {
  public:
    ButtonIconStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == QStyle::SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

} // namespace

// Test slots that need the program build their own AppFixture, trigger a Help action and look at
// the resulting widgets or at what fixture.desktop recorded. A slot ending in _data supplies the
// rows for the slot of the same name without that ending. A failed check returns from its slot at
// once, so clean-up has to sit in destructors or come before the check.
class TestHelpWindows : public QObject {
    Q_OBJECT

  private slots:
    void quick_start_window() {
        AppFixture fixture;
        App& app = fixture.start();
        app.widgets.quick_start_action->trigger();

        const QList<QWidget*> opened = windows_named(app, "readme_window");
        QCOMPARE(opened.size(), 1);
        QWidget* window = opened.front();
        QVERIFY(window->isWindow() && window->isVisible());
        QCOMPARE(window->windowTitle(), QString("Pellomar Quick Start"));
        QCOMPARE(window->size(), QSize(400, 490));
        // Equal limits are what keeps the user from resizing the window.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->pos(), centred_on_main(app, 400, 490));
        // Neither modal nor kept above the main window.
        QVERIFY(!QApplication::activeModalWidget());
        // Window managers keep a window above its transient parent. This one is still a child
        // widget of the main window, as windows_named() found it there, so the link has to be
        // missing on the native window alone.
        QVERIFY(!window->windowHandle()->transientParent());
        // Its native window makes no other widget native, nor any window built after it.
        QVERIFY(!app.widgets.start_button->testAttribute(Qt::WA_NativeWindow));
        QDialog later(app.widgets.window);
        QVERIFY(!later.windowHandle());
        // The logo, which later windows without their own icon take as well.
        QCOMPARE(icon_image(window->windowIcon()), icon_image(QIcon(app.widgets.logo_photo)));
        QCOMPARE(icon_image(QApplication::windowIcon()), icon_image(QIcon(app.widgets.logo_photo)));
        // Setting the application icon must not reach the main window, which has its own. The
        // check also shows that the two comparisons above are not passing merely because all the
        // icons look alike.
        QVERIFY(icon_image(app.widgets.window->windowIcon()) !=
                icon_image(QIcon(app.widgets.logo_photo)));

        auto* text = window->findChild<QPlainTextEdit*>("readme_text");
        QVERIFY(text);
        QCOMPARE(text->toPlainText(), QUICK_START);
        // Every one of the 28 lines ends with a line break, the last included, so the document has
        // a 29th, empty block.
        QCOMPARE(text->toPlainText().count('\n'), 28);
        QCOMPARE(text->font().family(), QString("Calibri"));
        QCOMPARE(text->font().pointSize(), 11);
        QCOMPARE(text->palette().color(QPalette::Base), QColor("#DCE6F5"));
        QCOMPARE(text->palette().color(QPalette::Text), QColor("black"));
        // The frame keeps 10 pixels left and right, 5 above.
        QCOMPARE(text->geometry().left(), 10);
        // QRect::right() is left + width - 1, so a margin of 10 in a window 400 wide puts the last
        // column of the text at 389.
        QCOMPARE(text->geometry().right(), 400 - 10 - 1);
        QCOMPARE(text->geometry().top(), 5);
        QVERIFY(text->verticalScrollBar()->isVisible());

        // The long line 5 is wrapped, and only between words.
        const QTextBlock line_5 = text->document()->findBlockByNumber(4);
        // Called for its effect, not its result: asking for the rectangle makes the document lay
        // the block out. Without it the layout could still have no lines to count.
        text->document()->documentLayout()->blockBoundingRect(line_5);
        QTextLayout* layout = line_5.layout();
        QVERIFY(layout->lineCount() > 1);
        // Starts at the second line, since the first begins at position 0 and has no character
        // before it. textStart() counts within the block, so the character just before it is the
        // one the line was broken after.
        for (int i = 1; i < layout->lineCount(); ++i)
            QCOMPARE(line_5.text().at(layout->lineAt(i).textStart() - 1), QChar(' '));

        // Typing and pasting change nothing.
        QVERIFY(text->isReadOnly());
        text->setFocus();
        AppFixture::type(text, "typed");
        // Gives the paste something to insert. With an empty clipboard Ctrl+V would leave the text
        // unchanged even in an editable field.
        QApplication::clipboard()->setText("pasted");
        QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_Delete);
        QCOMPARE(text->toPlainText(), QUICK_START);

        auto* close = window->findChild<QPushButton*>("close_button");
        QCOMPARE(close->text(), QString("CLOSE"));
        QVERIFY(close->font().bold());
        QCOMPARE(close->font().pointSize(), 12);
        QCOMPARE(close->palette().color(QPalette::Button), QColor("#C7CAD3"));
        // Room around the text, as on every other button of the program.
        const QFontMetrics close_metrics(close->font());
        // The room is measured against the button's own font, so the bound follows the width of
        // the word in whatever font the system supplies.
        QVERIFY(close->width() >= close_metrics.horizontalAdvance(close->text()) + 16);
        QVERIFY(close->height() >= close_metrics.height() + 6);
        // QRect::bottom() is the last row inside the button, hence the extra 1: in a height of 490
        // a bottom of 481 leaves rows 482 to 489, which is 8.
        QCOMPARE(window->height() - close->geometry().bottom() - 1, 8);
        QCOMPARE(close->geometry().top() - text->geometry().bottom() - 1, 5 + 8);
        AppFixture::click(close);
        // The window is hidden at once but deleted later, so it can still be asked here. After
        // delete_later_objects() neither this pointer nor those to its children may be used.
        QVERIFY(!window->isVisible());
        delete_later_objects();
        QVERIFY(windows_named(app, "readme_window").isEmpty());
    }

    void each_choice_opens_one_more_quick_start_window() {
        AppFixture fixture;
        App& app = fixture.start();
        app.widgets.quick_start_action->trigger();
        app.widgets.quick_start_action->trigger();
        const QList<QWidget*> opened = windows_named(app, "readme_window");
        QCOMPARE(opened.size(), 2);
        for (QWidget* window : opened) {
            QVERIFY(window->isVisible());
            QCOMPARE(window->pos(), centred_on_main(app, 400, 490));
        }
        // The main window stays usable.
        AppFixture::type(app.widgets.category_entry, "Work");
        // Sent through the window system on purpose: if either Quick Start window were modal, the
        // click would be swallowed and no session would start.
        click_through_window(app.widgets.start_button);
        QVERIFY(app.session->running);

        // The close box closes one of them.
        opened.front()->close();
        // From here on opened.front() points to a deleted window, so the count is taken from a
        // fresh search.
        delete_later_objects();
        QCOMPARE(windows_named(app, "readme_window").size(), 1);
    }

    // The flags are never both true. With both false nothing is put beside the program, which is
    // the plain missing file.
    void view_readme_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("as_folder");
        QTest::newRow("README.txt beside the program: opened") << true << false;
        QTest::newRow("no README.txt: the error box") << false << false;
        QTest::newRow("a folder named README.txt is no readme") << false << true;
    }
    void view_readme() {
        QFETCH(bool, present);
        QFETCH(bool, as_folder);
        AppFixture fixture;
        App& app = fixture.start();
        // Optional, so that the row without a readme creates nothing, while the other two are
        // cleaned up however the test ends.
        std::optional<ReadmeBesideProgram> readme;
        if (present || as_folder)
            readme.emplace(as_folder);
        // Counted after the start and before the action, so a window or box left behind as a child
        // of the main window shows as a difference.
        const qsizetype children = app.widgets.window->children().size();

        app.widgets.view_readme_action->trigger();
        // Worked out here instead of being taken from readme_path(), which placed the file, so the
        // two have to agree on the folder.
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("README.txt");
        if (present) {
            QCOMPARE(fixture.desktop.opened_paths, QList<QString>{path});
            QVERIFY(fixture.desktop.errors.isEmpty());
        } else {
            QVERIFY(fixture.desktop.opened_paths.isEmpty());
            QCOMPARE(fixture.desktop.errors.size(), 1);
            QCOMPARE(fixture.desktop.errors.front().title, QString("Pellomar_FILE_ERROR"));
            QCOMPARE(fixture.desktop.errors.front().text,
                     QString("README.txt file was not found."));
        }
        // No window of the program's own, and the main window as it was.
        QCOMPARE(app.widgets.window->children().size(), children);
        QVERIFY(app.widgets.window->isVisible());
        QVERIFY(fixture.desktop.opened_urls.isEmpty());
    }

    // Uses the real show_error() from production_seams(), not the fixture's recorder. It blocks
    // until the box is closed, so the box has to be examined from a call queued beforehand, which
    // runs in the box's own event loop.
    void the_error_box_has_one_plain_ok_button() {
        AppFixture fixture;
        App& app = fixture.start();
        // As on desktops whose theme puts icons on dialog buttons. The application owns the
        // style, which the analyzer does not know.
        // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
        QApplication::setStyle(new ButtonIconStyle);
        QString title, text;
        // NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)
        bool plain_ok = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The findings are copied to locals and compared after the box has closed, because a
        // failed check inside the lambda would leave only the lambda and not the test.
        call_later(app.widgets.window, 0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            const QList<QAbstractButton*> buttons = box->buttons();
            plain_ok = buttons.size() == 1 && box->button(QMessageBox::Ok) &&
                       box->button(QMessageBox::Ok)->icon().isNull();
            // Ends the box's event loop; without it show_error() would not return.
            box->accept();
        });
        production_seams().desktop.show_error(app.widgets.window, "Pellomar_FILE_ERROR",
                                              "README.txt file was not found.");
        QCOMPARE(title, QString("Pellomar_FILE_ERROR"));
        QCOMPARE(text, QString("README.txt file was not found."));
        QCOMPARE(icon, QMessageBox::Critical);
        // The style is shared by the whole application, so the program's look is put back before
        // plain_ok is checked. A failure there then does not leave the icon style to the tests
        // that follow.
        set_application_look();
        QVERIFY(plain_ok);
    }

    // Both paths are fixed by the build. The files are read without text translation, so a copy
    // whose line ends were converted on the way fails as well.
    void readme_lies_beside_the_built_program() {
        QFile built(QStringLiteral(PELLOMAR_PROGRAM_DIR "/README.txt"));
        QFile source(QStringLiteral(PELLOMAR_SOURCE_README));
        QVERIFY2(built.open(QIODevice::ReadOnly), qPrintable(built.fileName()));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QCOMPARE(built.readAll(), source.readAll());
    }

    void support_window() {
        AppFixture fixture;
        App& app = fixture.start();
        // trigger() returns while the window is still open, although the window is modal. That
        // lets the test go on in a straight line, unlike the error box, which needs a queued call.
        app.widgets.report_issue_action->trigger();

        const QList<QWidget*> opened = windows_named(app, "report_window");
        QCOMPARE(opened.size(), 1);
        QWidget* window = opened.front();
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QString("Pellomar Support"));
        QCOMPARE(window->size(), QSize(400, 260));
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->pos(), centred_on_main(app, 400, 260));
        QCOMPARE(window->windowModality(), Qt::ApplicationModal);
        QCOMPARE(QApplication::activeModalWidget(), window);
        // The opposite of the Quick Start window: the native link is wanted here, so that the
        // window stays above the one it blocks.
        QCOMPARE(window->windowHandle()->transientParent(), app.widgets.window->windowHandle());
        QCOMPARE(icon_image(window->windowIcon()), icon_image(app.widgets.window->windowIcon()));

        QStringList texts;
        // All labels are collected, so the comparison below fixes their number and order too: an
        // extra label or a swapped pair fails.
        for (const QLabel* label : window->findChildren<QLabel*>())
            texts << label->text();
        const QUrl url(SUPPORT_URL);
        const QString before_reporting =
            QStringLiteral("Before reporting a problem, please make sure\n"
                           "that Pellomar is being used correctly.\n"
                           "\n"
                           "For common solutions, please visit:");
        QCOMPARE(texts, (QStringList{"Report an Issue", before_reporting, url.host(),
                                     "For additional support, please contact:", SUPPORT_EMAIL}));
        // An address written without its scheme is parsed as a bare path and has an empty host.
        // The link would then be blank and still equal url.host() above, so the host itself is
        // checked.
        QVERIFY(!url.host().isEmpty() && !url.host().contains('/'));
        for (const char* name : {"web_link", "email_link"}) {
            const auto* link = window->findChild<QLabel*>(name);
            QVERIFY(link->font().underline());
            QCOMPARE(link->palette().color(QPalette::WindowText), QColor("blue"));
            QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        }
        auto* ok = window->findChild<QPushButton*>("ok_button");
        QCOMPARE(ok->text(), QString("OK"));
        const QRect email = window->findChild<QLabel*>("email_link")->geometry();
        QCOMPARE(ok->geometry().top() - email.bottom() - 1, 12);
        // The gap above OK is exact, but this one is only a minimum: height left over in the fixed
        // 260 may fall below the button.
        QVERIFY(window->height() - ok->geometry().bottom() - 1 >= 12);
    }

    void links_open_their_targets_and_leave_the_window_open() {
        AppFixture fixture;
        App& app = fixture.start();
        app.widgets.report_issue_action->trigger();
        QWidget* window = QApplication::activeModalWidget();
        QVERIFY(window);

        auto* web = window->findChild<QLabel*>("web_link");
        auto* email = window->findChild<QLabel*>("email_link");
        // A press without a release is enough to open a link. Three presses give two addresses in
        // the list below, because the right button on the mail link must do nothing.
        QTest::mousePress(web, Qt::LeftButton);
        QTest::mousePress(email, Qt::RightButton);
        QTest::mousePress(email, Qt::LeftButton);
        QCOMPARE(fixture.desktop.opened_urls,
                 (QList<QUrl>{QUrl(SUPPORT_URL), QUrl("mailto:" + SUPPORT_EMAIL)}));
        QCOMPARE(fixture.desktop.opened_urls.back().scheme(), QString("mailto"));
        QVERIFY(window->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), window);

        // A failing browser or mail program is not reported either.
        fixture.desktop.open_succeeds = false;
        QTest::mousePress(web, Qt::LeftButton);
        QVERIFY(window->isVisible());
        QVERIFY(fixture.desktop.errors.isEmpty());
    }

    void the_support_window_blocks_the_main_window_until_closed_data() {
        QTest::addColumn<bool>("by_ok");
        QTest::newRow("closed by OK") << true;
        QTest::newRow("closed by its close box") << false;
    }
    void the_support_window_blocks_the_main_window_until_closed() {
        QFETCH(bool, by_ok);
        AppFixture fixture;
        App& app = fixture.start();
        AppFixture::type(app.widgets.category_entry, "Work");
        app.widgets.report_issue_action->trigger();
        QWidget* window = QApplication::activeModalWidget();

        click_through_window(app.widgets.start_button);
        // The log name was typed before the window opened, and the same click starts the session
        // once the window is gone. So it is the modal window that stops it here, not a missing
        // name.
        QVERIFY(!app.session->running);

        if (by_ok)
            AppFixture::click(window->findChild<QPushButton*>("ok_button"));
        else
            QVERIFY(window->close());
        delete_later_objects();
        // An empty list means the window was deleted and not just hidden, whichever way it was
        // closed.
        QVERIFY(windows_named(app, "report_window").isEmpty());
        QVERIFY(!QApplication::activeModalWidget());
        click_through_window(app.widgets.start_button);
        QVERIFY(app.session->running);
    }
};

QTEST_MAIN(TestHelpWindows)
#include "test_help_windows.moc"
