#pragma once
// The small window that asks for the values of the fields a pasted text holds ("{{класс}}",
// "{{четверть|I|II|III|IV}}"), once for each field name: the value given last for this
// directory is offered, choices as a list. Enter pastes, Escape gives up and pastes nothing.
#include "uKvFields.h"

#include <QDialog>

#include <map>
#include <string>
#include <vector>

class QWidget;

class TfKvFields : public QDialog {
    Q_OBJECT
public:
    // `values` are the ones offered (by field name); the controls are named "field0", "field1"...
    // (a line edit, or a list for a field with choices), in the fields' order.
    TfKvFields(QWidget* parent, const std::vector<TKvField>& fields,
               const std::map<std::string, std::string>& values);
    // What the controls hold now, by field name.
    std::map<std::string, std::string> Values() const;

private:
    std::vector<TKvField> FFields;
    std::vector<QWidget*> FEditors;
};

// Fills the fields of the texts in place, asking for their values first (none asked when they
// hold no field) and remembering the values given for the directory in use. False when the user
// gave up: the texts are then as they were, and nothing is to be pasted.
bool FillKvFieldsAsked(QWidget* parent, const std::vector<std::string*>& texts);
