// The look holds whatever the desktop: a dark theme's palette or another style set before
// start-up is replaced, and the window draws dark text on its light background.
#include "app_state.h"
#include "look.h"
#include "support/app_fixture.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <array>

using namespace pellomar;
using pellomar::test::AppFixture;

namespace {

// Light text on dark grounds, the reverse of what the tests expect, so a colour left over from it
// shows up as a failure.
QPalette dark_palette() {
    QPalette dark(QColor(0x2B, 0x2B, 0x2B));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    return dark;
}

// The darkest grey level the widget draws (its text) and the commonest one (its ground).
std::pair<int, int> text_and_ground(QWidget* widget) {
    // Grabbing renders the widget itself, so the result reflects the colours really painted and
    // not just those its palette names.
    const QImage image = widget->grab().toImage();
    std::array<int, 256> counts{};
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            darkest = std::min(darkest, grey);
            ++counts[grey];
        }
    // Of equally common levels the darkest wins. An empty image would give {255, 0}, which fails
    // both limits of the drawing test.
    const auto commonest = std::max_element(counts.begin(), counts.end()) - counts.begin();
    return {darkest, static_cast<int>(commonest)};
}

} // namespace

// Qt Test runs init before each test function and each data row, so every start-up meets the dark
// palette and the Windows style anew. The tests then check the look at three depths: the palettes
// widgets report, the roles set in light_palette, and the pixels drawn.
class TestLook : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        // As a dark desktop theme leaves the application before Pellomar sets its look.
        QApplication::setStyle(QStyleFactory::create("Windows"));
        QApplication::setPalette(dark_palette());
    }

    void the_applications_palette_and_style_replace_the_desktops() {
        AppFixture fixture;
        App& app = fixture.start();
        // init set the Windows style, so this name can only come from the start-up.
        QCOMPARE(QApplication::style()->name(), QString("fusion"));

        QLabel* log_name = nullptr;
        // The label is found by its visible text, so rewording it in the window breaks this lookup
        // and the check below.
        for (QLabel* label : app.widgets.window->findChildren<QLabel*>())
            if (label->text() == "Log name:")
                log_name = label;
        QVERIFY(log_name);
        QCOMPARE(log_name->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(log_name->palette().color(QPalette::Window), QColor("#AABFDE"));
        QCOMPARE(app.widgets.category_entry->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(app.widgets.category_entry->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(app.widgets.tree->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(app.widgets.tree->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(app.widgets.start_button->palette().color(QPalette::ButtonText),
                 QColor(Qt::black));
        QCOMPARE(app.widgets.help_menu->palette().color(QPalette::Window), QColor(Qt::white));
    }

    void every_role_is_set_so_a_later_theme_change_adds_nothing() {
        // A theme switched at run time fills only the roles the application left unset.
        const QPalette palette = light_palette();
        // Disabled and inactive widgets draw from their own groups, so a role set for Active alone
        // would not do. NoRole is skipped because it lies among the role numbers but stands for no
        // colour.
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            for (int role = 0; role < QPalette::NColorRoles; ++role)
                if (role != QPalette::NoRole)
                    QVERIFY2(palette.isBrushSet(group, QPalette::ColorRole(role)),
                             qPrintable(QString("group %1 role %2").arg(group).arg(role)));
    }

    // The rows hold object names for findChild: renaming a widget's object makes its row fail at
    // the null check.
    void labels_entry_and_table_draw_dark_text_on_light_ground_data() {
        QTest::addColumn<QString>("object");
        QTest::newRow("status line") << "status_label";
        QTest::newRow("total") << "total_label";
        QTest::newRow("log name entry") << "category_entry";
        QTest::newRow("session table") << "tree";
    }

    void labels_entry_and_table_draw_dark_text_on_light_ground() {
        QFETCH(QString, object);
        AppFixture fixture;
        // Written before start so that the table has a session to draw; the entry gets its text
        // below for the same reason, as an empty widget has no dark text to measure.
        fixture.write_log("Work.txt", "05-03-25 09:00:00 | 05-03-25 09:05:00 | TIME: 00:05:00\n"
                                      "TOTAL: 00:05:00\n");
        App& app = fixture.start();
        app.widgets.category_entry->setText("Work");
        auto* widget = app.widgets.window->findChild<QWidget*>(object);
        QVERIFY(widget);
        const auto [text, ground] = text_and_ground(widget);
        // Catches light text on a light ground, where even the darkest pixel is pale. On a dark
        // ground this passes, since the ground itself is dark, and the next check has to fail
        // instead.
        QVERIFY2(text < 60, qPrintable(QString("text grey %1").arg(text)));
        // The window colour #AABFDE has grey level 188 and white 255, both above the limit; the
        // dark palette's grounds, 43 and 30, fall far below it.
        QVERIFY2(ground > 150, qPrintable(QString("ground grey %1").arg(ground)));
    }
};

// Supplies main with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestLook)
#include "test_look.moc"
