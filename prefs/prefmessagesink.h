// Message boxes of the preference pages and dialogs. They go through a sink so that the checks
// run headless and tests can see which text a check showed.
#pragma once

#include <string>

#include "platform/wintypes.h"

class QWidget;

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;

class CPrefMessageSink
{
public:
    virtual ~CPrefMessageSink() = default;
    // The box with the application's title as caption; IDOK, IDCANCEL, IDYES or IDNO.
    virtual int MessageBox(QWidget* parent, const std::string& text, UINT type) = 0;
};

// The sink that shows real message boxes; it keeps no state.
CPrefMessageSink& DefaultPrefMessageSink();

// The string resource nID formatted with the arguments, shown through the sink (the default one
// when sink is null).
int PrefMessageBox(CPrefMessageSink* sink, QWidget* parent, UINT nID, std::initializer_list<std::string_view> args = {},
                   UINT type = MB_OK | MB_ICONEXCLAMATION);
