#include "ufDirectoryParams.h"

#include "codec/Codec.h"
#include "gui/MessageBox.h"
#include "uDBDirectory.h"
#include "uGlobals.h"
#include "ui_ufDirectoryParams.h"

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
    resize(484, 418);
    ui->eTitle->setMaxLength(DirectoryTitleLength);
    // The record's fields come first, the buttons last; the title has the keyboard.
    setTabOrder(ui->eTitle, ui->eDesc);
    setTabOrder(ui->eDesc, ui->cbIsFolder);
    ButtonsAfter(ui->cbIsFolder);
    ui->eTitle->setFocus();
    QFont dialogFont = font();
    dialogFont.setPointSize(globals::FontSize);
    setFont(dialogFont);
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
    return true;
}

void TfDirectoryParams::ControlsToData() {
    FDirectory->Title = codec::FromQt(ui->eTitle->text());
    FDirectory->Description = codec::FromQt(TypedLines(ui->eDesc));
    FDirectory->IsFolder = ui->cbIsFolder->isChecked();
}
