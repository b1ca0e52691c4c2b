#pragma once
// The help viewer: one page of the product's help at a time, in a window that stays above the
// others and is not modal. Pages are HTML files in the help folder, named by their help code;
// a picture may be tiled behind the text. Links open in the desktop's browser or mail program.
#include "ufSimpleForm.h"

#include <QRect>
#include <QString>
#include <memory>
#include <stdexcept>
#include <string>

class QTextBrowser;
namespace Ui {
class TfRVHelp;
}

// A background picture that exists but cannot be decoded.
class EInvalidGraphic : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TfRVHelp : public TfSimpleForm {
    Q_OBJECT
public:
    explicit TfRVHelp(QWidget* parent = nullptr);
    ~TfRVHelp() override;

    // Opens a fresh help window on the page of `code`, in the place and size the user gave the
    // previous one; the previous window is freed. A code without a page and a missing page file
    // are raised as assertion failures.
    static void ShowHelp(unsigned code);
    // Frees the help window, if any (program end).
    static void FreeHelp();

    // Fills the window from the page of `code` and shows it.
    void LoadPage(unsigned code);
    // Makes a JPEG file the tiled background that scrolls with the page; false when the file
    // does not exist.
    bool LoadBackground(const std::string& fileName);

    QTextBrowser* rv = nullptr;

protected:
    // Ctrl+W (the base form) and Escape without modifiers close (hide) the window.
    bool FormKeyDown(int key, Qt::KeyboardModifiers shift) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Opens a link's stored target.
    void rvJump(const QString& target);
    // Bounds to hand on to the next window: none when this one was never shown nor placed.
    QRect Bounds() const;
    void SetBounds(const QRect& bounds);

    std::unique_ptr<Ui::TfRVHelp> ui;
    QString FClickedAnchor;
    bool FPlaced = false;
};
