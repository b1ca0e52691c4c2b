#include "uDirectoryBars.h"

#include "codec/Win1251.h"
#include "uGlobals.h"
#include "udmRes.h"
#include "ui_ufDirectory.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace {

// Colours of the window's design.
const QColor FilterColor(255, 0, 0);
const QColor ChainColor(0, 128, 0);
const QColor SiteColor(0, 0, 255);

// A style sheet keeps the colour through changes of the application's style.
void SetTextColor(QWidget* widget, const QColor& color) {
    widget->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
}

} // namespace

TDirectoryBars TDirectoryBars::Build(QWidget* window, Ui::TfDirectory& ui, QAction* find) {
    TDirectoryBars bars;
    // Main toolbar: narrow margins, so that every button fits the window's design width.
    ui.tb->setStyleSheet(QStringLiteral("QToolButton { padding: 1px; }"
                                         "QToolButton::menu-indicator { image: none; }"));
    bars.btnCopy = new QToolButton(ui.tb);
    bars.btnCopy->setText(QStringLiteral("Скопировать"));
    bars.btnCopy->setToolTip(QStringLiteral("Скопировать в буфер обмена для вставки в документ"));
    bars.btnCopy->setIcon(ui.actCopyToClipboard->icon());
    bars.btnCopy->setAutoRaise(true);
    bars.btnCopy->setFocusPolicy(Qt::NoFocus);
    bars.btnCopy->setIconSize(ui.tb->iconSize());
    QObject::connect(ui.actCopyToClipboard, &QAction::enabledChanged, bars.btnCopy, &QWidget::setEnabled);
    ui.tb->addWidget(bars.btnCopy);
    ui.tb->addSeparator();
    ui.tb->addAction(ui.actEscapeToParent);
    ui.tb->addAction(ui.actEnterToChilds);
    ui.tb->addSeparator();
    bars.mnuNew = new QMenu(window);
    bars.mnuNew->addAction(ui.actNewFolder);
    ui.actNew->setMenu(bars.mnuNew);
    ui.tb->addAction(ui.actNew);
    ui.tb->addAction(ui.actEdit);
    ui.tb->addAction(ui.actDelete);
    // Shown only in the bin.
    ui.tb->addAction(ui.actRestore);
    ui.vst->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* separator = new QAction(window);
    separator->setSeparator(true);
    auto* separator2 = new QAction(window);
    separator2->setSeparator(true);
    ui.vst->addActions({ui.actCut, ui.actPaste, separator, ui.actDelete, ui.actRestore,
                         ui.actEmptyBin, separator2, ui.actUndo, ui.actRedo});
    ui.tb->addSeparator();
    ui.tb->addAction(find);
    bars.ToolbarSpacer = new QWidget(ui.tb);
    bars.ToolbarSpacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ui.tb->addWidget(bars.ToolbarSpacer);

    bars.btnSite = new QToolButton(ui.tb);
    QString site = win1251::ToUnicode(globals::SiteURL);
    bars.btnSite->setText(site.replace(QLatin1Char('&'), QStringLiteral("&&")));
    bars.btnSite->setToolTip(QStringLiteral("Посмотреть что нового на сайте Кирвен"));
    bars.btnSite->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bars.btnSite->setAutoRaise(true);
    bars.btnSite->setFocusPolicy(Qt::NoFocus);
    bars.btnSite->setCursor(Qt::PointingHandCursor);
    QFont siteFont = bars.btnSite->font();
    siteFont.setUnderline(true);
    bars.btnSite->setFont(siteFont);
    SetTextColor(bars.btnSite, SiteColor);
    ui.tb->addWidget(bars.btnSite);

    bars.btnHelp = new QToolButton(ui.tb);
    bars.btnHelp->setText(QStringLiteral("Помощь"));
    bars.btnHelp->setIcon(dmRes->Picture(11));
    bars.btnHelp->setIconSize(ui.tb->iconSize());
    bars.btnHelp->setAutoRaise(true);
    bars.btnHelp->setFocusPolicy(Qt::NoFocus);
    bars.btnHelp->setPopupMode(QToolButton::InstantPopup);
    bars.mnuHelp = new QMenu(window);
    bars.mnuHelp->addAction(ui.actUserGuide);
    bars.mnuHelp->addSeparator();
    bars.mnuHelp->addAction(ui.actLicense);
    bars.mnuHelp->addAction(ui.actAbout);
    bars.btnHelp->setMenu(bars.mnuHelp);
    ui.tb->addWidget(bars.btnHelp);
    for (QToolButton* button : {bars.btnCopy, bars.btnHelp})
        QObject::connect(ui.tb, &QToolBar::toolButtonStyleChanged, button,
                &QToolButton::setToolButtonStyle);

    // Chain bar: shown only while it has text.
    bars.lblDirChain = new QLabel(ui.tbDirChain);
    bars.lblDirChain->setTextFormat(Qt::PlainText);
    bars.lblDirChain->setMinimumHeight(23);
    bars.lblDirChain->setContentsMargins(4, 0, 4, 0);
    // Takes the bar's width; a long chain is cut at the window's edge, it never widens it.
    bars.lblDirChain->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bars.lblDirChain->setMinimumWidth(1);
    SetTextColor(bars.lblDirChain, ChainColor);
    ui.tbDirChain->addWidget(bars.lblDirChain);
    ui.tbDirChain->hide();

    // Status bar.
    bars.lblCount = new QLabel(QStringLiteral("Кол-во: "), ui.sb1);
    bars.lblCount->setTextFormat(Qt::PlainText);
    bars.lblCount->setToolTip(QStringLiteral("Количество записей в текущей папке"));
    bars.lblCount->setContentsMargins(4, 0, 4, 0);
    ui.sb1->addWidget(bars.lblCount);
    ui.sb1->addSeparator();
    ui.sb1->addAction(ui.actMoveUp);
    ui.sb1->addAction(ui.actMoveDown);
    ui.sb1->addSeparator();
    bars.btnExchange = new QToolButton(ui.sb1);
    bars.btnExchange->setText(QStringLiteral("Экспорт/импорт записей"));
    bars.btnExchange->setToolTip(bars.btnExchange->text());
    bars.btnExchange->setIcon(dmRes->Picture(46));
    bars.btnExchange->setIconSize(ui.sb1->iconSize());
    bars.btnExchange->setAutoRaise(true);
    bars.btnExchange->setFocusPolicy(Qt::NoFocus);
    bars.btnExchange->setPopupMode(QToolButton::InstantPopup);
    bars.btnExchange->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bars.mnuExchange = new QMenu(window);
    bars.mnuExchange->addAction(ui.actExportClipboard);
    bars.mnuExchange->addAction(ui.actImportClipboard);
    bars.btnExchange->setMenu(bars.mnuExchange);
    ui.sb1->addWidget(bars.btnExchange);
    ui.sb1->addSeparator();
    ui.sb1->addAction(ui.actWordWrap);
    ui.sb1->addAction(ui.actShowButtonCaptions);
    ui.sb1->addSeparator();
    bars.lblFilter = new QLabel(ui.sb1);
    bars.lblFilter->setTextFormat(Qt::PlainText);
    bars.lblFilter->setContentsMargins(4, 0, 4, 0);
    bars.lblFilter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bars.lblFilter->setMinimumWidth(1);
    bars.lblFilter->setToolTip(
        QStringLiteral("С помощью фильтра можно отобразить в списке только необходимые записи.\n"
                       "Принцип работы: если часть введенного текста есть в название записи, то "
                       "запись остается видимой, остальные скрываются.\n"
                       "Фильтр отменяется по нажатию клавиши ESCAPE.\n"
                       "При нажатий на клавишу BACKSPACE стирается последняя введенная в фильтр "
                       "буква.\n"));
    SetTextColor(bars.lblFilter, FilterColor);
    ui.sb1->addWidget(bars.lblFilter);
    return bars;
}

int TDirectoryBars::ToolbarWidth(Ui::TfDirectory& ui) const {
    const QMargins margins = ui.tb->contentsMargins() + ui.tb->layout()->contentsMargins();
    int width = margins.left() + margins.right();
    for (QAction* action : ui.tb->actions()) {
        const QWidget* item = ui.tb->widgetForAction(action);
        if (action->isVisible() && item && item != ToolbarSpacer)
            width += item->sizeHint().width() + ui.tb->layout()->spacing();
    }
    return width;
}
