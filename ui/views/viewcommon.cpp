#include "ui/views/viewcommon.h"

#include <QPainter>
#include <QPixmap>

#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"

namespace {

constexpr std::size_t kToolTipBuffer = 80;

} // namespace

std::string CutToolTip(const std::string& text)
{
    return text.substr(0, SjisCutLength(text, kToolTipBuffer - 1));
}

std::string AskReceiverDropLine()
{
    // Each "%s" reads the line's first argument; its quotes become double quotes so that the
    // argument is expanded there, once, as a value. In the prompt the text goes on right after
    // the name, so the blank that ends "$0" is taken out again with "$+".
    const std::string fmt = LoadString(IDS_DROP_SEND_ASK);
    std::string line;
    bool first = true;
    for (std::size_t i = 0; i < fmt.size();) {
        const std::size_t len = SjisCharLen(fmt, i);
        if (len == 1 && fmt.compare(i, 2, "%s") == 0) {
            line += first ? "$0 $+ " : "$0";
            first = false;
            i += 2;
            continue;
        }
        line += (len == 1 && fmt[i] == '\'') ? std::string("\"") : fmt.substr(i, len);
        i += len;
    }
    return line;
}

QIcon MakeBuiltInIcon(BuiltInIcon which)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (which) {
    case ICON_APPLICATION:
        painter.setBrush(QColor(0x30, 0x70, 0xC0));
        painter.setPen(QColor(0x10, 0x30, 0x60));
        painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        break;
    case ICON_CHANNEL:
        painter.setPen(QPen(QColor(0x20, 0x80, 0x40), 2));
        painter.drawLine(6, 2, 5, 14);
        painter.drawLine(11, 2, 10, 14);
        painter.drawLine(2, 6, 14, 6);
        painter.drawLine(2, 10, 14, 10);
        break;
    case ICON_OTHER_WINDOW:
        painter.setBrush(QColor(0xF0, 0xE0, 0x90));
        painter.setPen(QColor(0x80, 0x70, 0x30));
        painter.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 2, 2);
        break;
    }
    painter.end();
    return QIcon(pixmap);
}
