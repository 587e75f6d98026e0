#include "session_form.h"

#include "app_state.h"
#include "duration_text.h"
#include "guard.h"
#include "limit_log_name.h"
#include "log_name.h"
#include "look.h"
#include "message_window.h"
#include "session_line.h"
#include "statistics.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QComboBox>
#include <QCompleter>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStringListModel>
#include <functional>

namespace pellomar {

namespace {

const QString STAMP_FORMAT = QStringLiteral("dd-MM-yy HH:mm:ss");

// The shown form, or any beginning of it while it is typed: a paste of the whole form or a
// retyping after Select All reads as what it says.
const QRegularExpression STAMP_TYPING(
    QStringLiteral(R"(\d{0,2}(-\d{0,2}(-\d{0,2}( +\d{0,2}(:\d{0,2}(:\d{0,2})?)?)?)?)?)"));

// A note's limit counts characters, not UTF-16 units, so an emoji is never cut in two; a
// paste over the limit is refused whole.
class NoteValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return code_point_count(input) <= MAX_NOTE_LENGTH ? Acceptable : Invalid;
    }
};

QString signed_duration(qint64 seconds) {
    return seconds < 0 ? QStringLiteral("-") + format_time(static_cast<double>(-seconds))
                       : format_time(static_cast<double>(seconds));
}

QLineEdit* stamp_field(QWidget* parent, const QString& object_name, const QDateTime& value) {
    auto* field = new QLineEdit(value.toString(STAMP_FORMAT), parent);
    field->setObjectName(object_name);
    field->setValidator(new QRegularExpressionValidator(STAMP_TYPING, field));
    field->setFont(calibri(12));
    field->setPlaceholderText(QStringLiteral("dd-mm-yy hh:mm:ss"));
    return field;
}

QLabel* field_label(QWidget* parent, const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, parent);
    label->setFont(calibri(12, true));
    set_text_color(label, QStringLiteral("black"));
    // The label names its field for a screen reader.
    if (buddy) {
        label->setBuddy(buddy);
        buddy->setAccessibleName(text);
    }
    return label;
}

// QCompleter hands a key pressed in its pop-up to the entry before it takes the chosen name, so
// Return would first run the entry's own Return (the search) on the typed fragment. A chosen
// name is taken here and the key goes no further; with none chosen, Return is the entry's.
class TakeOnReturn : public QObject {
  public:
    TakeOnReturn(QCompleter* completer, std::function<void(const QString&)> take)
        : QObject(completer), completer_(completer), take_(std::move(take)) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        QAbstractItemView* popup = completer_->popup();
        const QModelIndex chosen = popup->currentIndex();
        if (!popup->isVisible() || !chosen.isValid())
            return false;
        const QString name = chosen.data().toString();
        popup->hide();
        take_(name);
        return true;
    }

  private:
    QCompleter* completer_;
    std::function<void(const QString&)> take_;
};

bool word_start_match(const QString& name, const QString& typed) {
    for (qsizetype from = 0;;) {
        const qsizetype at = name.indexOf(typed, from, Qt::CaseInsensitive);
        if (at < 0)
            return false;
        if (at == 0 || name[at - 1].isSpace())
            return true;
        from = at + 1;
    }
}

} // namespace

std::optional<QDateTime> stamp_time(const QString& text) {
    const QByteArray bytes = text.trimmed().toUtf8();
    const std::optional<Stamp> stamp = read_stamp(bytes);
    if (!stamp)
        return std::nullopt;
    return QDateTime(stamp->date, stamp->time);
}

QStringList log_names(const App& app) {
    QStringList names;
    for (const QString& path : list_log_files(app.storage.LOG_FOLDER))
        names.append(QFileInfo(path).completeBaseName());
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}

void add_log_completion(App& app, QLineEdit* entry) {
    auto* model = new QStringListModel(entry);
    auto* completer = new QCompleter(model, entry);
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setWidget(entry);
    completer->popup()->setObjectName(QStringLiteral("log_completion_popup"));
    completer->popup()->setFont(calibri(11));
    QObject::connect(entry, &QLineEdit::textEdited, completer, [&app, entry, completer, model] {
        const QString typed = entry->text().trimmed();
        QStringList matches;
        if (!typed.isEmpty()) {
            for (const QString& name : log_names(app)) {
                if (word_start_match(name, typed) && name != typed)
                    matches.append(name);
            }
        }
        model->setStringList(matches);
        if (matches.isEmpty()) {
            completer->popup()->hide();
            return;
        }
        completer->setCompletionPrefix(QString());
        completer->complete();
    });
    // Return or a click takes the name as it stands: a log made by hand may have a longer name
    // than the entry lets one type.
    const auto take = [&app, entry](const QString& name) {
        run_guarded(app, [&] {
            if (entry == app.widgets.category_entry)
                app.widgets.category_validator->show_as_it_stands(name);
            else
                entry->setText(name);
        });
    };
    completer->popup()->installEventFilter(new TakeOnReturn(completer, take));
    QObject::connect(completer, qOverload<const QString&>(&QCompleter::activated), entry, take);
}

