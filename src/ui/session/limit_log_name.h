// limit_log_name: the entry's validator. Every edit (typing, paste, drop) is checked with the
// text as it would become: more than 75 code points, or any character below U+0020, refuses
// the whole edit.
#pragma once

#include <QValidator>

namespace pellomar {

class LogNameValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

} // namespace pellomar
