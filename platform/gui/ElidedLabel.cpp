#include "ElidedLabel.h"

#include <QHelpEvent>
#include <QList>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
    // Markup in a title must never become formatting, nor a line break a second line.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

namespace {

QString OneLine(const QString& text) {
    return QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

QString TElidedLabel::ShownText() const {
    const QString line = OneLine(text());
    const QFontMetrics metrics = fontMetrics();
    const int width = contentsRect().width();
    if (metrics.horizontalAdvance(line) <= width) return line;
    const QString ellipsis(QChar(0x2026));
    // The starts that end where a word does, shortest first; the longest that fits is shown.
    QList<qsizetype> ends;
    for (qsizetype i = 1; i < line.size(); ++i)
        if (line.at(i).isSpace() && !line.at(i - 1).isSpace()) ends << i;
    const auto fits = [&](qsizetype end) {
        return metrics.horizontalAdvance(line.left(end) + ellipsis) <= width;
    };
    const auto past = std::partition_point(ends.cbegin(), ends.cend(), fits);
    // A first word wider than the label is cut where the room ends.
    if (past == ends.cbegin()) return metrics.elidedText(line, Qt::ElideRight, width);
    return line.left(*(past - 1)) + ellipsis;
}

bool TElidedLabel::Elided() const {
    return ShownText() != OneLine(text());
}

void TElidedLabel::SetHint(const QString& hint) {
    FHint = hint;
    // The property serves styles and tools that read it; the help event below decides what shows.
    setToolTip(hint);
}

QSize TElidedLabel::sizeHint() const {
    return minimumSizeHint();
}

QSize TElidedLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right() + 1,
            fontMetrics().height() + margins.top() + margins.bottom()};
}

bool TElidedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const QString hint = CurrentHint();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), hint, this);
        return true;
    }
    return QLabel::event(event);
}

void TElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine,
                          palette(), isEnabled(), ShownText(), foregroundRole());
}
