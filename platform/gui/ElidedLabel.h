#pragma once
// A one-line label for messages of any length in a bar of fixed width: a text wider than the
// label keeps its start (what happened, then which record) and is cut where a word ends, with an
// ellipsis, and the whole text is its hint. The text itself stays whole: text() and the accessible
// name give all of it, whoever set it.
#include <QLabel>

class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget* parent = nullptr);

    // What the label shows at its present width and font.
    QString ShownText() const;
    // The text does not fit: it is shown shortened.
    bool Elided() const;
    // The hint while the text fits (a shortened text hints itself).
    void SetHint(const QString& hint);
    QString Hint() const { return FHint; }
    // The hint a user would see now.
    QString CurrentHint() const { return Elided() ? text() : FHint; }

    // Takes the room it is given; the text never widens the bar that holds it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString FHint;
};
