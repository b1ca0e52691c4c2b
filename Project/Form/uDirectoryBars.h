#pragma once
// The directory window's bars: the main toolbar's buttons and menus beyond its actions, the
// chain bar's label and the status bar's labels and buttons.
#include "gui/ElidedLabel.h"

#include <QList>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class QWidget;

namespace Ui {
class TfDirectory;
}

struct TDirectoryBars {
    QToolButton* btnCopy = nullptr;
    QToolButton* btnSite = nullptr;
    QToolButton* btnHelp = nullptr;
    QToolButton* btnExchange = nullptr;
    QMenu* mnuNew = nullptr;
    QMenu* mnuHelp = nullptr;
    QMenu* mnuExchange = nullptr;
    // The list's right-click menu (also the menu key and Shift+F10, at the focused row).
    QMenu* mnuList = nullptr;
    // The drop-down of btnCopy: the copy itself, then the window's other ways of copying.
    QMenu* mnuCopy = nullptr;
    QLabel* lblCount = nullptr;
    // The filter, and the short messages of commands (shortened to fit, whole in its hint).
    TElidedLabel* lblFilter = nullptr;
    QLabel* lblDirChain = nullptr;
    // Pushes the site link and the help button to the main toolbar's right end.
    QWidget* ToolbarSpacer = nullptr;

    // Fills the window's designed bars; `find` is the window's own search command.
    static TDirectoryBars Build(QWidget* window, Ui::TfDirectory& ui, QAction* find);
    // Tab goes through the main toolbar's buttons, the controls in `middle` (what the window
    // shows between the bars) and the status bar's buttons, in the order the eye reads them.
    void OrderTabs(Ui::TfDirectory& ui, const QList<QWidget*>& middle) const;
    // The width the main toolbar needs to show every button it holds.
    int ToolbarWidth(Ui::TfDirectory& ui) const;

private:
    // The names a screen reader gives the bars and the list, where their own texts say too little.
    void NameControls(Ui::TfDirectory& ui) const;
};
