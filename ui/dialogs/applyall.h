// The apply-to-all button of the settings dialogs and sheets, and the result it ends them with:
// one id, so the frame tells it from IDOK whichever dialog ran.
#pragma once

inline constexpr int IDC_APPLY_ALL = 1177;
