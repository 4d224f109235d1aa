// Received text through URL marking and the URL look-up of a click: every underlined piece and
// every URL found is a whole URL of the text, never starting inside a two-byte character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/sjis.h"
#include "ui/text/ircattributes.h"
#include "ui/text/richtextcore.h"
#include "ui/text/textmeasurer.h"
#include "ui/views/urlmark.h"

namespace {

class CGridMeasurer : public CTextMeasurer
{
public:
    int CharWidth(int, const char*, int nLen) override { return nLen == 2 ? 16 : 8; }
    int RowHeight() override { return 20; }
    int AverageCharWidth() override { return 8; }
};

bool StartsWithScheme(std::string_view s)
{
    std::size_t len = 0;
    return FindUrlScheme(s, 0, &len) == 0 && len > 0;
}

bool IsCharStart(std::string_view s, std::size_t at)
{
    std::size_t i = 0;
    while (i < at)
        i += SjisCharLen(s, i);
    return i == at;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    // Without the underline code, only URL marking underlines.
    std::string body(reinterpret_cast<const char*>(data), size);
    std::erase(body, '\x1f');
    CGridMeasurer measurer;
    CRichTextCore text;
    text.SetMeasurer(&measurer);
    text.OnSize(400, 200);
    CIrcTextAttributes attr(text);
    AppendUrlMarkedText(text, attr, body);
    for (const RichParagraph& para : text.GetParagraphs()) {
        const std::string_view shown = text.GetBytes(para.nStart, para.nLength);
        for (const RichRun& run : para.runs)
            if ((run.nFlags & RUN_UNDERLINE) && !StartsWithScheme(text.GetBytes(run.nOffset, run.nLength)))
                std::abort();
        for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
            const std::string url = FindUrlInText(shown, i, false);
            if (url.empty())
                continue;
            // The URL stands in the text around the byte (a dropped ")" may be the byte itself).
            bool placed = false;
            for (std::size_t p = 0; p <= static_cast<std::size_t>(i) && !placed; ++p)
                placed = p + url.size() >= static_cast<std::size_t>(i) && shown.compare(p, url.size(), url) == 0 &&
                         IsCharStart(shown, p);
            if (!placed || !StartsWithScheme(url))
                std::abort();
        }
    }
    text.SetMeasurer(nullptr);
    return 0;
}
