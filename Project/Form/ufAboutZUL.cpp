#include "ufAboutZUL.h"
#include "ui_ufAboutZUL.h"

#include "codec/Codec.h"
#include "gui/Shell.h"
#include "uGlobals.h"
#include "uVersion.h"

#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

void SetPixelFont(QWidget* widget, int pixels, bool bold = false, bool underline = false) {
    QFont font = widget->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setUnderline(underline);
    widget->setFont(font);
}

// A label sized to its text, as the window's own labels are.
void FitToText(QLabel* label) {
    label->resize(label->sizeHint());
}

} // namespace

TfAboutZUL::TfAboutZUL(QWidget* parent)
    : TfSimpleForm(parent), ui(std::make_unique<Ui::TfAboutZUL>()) {
    // The logo lives in the library's resources, which a static library must load by itself.
    Q_INIT_RESOURCE(ufAboutZUL);
    ui->setupUi(this);
    pnl = ui->pnl;
    imgLogo = ui->imgLogo;
    lblSite = ui->lblSite;
    lblSiteURL = ui->lblSiteURL;
    lblContact = ui->lblContact;
    lblSite2 = ui->lblSite2;
    lblContactEmail = ui->lblContactEmail;
    lblCredit1 = ui->lblCredit1;
    lblCredit2 = ui->lblCredit2;
    txtAppType = ui->txtAppType;
    lblDatabase = ui->lblDatabase;
    lblVersion = ui->lblVersion;

    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(605, 279);
    SetPixelFont(this, 16);
    pnl->setStyleSheet(QStringLiteral("#pnl { background: #ffffff; }"));

    imgLogo->setPixmap(QPixmap(QStringLiteral(":/about/logo.png")));
    imgLogo->resize(imgLogo->pixmap().size());

    // The maker's contacts and credits are deployment content (Global.ini).
    // A link takes the keyboard too (Tab, then Enter or Space), and shows it has it; the frame is
    // always there, unseen without the keyboard, so that the text never moves.
    const QString link = QStringLiteral("QLabel { color: #0000ff; border: 1px dotted transparent; }"
                                        "QLabel:focus { border-color: #0000ff; }");
    for (QLabel* label : {ui->lblSiteURL, ui->lblContactEmail})
        label->setFocusPolicy(Qt::TabFocus);
    // It opens with no link chosen, the window itself holding the keyboard; Tab goes to the
    // first link.
    setFocus();
    lblSiteURL->setText(codec::ToQt(globals::SiteURL));
    lblSiteURL->setStyleSheet(link);
    SetPixelFont(lblSiteURL, 17, false, true);
    FitToText(lblSiteURL);
    lblContactEmail->setText(codec::ToQt(globals::ContactEmail));
    lblContactEmail->setStyleSheet(link);
    SetPixelFont(lblContactEmail, 17, false, true);
    // An address longer than the design width grows to the right, clear of "Пишите:".
    lblContactEmail->resize(std::max(lblContactEmail->width(), lblContactEmail->sizeHint().width()),
                            lblContactEmail->height());
    FitToText(lblSite);
    FitToText(lblSite2);
    FitToText(lblContact);
    lblCredit1->setText(codec::ToQt(globals::Credit1));
    lblCredit2->setText(codec::ToQt(globals::Credit2));
    SetPixelFont(lblCredit1, 15);
    SetPixelFont(lblCredit2, 15);
    SetPixelFont(txtAppType, 16, true);

    setWindowTitle(QStringLiteral("О программе. ") + codec::ToQt(globals::Title));
    txtAppType->setText(QStringLiteral("\"%1\", 2011 г.").arg(codec::ToQt(globals::Type)));
    const QString url = codec::ToQt(globals::URL);
    lblSite->setToolTip(QStringLiteral("Сайт программы: ") + url);
    imgLogo->setToolTip(QStringLiteral("Перетий на сайт программы: ") + url);
    lblContactEmail->setToolTip(QStringLiteral("Связаться с разработчиками: ") +
                                lblContactEmail->text());

    const bool onServer = !globals::Database.empty();
    const QString where = onServer ? QString::fromLocal8Bit(globals::Database.c_str())
                                   : QFile::decodeName(QByteArray::fromStdString(globals::DBPath));
    const QString prefix = onServer ? QStringLiteral("Справочник хранится на сервере: ")
                                    : QStringLiteral("Справочник хранится в файле: ");
    SetPixelFont(lblDatabase, 12);
    lblDatabase->setStyleSheet(QStringLiteral("QLabel { color: #555555; }"));
    const QFontMetrics metrics(lblDatabase->font());
    lblDatabase->setText(prefix + metrics.elidedText(where, Qt::ElideMiddle,
                                                     lblDatabase->width() -
                                                         metrics.horizontalAdvance(prefix) - 4));
    lblDatabase->setToolTip(prefix + where);

    SetPixelFont(lblVersion, 12);
    lblVersion->setStyleSheet(QStringLiteral("QLabel { color: #555555; }"));
    lblVersion->setText(QStringLiteral("Версия ") + QStringLiteral(KAVREL_VERSION));
    // The window is a picture of labels: a screen reader takes its parts from these names.
    imgLogo->setAccessibleName(QStringLiteral("Логотип: перейти на сайт программы"));
    lblSiteURL->setAccessibleName(QStringLiteral("Сайт программы: ") + lblSiteURL->text());
    lblContactEmail->setAccessibleName(QStringLiteral("Написать разработчикам: ") +
                                       lblContactEmail->text());
    lblDatabase->setAccessibleName(prefix + where);
}

TfAboutZUL::~TfAboutZUL() = default;

bool TfAboutZUL::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    if (TfSimpleForm::FormKeyDown(key, shift)) return true;
    if (key == Qt::Key_Escape && shift == Qt::NoModifier) {
        close();
        return true;
    }
    return false;
}

bool TfAboutZUL::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool opens = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
        if (opens && watched == lblSiteURL) {
            lblSiteURLClick();
            return true;
        }
        if (opens && watched == lblContactEmail) {
            lblContactEmailClick();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // A click is a release of the left button over the control it was pressed on.
        if (widget && mouse->button() == Qt::LeftButton &&
            widget->rect().contains(mouse->position().toPoint())) {
            if (widget == imgLogo)
                imgLogoClick();
            else if (widget == lblSiteURL)
                lblSiteURLClick();
            else if (widget == lblContactEmail)
                lblContactEmailClick();
        }
    }
    return TfSimpleForm::eventFilter(watched, event);
}

void TfAboutZUL::imgLogoClick() {
    lblSiteURLClick();
}

void TfAboutZUL::lblSiteURLClick() {
    shell::OpenWebAddress(codec::ToQt(globals::MakeProductLink(globals::URL)));
}

void TfAboutZUL::lblContactEmailClick() {
    shell::OpenWebAddress(QStringLiteral("mailto:") + codec::ToQt(globals::ContactEmail));
}
