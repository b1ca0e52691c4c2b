/*
 * Asks the user for the values of the fields held in a set of texts and fills the texts in place.
 * FillKvFieldsAsked gathers the fields of all the texts into one list, offers the remembered
 * values in a modal dialog, and changes the remembered map and the texts only after the dialog is
 * accepted. The dialog builds one editor for each field in the same order, so FFields and FEditors
 * share their indexes, and Values relies on that to pair a control with its name.
 */
#include "ufKvFields.h"

#include "codec/Codec.h"
#include "uGlobals.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfKvFields::TfKvFields(QWidget* parent, const std::vector<TKvField>& fields,
                       const std::map<std::string, std::string>& values)
    : QDialog(parent), FFields(fields) {
    setObjectName(QStringLiteral("fKvFields"));
    setWindowTitle(QStringLiteral("Поля для вставки"));
    // Asked for a quick paste there is no window of ours below: it stays above the others.
    if (!parent) setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Текст содержит поля. Укажите их значения:")));
    auto* form = new QFormLayout;
    layout->addLayout(form);
    for (size_t i = 0; i < FFields.size(); ++i) {
        const TKvField& field = FFields[i];
        const auto last = values.find(field.Name);
        const QString offered = last == values.end() ? QString() : codec::ToQt(last->second);
        QWidget* editor;
        if (field.Choices.empty()) {
            auto* edit = new QLineEdit(offered);
            // With the offered value selected, the first key typed replaces it.
            edit->selectAll();
            editor = edit;
        } else {
            auto* list = new QComboBox;
            for (const std::string& choice : field.Choices)
                list->addItem(codec::ToQt(choice));
            // findText gives -1 when the offered value is not among the choices; the list then
            // stays on its first item, which a combo box makes current when it is filled.
            if (const int at = list->findText(offered); at >= 0) list->setCurrentIndex(at);
            editor = list;
        }
        editor->setObjectName(QStringLiteral("field%1").arg(i));
        auto* label = new QLabel(codec::ToQt(field.Name) + QLatin1Char(':'));
        label->setBuddy(editor);
        form->addRow(label, editor);
        FEditors.push_back(editor);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Вставить"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    if (!FEditors.empty()) FEditors.front()->setFocus();
}

std::map<std::string, std::string> TfKvFields::Values() const {
    std::map<std::string, std::string> values;
    for (size_t i = 0; i < FFields.size(); ++i) {
        // The constructor makes either a line edit or a combo box, so an editor that fails the
        // first cast must be a combo box. A third kind of control would make the second cast null.
        const QString text = qobject_cast<QLineEdit*>(FEditors[i])
                                 ? qobject_cast<QLineEdit*>(FEditors[i])->text()
                                 : qobject_cast<QComboBox*>(FEditors[i])->currentText();
        values[FFields[i].Name] = codec::FromQt(text);
    }
    return values;
}

bool FillKvFieldsAsked(QWidget* parent, const std::vector<std::string*>& texts) {
    std::vector<TKvField> fields;
    for (const std::string* text : texts)
        CollectKvFields(*text, fields);
    // Without fields no window opens, and true lets the caller go on with the texts unchanged.
    if (fields.empty()) return true;
    // Held by reference, so the loop after the dialog writes into the stored map itself; names
    // that were not asked for this time keep their earlier values.
    std::map<std::string, std::string>& remembered = globals::FieldValues(globals::Database);
    TfKvFields dialog(parent, fields, remembered);
    if (dialog.exec() != QDialog::Accepted) return false;
    const std::map<std::string, std::string> values = dialog.Values();
    for (const auto& [name, value] : values)
        remembered[name] = value;
    for (std::string* text : texts)
        *text = FillKvFields(*text, values);
    return true;
}
