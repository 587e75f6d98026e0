#include "accessibility.h"

#include "app_state.h"
#include "guard.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

namespace pellomar {

void make_main_window_accessible(App& app) {
    app.widgets.logo_label->setAccessibleName(QStringLiteral("Pellomar logo"));
    app.widgets.category_entry->setAccessibleName(QStringLiteral("Log name"));
    app.widgets.tree->setAccessibleName(QStringLiteral("Recent sessions"));

    const QList<QWidget*> tab_order = {app.widgets.category_entry,
                                       app.widgets.search_button,
                                       app.widgets.start_button,
                                       app.widgets.stop_button,
                                       app.widgets.log_button,
                                       app.widgets.folder_button,
                                       app.widgets.tree};
    for (qsizetype i = 1; i < tab_order.size(); ++i)
        QWidget::setTabOrder(tab_order[i - 1], tab_order[i]);

    // F10 opens the menu bar, as on Windows and in GNOME; Alt alone does it too (Fusion).
    auto* menu_key = new QShortcut(QKeySequence(Qt::Key_F10), app.widgets.window);
    QObject::connect(menu_key, &QShortcut::activated, app.widgets.window, [&app] {
        run_guarded(app, [&app] {
            app.widgets.menu_bar->setActiveAction(app.widgets.view_menu->menuAction());
        });
    });

    // Space presses a focused button in every style; Return does as well, as users expect.
    for (QPushButton* button :
         {app.widgets.search_button, app.widgets.start_button, app.widgets.stop_button,
          app.widgets.log_button, app.widgets.folder_button})
        button->setAutoDefault(true);
}

} // namespace pellomar
