/*
 * Judges a line edit's text by length and control characters, except for one remembered name that
 * passes unchecked until the entry holds anything else.
 */
#include "limit_log_name.h"

#include "log_name.h"

#include <QLineEdit>

namespace pellomar {

LogNameValidator::LogNameValidator(QLineEdit* entry) : QValidator(entry), entry_(entry) {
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

void LogNameValidator::show_as_it_stands(const QString& name) {
    // Remembered before setText(), so that the name already passes when Qt judges the new text
    // during that call.
    as_it_stands_ = name;
    entry_->setText(name);
}

} // namespace pellomar
