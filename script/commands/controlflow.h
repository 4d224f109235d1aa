// The tests and scans of script text that the variable and control-flow statements use:
// array names, parenthesised values, the /if condition, and the braces of blocks.
#pragma once

#include <string>

#include "platform/wintypes.h"

// Not empty, begins with "@" and not with "@@".
bool IsArrayName(const std::string& text);
// Trimmed, begins with "(" and ends with ")".
bool IsParenthesized(const std::string& text);
// Parenthesised with nothing but blanks inside.
bool IsEmptyParentheses(const std::string& text);
// Whether the last character of text is the single byte c (never a trail byte).
bool EndsWithChar(const std::string& text, char c);
// Cuts the statement's tokens into the parenthesised condition (with its parentheses) and the
// trimmed rest after it; false when the parentheses do not balance. Without "(" both are empty.
bool SplitIfCondition(const std::string& statement, std::string& condition, std::string& rest);
// A line that is not a comment.
bool IsCodeLine(const std::string& line);
// From start, the first "{" (balance + 1) or "}" (balance - 1) of a code line, skipping
// double-byte characters and escaped bytes; 0 at the line's end or at another byte from 0x80.
int FindBlockBrace(const std::string& line, int& balance, std::size_t start, std::size_t& position);
// On a trimmed, lower-cased line: where "else", its first "{" and its first "}" stand (-1 when
// absent); 1 when the line is taken as an else line.
int ParseElseBlock(const std::string& line, int& elsePos, int& openPos, int& closePos);
// Whether the braces of a whole script text balance (comment lines and escaped braces left out).
bool CountBraceBalance(const std::string& text);
