#pragma once
// Reader settings that every rich-text view of the program gets.
class QTextBrowser;

// Applies the reader settings: links are reported to the window instead of being followed by
// the view, text can be selected and copied, links work with the mouse and the keyboard.
void PrepareRichView(QTextBrowser* rv);
