// Whole-file reads and writes with the guarantees the program's stored files need: a write
// replaces the file whole or leaves it as it was. Paths are local (UTF-8) paths.
#pragma once

#include <string>
#include <string_view>

// Writes all of data to the descriptor, going on after short writes and interrupted calls: 0,
// or the errno of the write that failed (ENOSPC for one that wrote nothing).
int WriteAllBytes(int fd, std::string_view data);

// Reads the whole regular file into data. Anything else (missing, a folder, a pipe or device,
// which could block or never end) is false, with errno's value in *error when it is given.
bool ReadWholeFile(const std::string& localPath, std::string& data, int* error = nullptr);
// Writes data to a temporary file in the target's folder, checks every write, flushes it to
// disk and renames it over the target (through a symbolic link to the file it names, keeping
// the target's mode). On any failure the target is untouched and the result is false.
bool ReplaceWholeFile(const std::string& localPath, std::string_view data);
// Removes the temporary files that a write above left in the folder (a local path) when the
// program was killed between the write and the rename: our own regular files named
// ".<name>.XXXXXX" (six letters or digits), nothing else, not in sub-folders. How many it removed.
int RemoveLeftoverTemporaries(const std::string& localFolder);
// Appends data at the end of the file, creating it (mode 0644) when missing; false when it
// cannot be opened or a write fails.
bool AppendWholeFile(const std::string& localPath, std::string_view data);
