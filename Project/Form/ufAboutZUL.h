#pragma once
// The About window: the product's title and family, the maker's logo, web site and contact
// address, and who made the program. Shown modally with ShowModalForm<TfAboutZUL>().
#include "ufSimpleForm.h"

#include <memory>

class QLabel;
class QFrame;
namespace Ui {
class TfAboutZUL;
}

class TfAboutZUL : public TfSimpleForm {
    Q_OBJECT
public:
    explicit TfAboutZUL(QWidget* parent = nullptr);
    ~TfAboutZUL() override;

    QFrame* pnl = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* lblSite = nullptr;
    QLabel* lblSiteURL = nullptr;
    QLabel* lblContact = nullptr;
    QLabel* lblSite2 = nullptr;
    QLabel* lblContactEmail = nullptr;
    QLabel* lblCredit1 = nullptr;
    QLabel* lblCredit2 = nullptr;
    QLabel* txtAppType = nullptr;
    // Where the user's directory is kept, so that it can be found for a backup: the file, or
    // the server's database. A path too long for the line is shortened in its middle; the hint
    // holds it whole.
    QLabel* lblDatabase = nullptr;
    // The program's version, as its package names it.
    QLabel* lblVersion = nullptr;

protected:
    // Ctrl+W (the base form) and Escape without modifiers close the window.
    bool FormKeyDown(int key, Qt::KeyboardModifiers shift) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void imgLogoClick();
    // Opens the product's page on the web site.
    void lblSiteURLClick();
    // Opens a new mail to the contact address.
    void lblContactEmailClick();

    std::unique_ptr<Ui::TfAboutZUL> ui;
};
