#include "uDirectoryBars.h"

#include "codec/Codec.h"
#include "gui/ElidedLabel.h"
#include "uGlobals.h"
#include "udmRes.h"
#include "ui_ufDirectory.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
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

// A key as its cap is labelled: the main Enter key is "Enter" here, as on the keyboard.
QString KeyText(const QKeySequence& keys) {
    return keys.toString(QKeySequence::NativeText)
        .replace(QStringLiteral("Return"), QStringLiteral("Enter"));
}

// The hint of a command with its key beside it, as "Скопировать в буфер обмена (Ctrl+C)": the
// first of its keys, the one its menu entry shows.
void AddKeyToHint(QAction* action) {
    if (action->shortcut().isEmpty()) return;
    action->setToolTip(QStringLiteral("%1 (%2)").arg(action->toolTip(), KeyText(action->shortcut())));
}

// A button of a command with a menu (Создать) has the menu through its command.
bool HasMenu(const QToolButton* button) {
    return button->menu() || (button->defaultAction() && button->defaultAction()->menu());
}

// Keys for what the mouse reaches by itself: the list's menu opens at the focused row (the
// menu key, Shift+F10), and a button's menu opens with Alt+Down, Down or F4, as a drop-down
// list does.
class TMenuKeys : public QObject {
public:
    TMenuKeys(TVirtualStringTree* list, QMenu* listMenu)
        : QObject(list), FList(list), FListMenu(listMenu) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ContextMenu: {
            const auto* request = static_cast<QContextMenuEvent*>(event);
            OpenListMenu(request->reason() == QContextMenuEvent::Mouse ? request->globalPos()
                                                                       : RowPoint());
            return true;
        }
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (watched == FList) {
                if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
                    OpenListMenu(RowPoint());
                    return true;
                }
                return false;
            }
            auto* button = qobject_cast<QToolButton*>(watched);
            const bool opens = key->key() == Qt::Key_F4 || key->key() == Qt::Key_Down;
            if (button && HasMenu(button) && opens) {
                button->showMenu();
                return true;
            }
            return false;
        }
        default:
            return false;
        }
    }

private:
    // Below the focused row's start, where the eye already is; the list's corner without one.
    QPoint RowPoint() const {
        const QRect row =
            FList->FocusedNode() ? FList->GetDisplayRect(FList->FocusedNode()) : QRect();
        const QPoint local = row.isValid() ? QPoint(row.left() + 16, row.bottom()) : QPoint(4, 4);
        return FList->viewport()->mapToGlobal(local);
    }

    void OpenListMenu(const QPoint& where) {
        FListMenu->popup(where);
    }

    TVirtualStringTree* FList;
    QMenu* FListMenu;
};

} // namespace

