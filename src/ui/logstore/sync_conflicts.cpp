/*
 * Each folder reading handed to note_conflict_copies replaces two lists in app.table and sets the
 * notice from them. Clicks and the table menu work later from those stored lists, without reading
 * the folder themselves. Copies come before vanished sessions both in the notice and in the click,
 * and the two orders must stay alike so that a click does what the text offers.
 */
#include "sync_conflicts.h"

#include "app_state.h"
#include "guard.h"
#include "navigation.h"
#include "session_editing.h"
#include "status_line.h"
#include "table_state.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>

namespace pellomar {

namespace {

// Only the last suffix is dropped from the file name: "a.b.txt" is shown as "a.b".
QString notice_text(const LogVersions& log) {
    return QStringLiteral("⚠️ %1 has %2 conflict copies from a sync: 🔗 MERGE")
        .arg(QFileInfo(log.path).completeBaseName())
        .arg(log.copies.size());
}

QString notice_text(const VanishedSessions& log) {
    return QStringLiteral("⚠️ %1 session(s) saved here are no longer in %2: ↩️ RESTORE")
        .arg(log.lines.size())
        .arg(log.log_name);
}

// The pointer leads into with_copies and holds only until note_conflict_copies next assigns that
// list. Names are compared with letter case.
const LogVersions* copies_of_log(const App& app, const QString& log_name) {
    for (const LogVersions& log : app.table->with_copies) {
        if (QFileInfo(log.path).completeBaseName() == log_name)
            return &log;
    }
    return nullptr;
}

// A left click on the status line while it shows the notice.
class NoticeClick : public QObject {
  public:
    NoticeClick(App& app, QObject* parent) : QObject(parent), app_(app) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The type is tested before the cast to QMouseEvent. The label's text must equal the
        // notice, because a temporary message can stand there while folder_notice is still set.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            !app_.status.folder_notice.isEmpty() &&
            app_.widgets.status_label->text() == app_.status.folder_notice &&
            (!app_.table->with_copies.empty() || !app_.table->vanished.empty())) {
            run_guarded(app_, [&] {
                // Path and entry are passed as copies, since a new folder reading during the call
                // would replace the lists they come from.
                if (!app_.table->with_copies.empty())
                    merge_conflict_copies_of(app_, QString(app_.table->with_copies.front().path));
                else
                    restore_vanished_sessions(app_, VanishedSessions(app_.table->vanished.front()));
            });
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    App& app_;
};

} // namespace

void note_conflict_copies(App& app, const std::vector<LogVersions>& with_copies) {
    app.table->with_copies = with_copies;
    app.table->vanished =
        find_vanished_sessions(app.storage.APPDATA_FOLDER, app.storage.LOG_FOLDER, with_copies);
    QString notice;
    if (!with_copies.empty())
        notice = notice_text(with_copies.front());
    else if (!app.table->vanished.empty())
        notice = notice_text(app.table->vanished.front());
    note_folder_notice(app, notice);
    app.widgets.status_label->setCursor(notice.isEmpty() ? Qt::ArrowCursor
                                                         : Qt::PointingHandCursor);
}

void bind_conflict_merge(App& app) {
    // The label is the filter's parent and deletes it. A second call would install a second filter
    // and add a second action.
    app.widgets.status_label->installEventFilter(new NoticeClick(app, app.widgets.status_label));
    // In the menu only for a row whose log has copies: the menu is otherwise as it was.
    QMenu* menu = app.widgets.table_menu;
    auto* merge = new QAction(QStringLiteral("🔗 MERGE CONFLICT COPIES"), menu);
    merge->setObjectName(QStringLiteral("merge_conflict_copies_action"));
    // Runs before each showing of the menu. Adding an action already present does not double it,
    // and removing it leaves the object alive, owned by the menu.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&app, menu, merge] {
        run_guarded(app, [&] {
            const QTreeWidgetItem* row = focus_row(app);
            if (row && copies_of_log(app, row->text(0)))
                menu->addAction(merge);
            else
                menu->removeAction(merge);
        });
    });
    QObject::connect(merge, &QAction::triggered, menu, [&app] {
        run_guarded(app, [&] {
            const QTreeWidgetItem* row = focus_row(app);
            // Looked up afresh when triggered, as focus or lists may have changed since the menu
            // opened; without a row or copies nothing happens.
            if (const LogVersions* log = row ? copies_of_log(app, row->text(0)) : nullptr)
                merge_conflict_copies_of(app, QString(log->path));
        });
    });
}

} // namespace pellomar
