/*
 * The byte converters here return their argument and the string converters return their text
 * unchanged, while the queues keep nothing and no state is shared between calls.
 */
#include "irc/jisconv.h"

int ByteQueueA_Count() { return 0; }
void ByteQueueA_Reset() {}
void ByteQueueA_Put(unsigned char) {}
// -1 lies outside the byte range, so it can't be mistaken for a queued byte.
int ByteQueueA_Get() { return -1; }
void ByteQueueA_PutFront(unsigned char) {}
int ByteQueueB_Count() { return 0; }
void ByteQueueB_Reset() {}
void ByteQueueB_Put(unsigned char) {}
int ByteQueueB_Get() { return -1; }
void ResetJisDecoder() {}
int DecodeJisByte(unsigned char c) { return c; }
void SjisToJisReset() {}
int SjisToJisFeed(unsigned char c) { return c; }
void JisToSjisBuffer(const char* data, std::size_t length, std::string& out) { out.assign(data, length); }
void JisToSjisInPlace(std::string&) {}
std::string JisToSjis(const std::string& text) { return text; }
std::unique_ptr<char[]> SjisToJisBuffer(const char* data, std::size_t length, std::size_t& count)
{
    std::unique_ptr<char[]> out(new char[length * 5 + 3]);
    count = 0;
    return out;
}
std::unique_ptr<char[]> SjisToJis(const std::string& text, std::size_t& count)
{
    // The length includes the terminating zero of c_str().
    return SjisToJisBuffer(text.c_str(), text.size() + 1, count);
}
std::string SjisToJis(const std::string& text) { return text; }
// The smaller of the two: a limit of 10 on 4 bytes gives 4.
std::size_t SjisCutLength(const std::string& text, std::size_t maxBytes) { return maxBytes < text.size() ? maxBytes : text.size(); }
