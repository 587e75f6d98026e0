// A label that keeps its whole text but draws it cut short with "…" where it is wider than the
// label, so an over-long status message reads from its first word instead of losing both ends.
#pragma once

#include <QLabel>

namespace pellomar {

class ElidedLabel : public QLabel {
  public:
    using QLabel::QLabel;

    // The text as drawn: the whole text, or its beginning and "…".
    QString shown_text() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pellomar
