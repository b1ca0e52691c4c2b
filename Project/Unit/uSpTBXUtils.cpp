#include "uSpTBXUtils.h"

#include <QMenu>
#include <QToolBar>
#include <QVariant>

namespace {
const char* const FontScaleProperty = "kvFontScale";
}

QFont StandardItemFont() {
    QFont font;
    // Bars are designed in Tahoma, for the design width of their windows; where it is missing,
    // a narrow face keeps every item on its bar.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans Narrow"),
                      QStringLiteral("DejaVu Sans Condensed")});
    font.setPointSize(8);
    return font;
}

int ItemFontScale(const QWidget* item) {
    const QVariant scale = item->property(FontScaleProperty);
    return scale.isValid() ? scale.toInt() : 100;
}

void SetItemFontSize(QWidget* item, int pointSize) {
    const int scale = pointSize * 100 / 8;
    // An item never scaled takes the standard font at its first call: a menu, being a window
    // of its own, does not inherit the form's font.
    if (item->property(FontScaleProperty).isValid() && ItemFontScale(item) == scale)
        return;
    item->setProperty(FontScaleProperty, scale);
    QFont font = item->font();
    const QFont standard = StandardItemFont();
    font.setFamilies(standard.families());
    font.setPointSizeF(standard.pointSizeF() * scale / 100.0);
    item->setFont(font);
}

void SetItemsFontSize(QWidget* form, int pointSize) {
    for (QToolBar* bar : form->findChildren<QToolBar*>())
        for (QWidget* item : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            SetItemFontSize(item, pointSize);
    for (QMenu* menu : form->findChildren<QMenu*>())
        SetItemFontSize(menu, pointSize);
}
