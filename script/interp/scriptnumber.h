// How scripts read and write numbers: the number tests of the expressions and the C-locale
// forms "%d" (32 bits) and "%f" that their results are written in.
#pragma once

#include <string>
#include <string_view>

// Digits and points with an optional leading sign, optionally followed by a lower-case "e" and
// a signed whole exponent ("1.5", "1..2", "-3e+4"); never "", ".", "e", "+" or "-".
bool IsNumber(std::string_view text);
// Digits with an optional leading sign.
bool IsInteger(std::string_view text);
// Drops the zeros after the decimal point that "%f" writes, and then the point itself when
// nothing is left after it: 2.500000 -> 2.5, 3.000000 -> 3.
void TrimNumberText(std::string& text);

// Leading blanks, a sign and digits read as a 32-bit signed value; beyond the range the
// nearest end of it, no digits 0.
int ReadScriptInteger(std::string_view text);
// Leading blanks and the longest decimal number in front (sign, digits, point, exponent),
// in the C locale whatever the user's; nothing readable 0.
double ReadScriptReal(std::string_view text);

// "%d" of a 32-bit value.
std::string FormatScriptInteger(int value);
// "%f" in the C locale, trimmed by TrimNumberText.
std::string FormatScriptReal(double value);
