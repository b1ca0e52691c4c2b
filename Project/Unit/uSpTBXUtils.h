#pragma once
// Font scale of toolbar, menu and status-bar items: an item's font is a percentage of the
// standard item font, so that the bars grow with the window's font size.
#include <QFont>

class QWidget;

// The font every item's scale applies to.
QFont StandardItemFont();
// The item's current font scale in per cent (100 until it is first set).
int ItemFontScale(const QWidget* item);
// The item's scale becomes pointSize x 100 / 8 per cent, truncated; written only when it differs
// from the item's current scale (or was never written).
void SetItemFontSize(QWidget* item, int pointSize);
// SetItemFontSize for every toolbar, menu and status-bar item of the form.
void SetItemsFontSize(QWidget* form, int pointSize);
