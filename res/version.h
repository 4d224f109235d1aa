// The program's version text: the About box, the CTCP VERSION reply and the automation and
// DDE interfaces all report this one text.
#pragma once

inline constexpr const char VELORA_VERSION[] = "1.00";

// The pages and the address of the Help menu.
inline constexpr const char VELORA_HOME_PAGE[] = "https://velora.example.org/";
inline constexpr const char VELORA_MANUAL_PAGE[] = "https://velora.example.org/manual/";
inline constexpr const char VELORA_SUPPORT_MAIL[] = "support@velora.example.org";
