/*
 * Converts a message to UTF-8, builds the whole line in memory, then writes it with one call.
 */
#include "platform/errorline.h"

#include <cstdio>

#include "platform/sjis.h"

void WriteErrorLine(const std::string& sjisText)
{
    QString text = SjisToQString(sjisText);
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A trailing CR LF has become two blanks, which the trim drops.
    const QByteArray line = "velora: " + text.trimmed().toUtf8() + "\n";
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}
