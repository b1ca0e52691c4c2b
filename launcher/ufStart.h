#pragma once
// The launcher's title screen: the product's picture, title and web site. The start button or
// Enter starts the product program from the "Project" folder and closes the launcher.
#include "ui_ufStart.h"

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QString>

class TfStart : public QDialog, public Ui::fStart {
    Q_OBJECT
public:
    explicit TfStart(QWidget* parent = nullptr);

    // Sizes the window to its title picture: the picture below the title line, the gradient
    // band below the picture.
    void FitForm();

    void btnStartClick();
    void btnExitClick();
    void lblSiteURLClick();

    // The program the launcher starts: Program in the programs' folder (ProgramFolder), which
    // is AppPath + "Project/" in the portable layout.
    static QString ProgramPath();
    // Each channel c of the colour becomes c + percent * 2.55, rounded and at most 255.
    static QColor Brighten(const QColor& color, int percent);

protected:
    void showEvent(QShowEvent* event) override;
    // Every key reaches the window itself (no control takes the focus): the window decides.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    void FormCreate();
    void FormShow();
    // True when the window handled the key.
    bool FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void LoadTitlePicture();
    // Takes the title line's background and the gradient band's colours from the corners of the
    // title picture, so that the window matches whatever picture it carries.
    void ApplyPictureColors();

private:
    // Places the controls that follow the window's edges: the title line on top, the gradient
    // band at the bottom, the picture between them, the buttons at their distances from the
    // bottom (and the exit button from the right) edge.
    void ArrangeControls();

    int FStartLeft = 0;
    int FStartBottom = 0;
    int FExitRight = 0;
    int FExitBottom = 0;
};
