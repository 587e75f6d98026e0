// limit_log_name: the entry's validator. Every edit (typing, paste, drop) is checked with the
// text as it would become: more than 75 code points, or any character below U+0020, refuses
// the whole edit.
#pragma once

#include <QValidator>

class QLineEdit;

namespace pellomar {

class LogNameValidator : public QValidator {
  public:
    explicit LogNameValidator(QLineEdit* entry);
    State validate(QString& input, int& pos) const override;

    // The entry shows `name` unchanged, and it passes as long as it stands: one from a file
    // named by hand may break the limit, and Qt stops searching on Return and stops judging
    // edits once the entry holds text its validator refuses. Any other text is judged again.
    void show_as_it_stands(const QString& name);

  private:
    QLineEdit* entry_;
    QString as_it_stands_;
};

} // namespace pellomar
