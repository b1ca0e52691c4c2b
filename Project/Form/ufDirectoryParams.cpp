#include "ufDirectoryParams.h"

#include "codec/Win1251.h"
#include "gui/MessageBox.h"
#include "uDBDirectoryMove.h"
#include "uGlobals.h"
#include "ui_ufDirectoryParams.h"

namespace {

// Stored text breaks lines with CR LF; the edit shows one line per paragraph.
QString ShowLines(const std::string& text) {
    return win1251::ToUnicode(text)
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

// The characters of the text that Windows-1251 cannot hold, each once.
QString Unstorable(const QString& text) {
    QString found;
    for (const char32_t code : text.toUcs4()) {
        const QString character = QString::fromUcs4(&code, 1);
        std::string bytes;
        if (!win1251::FromUnicode(character, bytes) && !found.contains(character))
            found += character;
    }
    return found;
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
    ui->eTitle->setText(win1251::ToUnicode(FDirectory->Title));
    ui->eDesc->setPlainText(ShowLines(FDirectory->Description));
    ui->cbIsFolder->setChecked(FDirectory->IsFolder);
    setWindowTitle(QStringLiteral("Реквизиты: ") + win1251::ToUnicode(FDirectory->Title));
}

bool TfDirectoryParams::ControlsAcceptable() {
    const struct {
        QWidget* control;
        QString name;
        QString text;
    } fields[] = {{ui->eTitle, QStringLiteral("Название"), ui->eTitle->text()},
                  {ui->eDesc, QStringLiteral("Описание"), TypedLines(ui->eDesc)}};
    for (const auto& field : fields) {
        const QString bad = Unstorable(field.text);
        if (bad.isEmpty()) continue;
        msg::Error(this, QStringLiteral("Поле \"%1\" содержит символы, которые справочник не может "
                                        "сохранить: %2\r\nЗамените или удалите их.")
                             .arg(field.name, bad));
        field.control->setFocus();
        return false;
    }
    // Its records would be out of every window's reach under an entry.
    int held = 0;
    if (FDirectory->IsFolder && !ui->cbIsFolder->isChecked() && FHeldCount && FHeldCount(held) &&
        held > 0) {
        msg::Error(this, win1251::ToUnicode(FolderHoldsRecordsMessage(held)));
        ui->cbIsFolder->setChecked(true);
        ui->cbIsFolder->setFocus();
        return false;
    }
    return true;
}

void TfDirectoryParams::ControlsToData() {
    win1251::FromUnicode(ui->eTitle->text(), FDirectory->Title);
    win1251::FromUnicode(TypedLines(ui->eDesc), FDirectory->Description);
    FDirectory->IsFolder = ui->cbIsFolder->isChecked();
}
