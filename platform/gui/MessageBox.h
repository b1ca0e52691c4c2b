#pragma once
// Modal message boxes of the program. Every box goes through Show, so that tests can answer
// boxes instead of a user (SetAnswerHook) and never hang in a modal loop.
#include <QString>
#include <functional>

class QWidget;

namespace msg {

enum class Icon { Error, Information, Confirmation };
enum class Buttons { Ok, OkCancel };
enum class Result { Ok, Cancel };

struct Box {
    QString caption;
    QString text;
    Icon icon = Icon::Information;
    Buttons buttons = Buttons::Ok;
    QString okText = QStringLiteral("OK");
    QString cancelText = QStringLiteral("Cancel");
};

Result Show(QWidget* parent, const Box& box);

// The directory program's boxes: the widget set's English captions and buttons.
void Error(QWidget* parent, const QString& text);
void Information(QWidget* parent, const QString& text);
// Information icon with OK and Cancel; true when the user chose OK.
bool InformationOkCancel(QWidget* parent, const QString& text);
// A question with OK and Cancel; true when the user chose OK (Enter), false on Cancel (Escape).
bool Confirm(QWidget* parent, const QString& text);

// While a hook is set, boxes are not shown: the hook sees each box and gives the answer.
using AnswerHook = std::function<Result(const Box&)>;
void SetAnswerHook(AnswerHook hook);

} // namespace msg
