// Filling string-table texts and other printf-like formats with strings, without fixed buffers.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/wintypes.h"

// The format with its placeholders replaced: "%s" and "%d" take the next argument in turn,
// "%1" to "%9" the numbered one (as the string resources write them), "%%" is "%". A
// missing argument is empty. With maxBytes the result is cut after the last whole Shift-JIS
// character that fits (what a fixed buffer of that size would have held, without splitting one).
std::string FormatText(std::string_view fmt, std::initializer_list<std::string_view> args,
                       std::size_t maxBytes = std::string::npos);
// The same with the text of a string resource as the format.
std::string FormatString(UINT nID, std::initializer_list<std::string_view> args,
                         std::size_t maxBytes = std::string::npos);
