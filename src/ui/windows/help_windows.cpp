#include "help_windows.h"

#include "app_state.h"
#include "event_binding.h"
#include "guard.h"
#include "look.h"
#include "message_window.h"
#include "support_contacts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QWindow>

namespace pellomar {

namespace {

const char* const QUICK_START_LINES[] = {
    "Quick Start Guide",
    "",
    "Welcome to Pellomar.",
    "",
    // One line, split for the column limit.
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
    "Pellomar is a simple local time tracking application designed to help you track time "
    "spent on projects, tasks, and daily activities.",
    "",
    "Getting Started",
    "1. Enter a name for your task or project. (Log name)",
    "2. Click **START** to begin tracking time.",
    "3. Click **STOP** to finish your session.",
    "4. Your session data will be saved automatically.",
    "",
    "Logs",
    "Each project or activity can have its own log.",
    "You can:",
    "* View previous sessions",
    "* Search saved logs",
    "* Check total time spent",
    "",
    "Privacy",
    "Pellomar works locally on your computer.",
    "* No account required",
    "* No cloud synchronization",
    "* No online tracking",
    "Your data remains stored on your device.",
    "",
    "For additional information, open: ",
    "Help → View Readme",
};

QLabel* add_label(QBoxLayout* layout, QWidget* parent, const QString& text, const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    return label;
}

// Underlined, blue, with the hand pointer; a left press opens the target and nothing more.
QLabel* add_link(App& app, QBoxLayout* layout, QWidget* parent, const QString& object_name,
                 const QString& text, const QUrl& target) {
    QFont font = calibri(12);
    font.setUnderline(true);
    QLabel* link = add_label(layout, parent, text, font);
    link->setObjectName(object_name);
    set_text_color(link, LINK_BLUE);
    link->setCursor(Qt::PointingHandCursor);
    new EventBinding(link, [&app, target](QEvent& event) {
        if (event.type() != QEvent::MouseButtonPress ||
            static_cast<QMouseEvent&>(event).button() != Qt::LeftButton)
            return false;
        // Whether a browser or mail program came up is not looked at.
        run_guarded(app, [&] { app.seams.desktop.open_url(target); });
        return true;
    });
    return link;
}

QPushButton* make_close_button(QWidget* window, const QString& object_name, const QString& text) {
    auto* button = new QPushButton(text, window);
    button->setObjectName(object_name);
    QObject::connect(button, &QPushButton::clicked, window, [window] { window->close(); });
    return button;
}

} // namespace

QString quick_start_text() {
    QString text;
    for (const char* line : QUICK_START_LINES)
        text += QString::fromUtf8(line) + QLatin1Char('\n');
    return text;
}

QString readme_path() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("README.txt"));
}

