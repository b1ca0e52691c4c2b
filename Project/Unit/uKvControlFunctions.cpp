#include "uKvControlFunctions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QToolTip>

namespace {

// The style answers the widget set's questions about hint timing; the filter shows each hint
// for the hide delay instead of the widget set's own length-dependent time.
class THintTimings : public QProxyStyle {
public:
    int FDelay = 0;
    int FShortDelay = 0;
    int FHideDelay = 0;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return QToolTip::isVisible() ? FShortDelay : FDelay;
        // The widget set's own quick mode after a hint would bypass the short delay.
        if (hint == SH_ToolTip_FallAsleepDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        auto* help = static_cast<QHelpEvent*>(event);
        QString text = widget->toolTip();
        QRect area;
        auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget());
        if (view && view->viewport() == widget) {
            const QModelIndex index = view->indexAt(help->pos());
            text = index.data(Qt::ToolTipRole).toString();
            area = view->visualRect(index);
        }
        // Nothing to show here: the widget set passes the event on to the parent.
        if (text.isEmpty())
            return false;
        QToolTip::showText(help->globalPos(), text, widget, area, FHideDelay);
        return true;
    }
};

QPointer<THintTimings> Timings;

} // namespace

void SetHintPauses(int delay, int shortDelay, int hideDelay) {
    if (!Timings) {
        Timings = new THintTimings;
        QApplication::setStyle(Timings);
        qApp->installEventFilter(Timings);
    }
    Timings->FDelay = delay;
    Timings->FShortDelay = shortDelay;
    Timings->FHideDelay = hideDelay;
}
