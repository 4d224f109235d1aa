// The program's version text: the About box, the CTCP VERSION reply and the automation and
// DDE interfaces all report this one text.
#pragma once

inline constexpr const char VELORA_VERSION[] = "1.00";
