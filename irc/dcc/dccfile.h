// The file of a DCC transfer: 64-bit positions, opened without following a symbolic link when
// written, and error texts that name the file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wintypes.h"

// The offered name as a plain file name: everything up to the last "/" or "\" (a "\" that is
// not a trail byte) is cut; FALSE for an empty name, "." or "..", or a control byte, and for a
// name that is not one plain name any more once converted for the file system.
BOOL MakeDccFileName(const std::string& offered, std::string& name);
// The name and extension of a path (after its last "/" or non-trail "\").
std::string DccBareName(const std::string& path);
// Folder + one separator + name; an empty folder gives the name alone.
std::string DccJoinPath(const std::string& folder, const std::string& name);

class CDccFile
{
public:
    CDccFile() = default;
    ~CDccFile() { Close(); }
    CDccFile(const CDccFile&) = delete;
    CDccFile& operator=(const CDccFile&) = delete;
    // Takes the other's open file over (the receive hands it to its writer).
    CDccFile(CDccFile&& other) noexcept;

    enum Mode { ReadOnly, CreateTruncate, OpenOrCreate };
    // path is Shift-JIS. The write modes never follow a symbolic link at the last component.
    BOOL Open(const std::string& path, Mode mode);
    void Close();
    BOOL IsOpen() const { return m_fd >= 0; }
    // The descriptor, for a send straight from the file.
    int GetHandle() const { return m_fd; }
    BOOL Write(const void* data, std::size_t length);
    // As Write, but a run of zero bytes becomes a hole (the file stays sparse); Finish() then
    // gives the file its full length.
    BOOL WriteSparse(const void* data, std::size_t length);
    BOOL Finish();
    BOOL Seek(std::uint64_t position);
    BOOL GetSize(std::uint64_t& size) const;
    // The text of the last failure (or of nError), naming the file by its bare name.
    std::string GetErrorText() const { return GetErrorText(m_nError); }
    std::string GetErrorText(int nError) const;

private:
    int m_fd = -1;
    bool m_bHole = false; // the last bytes were skipped, not written
    int m_nError = 0;
    std::string m_strPath;
};

// The status of a path without following a link: 1 exists (size set), 0 absent, -1 unreadable.
int DccFileStatus(const std::string& path, std::uint64_t& size);