SessionForm open_session_form(App& app, const QString& title, const QString& object_name,
                              const SessionFormValues& values) {
    SessionForm form;
    form.window = prepare_message_window(app, SESSION_FORM_WIDTH, SESSION_FORM_HEIGHT);
    MessageWindow* window = form.window;
    window->setObjectName(object_name);
    window->setWindowTitle(title);
    // Here the close box and Escape cancel: nothing is lost by closing an edit.
    window->on_close_request = [window] { window->close_window(); };

    auto* fields = new QWidget(window);
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    form.log = new QComboBox(fields);
    form.log->setObjectName(QStringLiteral("edit_log_name"));
    form.log->setEditable(true);
    form.log->setInsertPolicy(QComboBox::NoInsert);
    form.log->addItems(log_names(app));
    form.log->setCurrentText(values.log_name);
    form.log->setFont(calibri(12));
    form.log->setMinimumWidth(260);
    form.log->lineEdit()->setCursorPosition(0);
    // The combo's own completion is its list's, by the start of the name; the entry's rule
    // matches after a blank too.
    form.log->setCompleter(nullptr);
    add_log_completion(app, form.log->lineEdit());
    form.start = stamp_field(fields, QStringLiteral("edit_start"), values.start);
    form.stop = stamp_field(fields, QStringLiteral("edit_stop"), values.stop);
    form.duration = field_label(fields, QString(), nullptr);
    form.duration->setObjectName(QStringLiteral("edit_duration_label"));
    form.note = new QLineEdit(values.note, fields);
    form.note->setObjectName(QStringLiteral("edit_note"));
    form.note->setValidator(new NoteValidator(form.note));
    form.note->setFont(calibri(12));
    form.note->setCursorPosition(0);
    grid->addWidget(field_label(fields, QStringLiteral("Log"), form.log), 0, 0);
    grid->addWidget(form.log, 0, 1);
    grid->addWidget(field_label(fields, QStringLiteral("Start"), form.start), 1, 0);
    grid->addWidget(form.start, 1, 1);
    grid->addWidget(field_label(fields, QStringLiteral("Stop"), form.stop), 2, 0);
    grid->addWidget(form.stop, 2, 1);
    grid->addWidget(field_label(fields, QStringLiteral("Duration"), nullptr), 3, 0);
    grid->addWidget(form.duration, 3, 1);
    grid->addWidget(field_label(fields, QStringLiteral("Note"), form.note), 4, 0);
    grid->addWidget(form.note, 4, 1);
    add_centered(window, fields, 20, 8);

    form.message = add_refusal_label(window, QStringLiteral("edit_message_label"));
    const SaveCancelButtons buttons = add_save_cancel_row(window, QStringLiteral("edit"), 4);
    form.save = buttons.save;
    QPushButton* cancel = buttons.cancel;
    finish_message_window(window);

    const auto show_duration = [start = form.start, stop = form.stop, duration = form.duration,
                                message = form.message, opened_start = form.start->text(),
                                opened_stop = form.stop->text(), recorded = values.duration] {
        const std::optional<QDateTime> from = stamp_time(start->text());
        const std::optional<QDateTime> to = stamp_time(stop->text());
        // Untouched stamps keep the line's own duration when saved.
        if (!recorded.isEmpty() && start->text() == opened_start && stop->text() == opened_stop)
            duration->setText(recorded);
        else
            duration->setText(from && to ? signed_duration(from->secsTo(*to))
                                         : QStringLiteral("--"));
        message->clear();
    };
    show_duration();
    QObject::connect(form.start, &QLineEdit::textChanged, form.duration, show_duration);
    QObject::connect(form.stop, &QLineEdit::textChanged, form.duration, show_duration);
    on_click(app, cancel, [window] { window->close_window(); });
    // The stop is what a forgotten session needs corrected; all of it is selected, so typing
    // replaces it whole.
    form.stop->setFocus(Qt::OtherFocusReason);
    form.stop->selectAll();
    return form;
}

std::optional<SessionFormReading> read_session_form(const SessionForm& form) {
    const std::optional<QDateTime> start = stamp_time(form.start->text());
    const std::optional<QDateTime> stop = stamp_time(form.stop->text());
    if (!start || !stop) {
        form.message->setText(QStringLiteral("❌ Start and stop are read as dd-mm-yy hh:mm:ss."));
        return std::nullopt;
    }
    const qint64 seconds = start->secsTo(*stop);
    if (seconds < 0) {
        form.message->setText(QStringLiteral("❌ The stop is before the start."));
        return std::nullopt;
    }
    if (seconds > MAX_EDITED_SESSION_SECONDS) {
        form.message->setText(QStringLiteral("❌ A session cannot be longer than 30 days."));
        return std::nullopt;
    }
    return SessionFormReading{start_log_name(form.log->currentText()),
                              {*start, *stop, normalized_note(form.note->text())}};
}

} // namespace pellomar
