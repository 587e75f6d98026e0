#include "limit_log_name.h"

#include "log_name.h"

#include <QLineEdit>

namespace pellomar {

LogNameValidator::LogNameValidator(QLineEdit* entry) : QValidator(entry) {
    QObject::connect(entry, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text != as_it_stands_)
            as_it_stands_.clear();
    });
}

QValidator::State LogNameValidator::validate(QString& input, int& pos) const {
    Q_UNUSED(pos);
    if (!as_it_stands_.isEmpty() && input == as_it_stands_)
        return Acceptable;
    if (!within_log_name_limit(input))
        return Invalid;
    for (const QChar c : input) {
        if (c.unicode() < 0x20)
            return Invalid;
    }
    return Acceptable;
}

void LogNameValidator::accept_as_it_stands(const QString& name) {
    as_it_stands_ = name;
}

void show_log_name(QLineEdit* entry, const QString& name) {
    if (auto* validator = dynamic_cast<const LogNameValidator*>(entry->validator()))
        const_cast<LogNameValidator*>(validator)->accept_as_it_stands(name);
    entry->setText(name);
}

} // namespace pellomar
