// Opening documents and starting programs, never through a shell: a URL or a file goes to the
// desktop's handler for it, a program gets its arguments as a vector. Texts are Shift-JIS and
// are converted here; a relative file or program path means relative to the data folder.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wintypes.h"

// Whether the text begins with a URL scheme of two characters or more and its ":".
bool HasUrlScheme(const std::string& text);
// The URL as given (it must carry a scheme); FALSE when it is not a URL or nothing opened it.
BOOL ShellOpenUrl(const std::string& url);
// An existing file or folder; FALSE when it is missing or nothing opened it.
BOOL ShellOpenFile(const std::string& path);
// A URL when the text begins with a scheme of two characters or more ("http:", "mailto:"; so
// "C:\..." is a file), otherwise a file.
BOOL ShellOpen(const std::string& target);
// Starts the program detached. A bare name is looked up on the search path. An empty working
// folder keeps the program's own current folder (the one this process started in).
BOOL StartProgram(const std::string& program, const CStringArray& arguments,
                  const std::string& workingFolder = std::string(), std::int64_t* pid = nullptr);
// Cuts a Windows command line into its arguments as the C runtime does: blanks and tabs
// separate, double quotes group (a doubled one inside quotes is one literal quote), 2n
// backslashes before a quote give n and the quote groups, 2n+1 give n and a literal quote;
// other backslashes are literal. A trail byte 0x5C is no backslash.
void SplitWindowsCommandLine(const std::string& commandLine, CStringArray& arguments);
// The shell's open of a URL, file or document: the desktop's opener (xdg-open) gets it as its
// one argument, a relative file resolved against the data folder; without an opener the
// desktop services are asked. FALSE when nothing could be asked.
BOOL ShellExecuteOpen(const std::string& target);
