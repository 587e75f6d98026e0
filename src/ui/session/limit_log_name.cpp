/*
 * Judges the whole text in one pass and answers Invalid or Acceptable, never Intermediate, so
 * nothing counts as half-finished.
 */
#include "limit_log_name.h"

#include "log_name.h"

namespace pellomar {

QValidator::State LogNameValidator::validate(QString& input, int& pos) const {
    Q_UNUSED(pos);
    if (!within_log_name_limit(input))
        return Invalid;
    for (const QChar c : input) {
        if (c.unicode() < 0x20)
            return Invalid;
    }
    return Acceptable;
}

} // namespace pellomar
