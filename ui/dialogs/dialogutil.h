// What the dialogs of this folder share: controls named by their ids, the edge conversions,
// the modal run and the one-line question through the program's input box.
#pragma once

#include <QString>
#include <QWidget>
#include <ctime>
#include <string>

#include "platform/sjis.h"

inline QString DlgQ(const std::string& sjis) { return SjisToQString(sjis); }
inline std::string DlgS(const QString& text) { return QStringToSjis(text); }

// A control of the dialog whose objectName is its control id.
template <class W>
W* MakeControl(QWidget* parent, int id)
{
    auto* w = new W(parent);
    w->setObjectName(QString::number(id));
    return w;
}
template <class W>
W* MakeControl(QWidget* parent, int id, const char* utf8Label)
{
    auto* w = new W(QString::fromUtf8(utf8Label), parent);
    w->setObjectName(QString::number(id));
    return w;
}
// The control with that id among the dialog's children, or null.
template <class W>
W* FindControl(const QWidget* dialog, int id)
{
    return dialog->findChild<W*>(QString::number(id));
}

class QDialog;
// Runs the dialog modally through NestedLoop: the code it ended with, IDCANCEL when it was
// rejected or cut (something its caller watches went, or its parent did).
int RunModalDialog(QDialog& dialog);

// Asks for one line of text; text holds the proposal and receives the answer. False on cancel,
// and when the box was cut.
bool AskTextLine(QWidget* parent, const std::string& prompt, std::string& text);
// A message box with only OK.
void ShowDialogMessage(QWidget* parent, const std::string& text);

struct LOGFONT;
class QFont;
// The font a LOGFONT names (face, pixel height, weight, italic, underline, strike-out).
QFont FontFromLogFont(const LOGFONT& lf);
// The LOGFONT of a chosen font as the setting keeps it (height in pixels, negative for the
// character height); false when none can be made of it.
bool LogFontFromFont(const QFont& font, LOGFONT& lf);
// A time as "%c" writes it in the C locale.
std::string FormatTimeC(std::time_t t);
