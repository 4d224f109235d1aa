// EUC-JP <-> ISO-2022-JP, and Shift-JIS <-> EUC-JP through JIS, for the scripts' code
// conversions. Every JIS result ends in ASCII mode, as the wire encoder's does. Half-width
// katakana (EUC's SS2 pairs, JIS's ESC ( I run) become the full-width characters of the same
// names, a following sound mark joined, as the wire encoder and nkf do. Bytes that fit no rule
// are copied. The Shift-JIS forms use the wire converters and share their one state.
#pragma once

#include <string>

// The wire converters as whole texts: the JIS text closes its last escape run.
std::string SjisToJisText(const std::string& sjis);
std::string JisToSjisText(const std::string& jis);
std::string EucToJisText(const std::string& euc);
std::string JisToEucText(const std::string& jis);
std::string SjisToEucText(const std::string& sjis);
std::string EucToSjisText(const std::string& euc);
