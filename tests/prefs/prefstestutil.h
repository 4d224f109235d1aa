// What the preference tests share: a message sink that records the boxes instead of showing them,
// and the rows of a list.
#pragma once

#include <QListWidget>
#include <QStringList>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "prefs/prefmessagesink.h"
#include "res/textformat.h"

class CRecordingSink : public CPrefMessageSink
{
public:
    int MessageBox(QWidget*, const std::string& text, UINT) override
    {
        m_texts.push_back(text);
        return IDOK;
    }
    // The box texts as UTF-8.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const std::string& t : m_texts)
            out.push_back(SjisToQString(t).toStdString());
        return out;
    }
    static std::string Expected(UINT nID, std::initializer_list<std::string_view> args = {})
    {
        return SjisToQString(FormatString(nID, args)).toStdString();
    }
    std::vector<std::string> m_texts;
};

inline QStringList RowTexts(const QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}
