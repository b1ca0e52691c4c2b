#include "ufDirectoryParams.h"

#include "codec/Codec.h"
#include "gui/MessageBox.h"
#include "uDBDirectory.h"
#include "uDBDirectoryMove.h"
#include "uGlobals.h"
#include "ui_ufDirectoryParams.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace {

// Stored text breaks lines with CR LF; the edit shows one line per paragraph.
QString ShowLines(const std::string& text) {
    return codec::ToQt(text)
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// The edit's text with CR LF between its lines, exactly as typed otherwise (the plain-text
// conversion of the widget set would turn no-break spaces into spaces).
QString TypedLines(const QPlainTextEdit* edit) {
    QString text = edit->document()->toRawText();
    text.replace(QChar(QChar::ParagraphSeparator), QStringLiteral("\r\n"));
    text.replace(QChar(QChar::LineSeparator), QStringLiteral("\r\n"));
    return text;
}

} // namespace

TfDirectoryParams::TfDirectoryParams(QWidget* parent)
    : TfSimpleDialog(parent), ui(std::make_unique<Ui::TfDirectoryParams>()) {
    ui->setupUi(grp());
    setWindowTitle(QStringLiteral("Реквизиты записи справочника"));
    ui->eTitle->setMaxLength(DirectoryTitleLength);
    // The record's fields come first, the buttons last; the title has the keyboard.
    setTabOrder(ui->eTitle, ui->eDesc);
    setTabOrder(ui->eDesc, ui->cbIsFolder);
    ButtonsAfter(ui->cbIsFolder);
    ui->eTitle->setFocus();
    QFont dialogFont = font();
    dialogFont.setPointSize(globals::FontSize);
    setFont(dialogFont);
    FitToFont();
}

void TfDirectoryParams::FitToFont() {
    const QFontMetrics metrics = fontMetrics();
    // The style pads a button's caption by pixels: a large caption would touch its edges.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setMinimumSize(
            std::max(button->sizeHint().width(),
                     metrics.horizontalAdvance(button->text()) + 4 * metrics.averageCharWidth()),
            std::max(button->sizeHint().height(), metrics.lineSpacing() * 7 / 4));
    // Room for some ten lines of forty characters in the description, beyond what it asks for
    // itself; on a small screen it gives way first.
    const int frame =
        2 * ui->eDesc->frameWidth() + 2 * int(ui->eDesc->document()->documentMargin());
    const QSize lines(40 * metrics.averageCharWidth() + frame, 10 * metrics.lineSpacing() + frame);
    const QSize wanted = sizeHint() + (lines - ui->eDesc->sizeHint()).expandedTo(QSize(0, 0));
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize room = shown ? shown->availableGeometry().size() * 9 / 10 : wanted;
    resize(QSize(484, 418).expandedTo(wanted).boundedTo(room).expandedTo(minimumSizeHint()));
}

TfDirectoryParams::~TfDirectoryParams() = default;

void TfDirectoryParams::DataToControls() {
    ui->eTitle->setText(codec::ToQt(FDirectory->Title));
    ui->eDesc->setPlainText(ShowLines(FDirectory->Description));
    ui->cbIsFolder->setChecked(FDirectory->IsFolder);
    setWindowTitle(QStringLiteral("Реквизиты: ") + codec::ToQt(FDirectory->Title));
}

bool TfDirectoryParams::ControlsAcceptable() {
    const struct {
        QWidget* control;
        QString name;
        QString text;
    } fields[] = {{ui->eTitle, QStringLiteral("Название"), ui->eTitle->text()},
                  {ui->eDesc, QStringLiteral("Описание"), TypedLines(ui->eDesc)}};
    for (const auto& field : fields) {
        if (!FOnlyWin1251) break;
        const QString bad = codec::ToQt(codec::NotInWin1251(codec::FromQt(field.text)));
        if (bad.isEmpty()) continue;
        msg::Error(this, QStringLiteral("Поле \"%1\" содержит символы, которые справочник не может "
                                        "сохранить: %2\r\nЗамените или удалите их.\r\n")
                                 .arg(field.name, bad) +
                             codec::ToQt(ConvertibleToUnicodeNote()));
        field.control->setFocus();
        return false;
    }
    // Its records would be out of every window's reach under an entry.
    int held = 0;
    if (FDirectory->IsFolder && !ui->cbIsFolder->isChecked() && FHeldCount && FHeldCount(held) &&
        held > 0) {
        msg::Error(this, codec::ToQt(FolderHoldsRecordsMessage(held)));
        ui->cbIsFolder->setChecked(true);
        ui->cbIsFolder->setFocus();
        return false;
    }
    return true;
}

void TfDirectoryParams::ControlsToData() {
    FDirectory->Title = codec::FromQt(ui->eTitle->text());
    FDirectory->Description = codec::FromQt(TypedLines(ui->eDesc));
    FDirectory->IsFolder = ui->cbIsFolder->isChecked();
}
