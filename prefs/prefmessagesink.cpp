/*
 * Shows the preference message boxes and answers with Windows-style button ids. PrefMessageBox
 * formats the string resource and hands it to the caller's sink, or to the shared default sink,
 * which runs a real QMessageBox.
 */
#include "prefs/prefmessagesink.h"

#include <QMessageBox>

#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"

namespace {

class CBoxSink final : public CPrefMessageSink
{
public:
    int MessageBox(QWidget* parent, const std::string& text, UINT type) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(SjisToQString(LoadString(IDS_APP_TITLE)));
        box.setText(SjisToQString(text));
        // The type packs two choices into separate hex digits: MB_YESNO | MB_ICONEXCLAMATION is
        // 0x34, where 0x30 selects the warning icon here and 0x4 the Yes and No buttons below.
        box.setIcon((type & 0xF0) == MB_ICONEXCLAMATION ? QMessageBox::Warning : QMessageBox::NoIcon);
        switch (type & 0xF) {
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        }
        // Cut short (its owner went, the program ends) it answers as if cancelled.
        switch (NestedLoop::ExecDialog(box).code) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return IDCANCEL;
        }
    }
};

} // namespace

CPrefMessageSink& DefaultPrefMessageSink()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static CBoxSink sink;
    return sink;
}

int PrefMessageBox(CPrefMessageSink* sink, QWidget* parent, UINT nID, std::initializer_list<std::string_view> args,
                   UINT type)
{
    CPrefMessageSink& target = sink ? *sink : DefaultPrefMessageSink();
    return target.MessageBox(parent, FormatString(nID, args), type);
}