void open_readme_window(App& app) {
    // 1. A child of the main window, so it ends with it, but not kept above it: the main
    // window stays usable and may be raised over it.
    auto* readme_window = new QWidget(app.widgets.window, Qt::Window);
    readme_window->setObjectName(QStringLiteral("readme_window"));
    readme_window->setAttribute(Qt::WA_DeleteOnClose);
    // Qt makes a child window transient for its parent; the native window is made now so
    // that this can be undone.
    readme_window->winId();
    readme_window->windowHandle()->setTransientParent(nullptr);

    // 2, 3. The logo, also for later windows that bring no icon of their own.
    readme_window->setWindowTitle(QStringLiteral("Pellomar Quick Start"));
    const QIcon logo(app.widgets.logo_photo);
    readme_window->setWindowIcon(logo);
    QApplication::setWindowIcon(logo);

    // 5.
    fill_background(readme_window);

    // 6. The frame keeps 10 pixels left and right, 5 above and below; CLOSE 8 above and below.
    auto* layout = new QVBoxLayout(readme_window);
    layout->setContentsMargins(10, 5, 10, 8);
    layout->setSpacing(5 + 8);
    auto* readme_text = new QPlainTextEdit(readme_window);
    readme_text->setObjectName(QStringLiteral("readme_text"));
    readme_text->setAccessibleName(QStringLiteral("Quick Start Guide"));
    readme_text->setFont(calibri(11));
    readme_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    readme_text->setWordWrapMode(QTextOption::WordWrap);
    readme_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    readme_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = readme_text->palette();
    palette.setColor(QPalette::Base, QColor(README_PAPER));
    palette.setColor(QPalette::Text, QColor(QStringLiteral("black")));
    readme_text->setPalette(palette);
    layout->addWidget(readme_text, 1);

    QPushButton* close_button =
        make_close_button(readme_window, QStringLiteral("close_button"), QStringLiteral("CLOSE"));
    close_button->setFont(calibri(12, true));
    set_colors(close_button, CLOSE_GREY, QStringLiteral("black"));
    // The style sheet drops the style's padding; without room the text touches the border.
    const QFontMetrics close_metrics(close_button->font());
    close_button->setFixedSize(close_metrics.horizontalAdvance(close_button->text()) + 24,
                               close_metrics.height() + 8);
    layout->addWidget(close_button, 0, Qt::AlignHCenter);

    // 7. Read-only: it scrolls, and its text can be selected and copied, never changed.
    readme_text->setPlainText(quick_start_text());
    readme_text->setReadOnly(true);

    // 4. Placed once complete, so it shows at its place and size from the first frame.
    readme_window->setFixedSize(README_WIDTH, README_HEIGHT);
    center_window_on_main(app, readme_window, README_WIDTH, README_HEIGHT);
}

void open_full_readme(App& app) {
    const QString path = readme_path();
    if (QFileInfo(path).isFile()) {
        // Opened and left to its program; a failure to open it is not reported.
        app.seams.desktop.open_path(path);
        return;
    }
    app.seams.desktop.show_error(app.widgets.window, QStringLiteral("Pellomar_FILE_ERROR"),
                                 QStringLiteral("README.txt file was not found."));
}

void show_report_issue(App& app) {
    // 1. A dialog of the main window: above it, without a taskbar button of its own.
    auto* report_window = new QDialog(app.widgets.window);
    report_window->setObjectName(QStringLiteral("report_window"));
    report_window->setAttribute(Qt::WA_DeleteOnClose);

    // 2.
    report_window->setWindowTitle(QStringLiteral("Pellomar Support"));
    fill_background(report_window);
    report_window->setWindowIcon(QIcon(resource_path(QStringLiteral("icon.ico"))));

    // 5.
    auto* layout = new QVBoxLayout(report_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(5);
    add_label(layout, report_window, QStringLiteral("Report an Issue"), calibri(14, true));
    layout->addSpacing(5);
    add_label(layout, report_window,
              QStringLiteral("Before reporting a problem, please make sure\n"
                             "that Pellomar is being used correctly.\n"
                             "\n"
                             "For common solutions, please visit:"),
              calibri(12));
    // 6. The two links.
    const QUrl support_url(SUPPORT_URL);
    add_link(app, layout, report_window, QStringLiteral("web_link"), support_url.host(),
             support_url);
    add_label(layout, report_window, QStringLiteral("For additional support, please contact:"),
              calibri(12));
    add_link(app, layout, report_window, QStringLiteral("email_link"), SUPPORT_EMAIL,
             QUrl(QStringLiteral("mailto:") + SUPPORT_EMAIL));
    layout->addSpacing(12);
    // 7. OK closes, and so does the close box.
    QPushButton* ok_button =
        make_close_button(report_window, QStringLiteral("ok_button"), QStringLiteral("OK"));
    ok_button->setFixedWidth(character_width(ok_button->font(), 12) + 12);
    ok_button->setDefault(true);
    layout->addWidget(ok_button, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addStretch(1);

    // 4. The whole program waits for it; not blocking, so the event loop goes on.
    report_window->setWindowModality(Qt::ApplicationModal);
    // 3.
    report_window->setFixedSize(REPORT_WIDTH, REPORT_HEIGHT);
    center_window_on_main(app, report_window, REPORT_WIDTH, REPORT_HEIGHT);
    report_window->activateWindow();
    ok_button->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace pellomar
