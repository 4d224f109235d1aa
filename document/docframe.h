// What a document needs of the frame that shows it.
#pragma once

#include <string>

#include "platform/wintypes.h"

class CDccDialogHost;
class CSetting;

// Answers of the exit question.
inline constexpr int IDC_ICONIFY = 1105;

class CDocFrame
{
public:
    virtual ~CDocFrame() = default;

    virtual CSetting* GetFrameSetting() const = 0;
    // The exit question for the named connection: IDOK, IDC_ICONIFY or IDCANCEL.
    virtual int AskExitConfirm(const std::string& name) = 0;
    virtual void Iconify() = 0;
    // Closing every frame at once: the question is asked only once.
    virtual BOOL IsClosingAll() const = 0;
    virtual void NoteCloseAsked() = 0;
    // The dialogs of DCC sessions: the document installs them in its connection.
    virtual CDccDialogHost* GetDccDialogHost() const = 0;
};
