/*
 * Paints a label's text shortened to whatever width the label has at that moment, while text()
 * keeps the whole string for other readers.
 */
#include "elided_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace pellomar {

QString ElidedLabel::shown_text() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(),
                          shown_text(), foregroundRole());
}

} // namespace pellomar
