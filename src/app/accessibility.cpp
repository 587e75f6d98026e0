#include "app/accessibility.h"

#include "app/app_state.h"
#include "app/guard.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

namespace pellomar {

void make_main_window_accessible(App& app) {
    app.logo_label->setAccessibleName(QStringLiteral("Pellomar logo"));
    app.category_entry->setAccessibleName(QStringLiteral("Log name"));
    app.tree->setAccessibleName(QStringLiteral("Recent sessions"));

    const QList<QWidget*> tab_order = {
        app.category_entry, app.search_button, app.start_button, app.stop_button,
        app.log_button,     app.folder_button, app.tree};
    for (qsizetype i = 1; i < tab_order.size(); ++i)
        QWidget::setTabOrder(tab_order[i - 1], tab_order[i]);

    // F10 opens the menu bar, as on Windows and in GNOME; Alt alone does it too (Fusion).
    auto* menu_key = new QShortcut(QKeySequence(Qt::Key_F10), app.window);
    QObject::connect(menu_key, &QShortcut::activated, app.window, [&app] {
        run_guarded(app, [&app] { app.menu_bar->setActiveAction(app.view_menu->menuAction()); });
    });

    // Space presses a focused button in every style; Return does as well, as users expect.
    for (QPushButton* button :
         {app.search_button, app.start_button, app.stop_button, app.log_button, app.folder_button})
        button->setAutoDefault(true);
}

} // namespace pellomar
