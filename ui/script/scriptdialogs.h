// The dialogs scripts open: a file to open ($filedlg), a folder ($dirdlg) and a question
// ($msgbox). Each runs modal and answers in the scripts' words; texts are Shift-JIS.
#pragma once

#include <string>

class QWidget;

// The chosen path, "null" when it is empty, "cancel" when the dialog is cancelled.
std::string ScriptFileDlg(QWidget* parent, const std::string& title);
std::string ScriptDirDlg(QWidget* parent);
// Type 1 OK ("ok"), 2 Yes/No ("yes", "no"), 3 OK/Cancel ("ok", "cancel"), 4 Yes/No/Cancel;
// another type is taken as 1.
std::string ScriptMsgBox(QWidget* parent, const std::string& text, int type);
