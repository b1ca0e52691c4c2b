/*
 * Fills the widget with a gradient built anew at each paint from two stored colours and the
 * current height; a setter only stores its colour and schedules a repaint with update().
 */
#include "Gradient.h"

#include <QLinearGradient>
#include <QPainter>

TGradient::TGradient(QWidget* parent)
    : QWidget(parent), FStartColor(Qt::white), FEndColor(Qt::lightGray) {}

void TGradient::SetStartColor(const QColor& color) {
    FStartColor = color;
    update();
}

void TGradient::SetEndColor(const QColor& color) {
    FEndColor = color;
    update();
}

void TGradient::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, FStartColor);
    gradient.setColorAt(1, FEndColor);
    painter.fillRect(rect(), gradient);
}