TDirectoryBars TDirectoryBars::Build(QWidget* window, Ui::TfDirectory& ui, QAction* find) {
    TDirectoryBars bars;
    // Main toolbar: narrow margins, so that every button fits the window's design width.
    // A button with a menu arrow of its own makes way for the arrow, or its caption is cut.
    ui.tb->setStyleSheet(QStringLiteral("QToolButton { padding: 1px; }"
                                        "QToolButton[popupMode=\"1\"] { padding-right: 13px; }"
                                        "QToolButton::menu-button { width: 12px; border: none; }"
                                        "QToolButton::menu-indicator { image: none; }"));
    bars.btnCopy = new QToolButton(ui.tb);
    bars.btnCopy->setText(QStringLiteral("Скопировать"));
    bars.btnCopy->setToolTip(
        QStringLiteral("Скопировать в буфер обмена для вставки в документ (%1)")
            .arg(KeyText(ui.actCopyToClipboard->shortcut())));
    bars.btnCopy->setIcon(ui.actCopyToClipboard->icon());
    bars.btnCopy->setAutoRaise(true);
    bars.btnCopy->setFocusPolicy(Qt::NoFocus);
    bars.btnCopy->setIconSize(ui.tb->iconSize());
    QObject::connect(ui.actCopyToClipboard, &QAction::enabledChanged, bars.btnCopy, &QWidget::setEnabled);
    // A click copies, the arrow opens the menu; set before the button is first measured, whose
    // size it changes.
    bars.mnuCopy = new QMenu(bars.btnCopy->text(), window);
    bars.mnuCopy->addAction(ui.actCopyToClipboard);
    bars.btnCopy->setMenu(bars.mnuCopy);
    bars.btnCopy->setPopupMode(QToolButton::MenuButtonPopup);
    ui.tb->addWidget(bars.btnCopy);
    ui.tb->addSeparator();
    ui.tb->addAction(ui.actEscapeToParent);
    ui.tb->addAction(ui.actEnterToChilds);
    ui.tb->addSeparator();
    bars.mnuNew = new QMenu(QStringLiteral("Создать"), window);
    bars.mnuNew->addAction(ui.actNewFolder);
    ui.actNew->setMenu(bars.mnuNew);
    ui.tb->addAction(ui.actNew);
    ui.tb->addAction(ui.actEdit);
    ui.tb->addAction(ui.actDelete);
    // Shown only in the bin.
    ui.tb->addAction(ui.actRestore);
    // The list's own menu, for the commands that have no button: each with its key.
    bars.mnuList = new QMenu(QStringLiteral("Команды записи"), window);
    bars.mnuList->addActions({ui.actCopyToClipboard, ui.actCut, ui.actPaste});
    bars.mnuList->addSeparator();
    bars.mnuList->addActions({ui.actDelete, ui.actRestore, ui.actEmptyBin});
    bars.mnuList->addSeparator();
    bars.mnuList->addActions({ui.actUndo, ui.actRedo});
    auto* keys = new TMenuKeys(ui.vst, bars.mnuList);
    ui.vst->setContextMenuPolicy(Qt::DefaultContextMenu);
    ui.vst->installEventFilter(keys);
    ui.vst->viewport()->installEventFilter(keys);
    ui.tb->addSeparator();
    ui.tb->addAction(find);
    bars.ToolbarSpacer = new QWidget(ui.tb);
    bars.ToolbarSpacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ui.tb->addWidget(bars.ToolbarSpacer);

    bars.btnSite = new QToolButton(ui.tb);
    QString site = codec::ToQt(globals::SiteURL);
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
    bars.mnuHelp = new QMenu(QStringLiteral("Помощь"), window);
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
    bars.mnuExchange = new QMenu(bars.btnExchange->text(), window);
    bars.mnuExchange->addAction(ui.actExportClipboard);
    bars.mnuExchange->addAction(ui.actImportClipboard);
    bars.btnExchange->setMenu(bars.mnuExchange);
    ui.sb1->addWidget(bars.btnExchange);
    ui.sb1->addSeparator();
    ui.sb1->addAction(ui.actWordWrap);
    ui.sb1->addAction(ui.actShowButtonCaptions);
    ui.sb1->addSeparator();
    bars.lblFilter = new TElidedLabel(ui.sb1);
    bars.lblFilter->setContentsMargins(4, 0, 4, 0);
    bars.lblFilter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bars.lblFilter->SetHint(
        QStringLiteral("С помощью фильтра можно отобразить в списке только необходимые записи.\n"
                       "Принцип работы: если часть введенного текста есть в название записи, то "
                       "запись остается видимой, остальные скрываются.\n"
                       "Фильтр отменяется по нажатию клавиши ESCAPE.\n"
                       "При нажатий на клавишу BACKSPACE стирается последняя введенная в фильтр "
                       "буква.\n"));
    SetTextColor(bars.lblFilter, FilterColor);
    ui.sb1->addWidget(bars.lblFilter);

    for (QAction* action : window->actions())
        AddKeyToHint(action);
    // Every button can be reached with Tab, without taking the keyboard from the list when
    // clicked; a button's menu opens from the keyboard too.
    for (QToolBar* bar : {ui.tb, ui.sb1})
        for (QToolButton* button : bar->findChildren<QToolButton*>()) {
            button->setFocusPolicy(Qt::TabFocus);
            if (HasMenu(button)) button->installEventFilter(keys);
        }
    bars.NameControls(ui);
    return bars;
}

void TDirectoryBars::NameControls(Ui::TfDirectory& ui) const {
    ui.tb->setAccessibleName(QStringLiteral("Команды"));
    ui.tbDirChain->setAccessibleName(QStringLiteral("Путь к папке"));
    ui.sb1->setAccessibleName(QStringLiteral("Строка состояния"));
    ui.vst->setAccessibleName(QStringLiteral("Записи папки"));
    ui.vst->setAccessibleDescription(
        QStringLiteral("Enter - войти в папку, Backspace - выйти из нее; набранные буквы "
                       "оставляют в списке только записи с ними, Escape отменяет фильтр"));
    btnSite->setAccessibleName(QStringLiteral("Сайт ") + btnSite->text().replace(
                                                              QStringLiteral("&&"),
                                                              QStringLiteral("&")));
    btnHelp->setAccessibleDescription(
        QStringLiteral("Справка, лицензионное соглашение, о программе, подключение к базе данных, "
                       "резервные копии, поверх других окон"));
}

void TDirectoryBars::OrderTabs(Ui::TfDirectory& ui, const QList<QWidget*>& middle) const {
    // Top to bottom, left to right: the main toolbar, what the window shows, the status bar.
    QList<QWidget*> chain;
    for (QToolBar* bar : {ui.tb, ui.sb1}) {
        for (QAction* action : bar->actions())
            if (QWidget* item = bar->widgetForAction(action);
                item && item->focusPolicy() & Qt::TabFocus)
                chain << item;
        if (bar == ui.tb) chain << middle;
    }
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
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
