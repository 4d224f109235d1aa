// What the preference tests share: a message sink that records the boxes instead of showing them,
// typing through the new-setting wizard, and the rows of a list.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "prefs/prefmessagesink.h"
#include "prefs/wizard/prefwizard.h"
#include "res/textformat.h"
#include "ui/dialogs/dialogutil.h"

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

// Types into the edit with that id as a person would, after emptying it.
inline void TypeText(QWidget* w, int id, const char* utf8)
{
    auto* edit = FindControl<QLineEdit>(w, id);
    ASSERT_NE(edit, nullptr) << id;
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, QString::fromUtf8(utf8));
}

inline void ClickNext(QWidget* wizard)
{
    QTest::mouseClick(FindControl<QPushButton>(wizard, ID_WIZNEXT), Qt::LeftButton);
}

// Fills every page of the new-setting wizard from the name page to the finish page.
inline void FillWizard(QWidget* w, const char* name, const char* server, int port)
{
    TypeText(w, CPropWizPrefName::IDC_NAME, name);
    ClickNext(w);
    TypeText(w, CPropWizUser::IDC_USERNAME, "Test User");
    TypeText(w, CPropWizUser::IDC_MAIL, "user@example.jp");
    ClickNext(w);
    TypeText(w, CPropWizServer::IDC_SERVER, server);
    TypeText(w, CPropWizServer::IDC_PORT, std::to_string(port).c_str());
    ClickNext(w);
    TypeText(w, CPropWizNickname::IDC_NICK, "wizard");
    ClickNext(w);
    ClickNext(w); // no password
    QTest::keyClicks(FindControl<QPlainTextEdit>(w, CPropWizChannel::IDC_CHANNELS), QStringLiteral("#one"));
    ClickNext(w);
}

inline QStringList RowTexts(const QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}
