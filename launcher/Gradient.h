#pragma once
// A band painted with a vertical two-colour gradient: the start colour at the top edge blends
// into the end colour at the bottom edge.
#include <QColor>
#include <QWidget>

class TGradient : public QWidget {
    Q_OBJECT
public:
    explicit TGradient(QWidget* parent = nullptr);

    QColor StartColor() const { return FStartColor; }
    QColor EndColor() const { return FEndColor; }
    void SetStartColor(const QColor& color);
    void SetEndColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FStartColor;
    QColor FEndColor;
};
