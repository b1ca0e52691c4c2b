#include "ufStart.h"

#include "codec/Codec.h"
#include "gui/MessageBox.h"
#include "gui/Shell.h"
#include "uGlobals.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QProcess>
#include <algorithm>
#include <cmath>

namespace {

QFont PixelFont(const QString& family, int pixels, bool bold = false, bool underline = false) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

// The site's address as people write it: without the scheme and the closing slash.
QString ShownAddress(QString address) {
    for (const char* scheme : {"http://", "https://"})
        if (address.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            address.remove(0, int(std::char_traits<char>::length(scheme)));
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

} // namespace

TfStart::TfStart(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    // A dialog frame of fixed size with only the close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(PixelFont(QStringLiteral("Tahoma"), 11));
    lblTitle->setFont(PixelFont(QStringLiteral("Times New Roman"), 27, true));
    QPalette title = lblTitle->palette();
    title.setColor(QPalette::WindowText, Qt::blue);
    lblTitle->setPalette(title);
    lblSite->setFont(PixelFont(QStringLiteral("Tahoma"), 16, true));
    lblSiteURL->setFont(PixelFont(QStringLiteral("Tahoma"), 16, true, true));
    QPalette link = lblSiteURL->palette();
    link.setColor(QPalette::WindowText, Qt::blue);
    lblSiteURL->setPalette(link);
    btnExit->setFont(PixelFont(QStringLiteral("Tahoma"), 16));
    // Flat picture buttons: the picture alone, a soft light under the mouse instead of the
    // style's grey panel, which would cover the title picture.
    const QString flat = QStringLiteral(
        "QToolButton { border: none; border-radius: 10px; background: transparent; }"
        "QToolButton:hover { background: rgba(255, 255, 255, 70); }"
        "QToolButton:pressed { background: rgba(40, 70, 120, 45); }");
    btnStart->setStyleSheet(flat);
    btnExit->setStyleSheet(flat);
    // The design colours, kept when the picture gives none.
    grad->SetStartColor(palette().color(QPalette::Window));
    grad->SetEndColor(Qt::white);

    // The buttons keep the distances they have in the design.
    const QSize design = size();
    FStartLeft = btnStart->x();
    FStartBottom = design.height() - btnStart->geometry().bottom() - 1;
    FExitRight = design.width() - btnExit->geometry().right() - 1;
    FExitBottom = design.height() - btnExit->geometry().bottom() - 1;

    connect(btnStart, &QToolButton::clicked, this, &TfStart::btnStartClick);
    connect(btnExit, &QToolButton::clicked, this, &TfStart::btnExitClick);
    lblSiteURL->installEventFilter(this);
    FormCreate();
}

void TfStart::FormCreate() {
    const QString title = codec::ToQt(globals::Title);
    const QString smallTitle = codec::ToQt(globals::SmallTitle);
    // What the task bar shows for the launcher.
    setWindowIconText(title);
    setWindowTitle(smallTitle + QStringLiteral(". ") + codec::ToQt(globals::Type));
    lblTitle->setText(smallTitle);
    // At most seven words a line; a tool tip breaks lines at "\n".
    lblTitle->setToolTip(codec::ToQt(globals::BreakAtEveryNth(globals::Description, 7, ' '))
                             .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    const QString siteHint = QStringLiteral("Сайт программы: ") + codec::ToQt(globals::URL);
    lblSite->setToolTip(siteHint);
    lblSiteURL->setToolTip(siteHint);
    lblSiteURL->setText(ShownAddress(codec::ToQt(globals::SiteURL)));
    lblSiteURL->adjustSize();
    LoadTitlePicture();
    ApplyPictureColors();
    ArrangeControls();
}

void TfStart::LoadTitlePicture() {
    QFile resource(QStringLiteral(":/bg"));
    if (!resource.open(QIODevice::ReadOnly))
        return;
    QImage picture;
    if (picture.loadFromData(resource.readAll(), "JPEG"))
        img->setPixmap(QPixmap::fromImage(picture));
}

void TfStart::ApplyPictureColors() {
    const QImage bitmap = img->pixmap().toImage();
    if (bitmap.width() <= 0)
        return;
    QPalette title = lblTitle->palette();
    title.setColor(QPalette::Window, bitmap.pixelColor(0, 0));
    lblTitle->setPalette(title);
    grad->SetStartColor(bitmap.pixelColor(bitmap.width() - 1, bitmap.height() - 1));
    grad->SetEndColor(Brighten(grad->StartColor(), 20));
}

QColor TfStart::Brighten(const QColor& color, int percent) {
    const QColor rgb = color.toRgb();
    const int step = int(std::lround(percent * 2.55));
    const auto channel = [step](int c) { return std::min(c + step, 255); };
    return QColor(channel(rgb.red()), channel(rgb.green()), channel(rgb.blue()));
}

void TfStart::FitForm() {
    const QPixmap picture = img->pixmap();
    // Without a picture the window keeps its design width.
    const int width = picture.isNull() ? this->width() : picture.width();
    const int titleHeight = lblTitle->heightForWidth(width);
    setFixedSize(width, picture.height() + titleHeight + grad->height());
    ArrangeControls();
}

void TfStart::ArrangeControls() {
    const int w = width();
    const int h = height();
    const int titleHeight = lblTitle->heightForWidth(w);
    lblTitle->setGeometry(0, 0, w, titleHeight);
    grad->setGeometry(0, h - grad->height(), w, grad->height());
    img->setGeometry(0, titleHeight, w, std::max(0, grad->y() - titleHeight));
    btnStart->move(FStartLeft, h - FStartBottom - btnStart->height());
    btnExit->move(w - FExitRight - btnExit->width(), h - FExitBottom - btnExit->height());
}

void TfStart::FormShow() {
    FitForm();
    lblSite->move(lblSite->x(), height() - 40);
    lblSiteURL->move(lblSiteURL->x(), lblSite->y());
}

void TfStart::showEvent(QShowEvent* event) {
    // Sized before the dialog centres itself on the screen.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TfStart::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ArrangeControls();
}

void TfStart::keyPressEvent(QKeyEvent* event) {
    if (FormKeyDown(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    // Not the dialog's own keys: Escape must not close the launcher.
    QWidget::keyPressEvent(event);
}

bool TfStart::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    // The keypad's Enter arrives with the keypad flag, which is no modifier key.
    const bool noModifier = (shift & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (noModifier && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        btnStartClick();
        return true;
    }
    return false;
}

bool TfStart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblSiteURL && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        lblSiteURL->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        lblSiteURLClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString TfStart::ProgramPath() {
    return QFile::decodeName(QByteArray::fromStdString(globals::ProgramFolder())) +
           codec::ToQt(globals::Program);
}

void TfStart::btnStartClick() {
    const QString path = ProgramPath();
    // A folder is no program: an empty Program names the Project folder itself.
    if (QFileInfo(path).isFile()) {
        // The file itself, with no arguments and no shell, so that the name in Global.ini can
        // only ever name the file that runs. Whether it started is not the launcher's concern.
        QProcess::startDetached(path, {});
        close();
        return;
    }
    msg::Show(this, {QStringLiteral("Информация"),
                     QStringLiteral("Файл для запуска не найден!\r\n") + path,
                     msg::Icon::Information, msg::Buttons::Ok, QStringLiteral("OK")});
}

void TfStart::btnExitClick() { close(); }

void TfStart::lblSiteURLClick() {
    shell::OpenWebAddress(codec::ToQt(globals::MakeProductLink(globals::URL)));
}
