/*
 * Runs dialogs modally and converts fonts and times for them. RunModalDialog folds the loop's
 * result into one code, which AskTextLine receives through CInputBoxDlg::DoModal. The two font
 * functions are rough inverses that meet in a Shift-JIS face name and a pixel height.
 */
#include "ui/dialogs/dialogutil.h"

#include <QFont>
#include <QFontInfo>
#include <QMessageBox>
#include <algorithm>

#include "platform/nestedloop.h"
#include "platform/wintypes.h"
#include "settings/members/logfont.h"
#include "settings/setting.h"
#include "ui/dialogs/inputboxdlg.h"

int RunModalDialog(QDialog& dialog)
{
    const CLoopResult r = NestedLoop::ExecDialog(dialog);
    // Qt's Rejected is 0 and becomes IDCANCEL; a button's own id, such as 1105, passes unchanged.
    return r.cut || r.code == QDialog::Rejected ? IDCANCEL : r.code;
}

bool AskTextLine(QWidget* parent, const std::string& prompt, std::string& text)
{
    CInputBoxDlg box(parent);
    box.m_strPrompt = prompt;
    box.m_strText = text;
    if (box.DoModal() != IDOK)
        return false;
    text = box.m_strText;
    return true;
}

void ShowDialogMessage(QWidget* parent, const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Velora"), DlgQ(text), QMessageBox::Ok, parent);
    NestedLoop::ExecDialog(box);
}

QFont FontFromLogFont(const LOGFONT& lf)
{
    std::size_t len = 0;
    // The scan also stops at the array's end, for a name that fills it without a zero.
    while (len < sizeof lf.lfFaceName && lf.lfFaceName[len] != '\0')
        ++len;
    QFont font;
    if (len > 0)
        font.setFamily(SjisToQString(std::string_view(lf.lfFaceName, len)));
    // Either sign gives the size: -12 and 12 both set 12 pixels, while 0 keeps Qt's default.
    if (lf.lfHeight != 0)
        font.setPixelSize(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight);
    if (lf.lfWeight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight, 1, 1000)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}

std::string FormatTimeC(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[128];
    // strftime follows LC_TIME, which the program leaves at "C".
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%c", &tm);
    return std::string(buffer, n);
}

bool LogFontFromFont(const QFont& font, LOGFONT& lf)
{
    const std::string face = QStringToSjis(font.family());
    if (face.empty())
        return false;
    // Reset only once a face exists, so a false return leaves the caller's value as it was.
    lf = LOGFONT{};
    // QFontInfo gives pixels even for a font set in points, where QFont::pixelSize() is -1.
    lf.lfHeight = -QFontInfo(font).pixelSize();
    lf.lfWeight = font.weight();
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    SetFaceName(lf, face);
    return true;
}
