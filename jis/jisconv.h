// Shift-JIS <-> ISO-2022-JP byte-stream converters of the IRC wire and of DCC chats.
//
// The converters keep one global state (two byte rings, the decoder's and the encoder's
// states), so a conversion runs to its end before another starts, and they are used on the
// UI thread only. Each streaming call takes one input byte and returns at most one output
// byte in the low 8 bits (0 when there is none yet); bit 8 (JISCONV_MORE) says more is held
// and the caller calls again with 0 until it is clear.
//
// The encoder writes half-width katakana as full-width JIS X 0208 (a following voiced or
// semi-voiced mark joined), passes 0x80, 0xA0 and 0xF0-0xFF unchanged, and drops a lead byte
// that has no trail byte after it, writing nothing for it. The decoder reads ESC $ @, ESC $ B,
// ESC $ ( D, ESC ( B, ESC ( J, ESC ( H and ESC ( I; bytes of unknown escapes and Shift-JIS
// bytes outside escapes pass through.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

inline constexpr int JISCONV_MORE = 0x100;

// The two rings both converters share (256 bytes each; at most 255 held).
int ByteQueueA_Count();
void ByteQueueA_Reset();
void ByteQueueA_Put(unsigned char c);
int ByteQueueA_Get();                     // oldest byte, -1 when empty
void ByteQueueA_PutFront(unsigned char c); // give a byte back to the front
int ByteQueueB_Count();
void ByteQueueB_Reset();
void ByteQueueB_Put(unsigned char c);
int ByteQueueB_Get();

// ISO-2022-JP -> Shift-JIS, one byte at a time.
void ResetJisDecoder();
int DecodeJisByte(unsigned char c);

// Shift-JIS -> ISO-2022-JP, one byte at a time; a zero byte ends the text (closes the escape run).
void SjisToJisReset();
int SjisToJisFeed(unsigned char c);

// Whole buffers. A decode is not flushed at the end: a character or escape cut off there is lost.
// out's storage is reused, so converting line after line into one string allocates little.
void JisToSjisBuffer(const char* data, std::size_t length, std::string& out);
void JisToSjisInPlace(std::string& text);
std::string JisToSjis(const std::string& text);

// The encoded bytes (not terminated) in a buffer of length * 5 + 3 bytes; count gets their number.
std::unique_ptr<char[]> SjisToJisBuffer(const char* data, std::size_t length, std::size_t& count);
// Encodes the text and its terminating zero byte, so the last escape run is closed.
std::unique_ptr<char[]> SjisToJis(const std::string& text, std::size_t& count);
std::string SjisToJis(const std::string& text);

// Where the processor has AVX2 the decoder scans 32 bytes a step, else 16; this turns the
// wider steps off (or back on where they exist) for tests and benchmarks. Returns the setting
// it replaces.
bool JisConvUseWideBlocks(bool use);
