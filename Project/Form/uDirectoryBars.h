#pragma once
// The directory window's bars: the main toolbar's buttons and menus beyond its actions, the
// chain bar's label and the status bar's labels and buttons.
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
    QLabel* lblCount = nullptr;
    QLabel* lblFilter = nullptr;
    QLabel* lblDirChain = nullptr;
    // Pushes the site link and the help button to the main toolbar's right end.
    QWidget* ToolbarSpacer = nullptr;

    // Fills the window's designed bars; `find` is the window's own search command.
    static TDirectoryBars Build(QWidget* window, Ui::TfDirectory& ui, QAction* find);
    // The width the main toolbar needs to show every button it holds.
    int ToolbarWidth(Ui::TfDirectory& ui) const;
};
