// The wave-file browse and test of the pages and dialogs that name a sound to play, and the
// small control helpers the event and detail pages share.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

class CSoundSink;
class CSystemSound;
class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QPushButton;
class QRadioButton;
class QWidget;

// The open-file dialog for a wave file, starting in the folder of the current path; empty when
// it was cancelled.
std::string AskWaveFile(QWidget* parent, const std::string& current);

// Who plays the test sound: the system's player unless a test put a sink of its own.
class CWaveTester
{
public:
    CWaveTester();
    ~CWaveTester();
    void SetSoundSink(CSoundSink* sink) { m_pSink = sink; }
    // Starts the file and returns at once; a file that cannot be played gives the default
    // sound. An empty path does nothing.
    void Test(const std::string& path);

private:
    CSoundSink* m_pSink = nullptr;
    std::unique_ptr<CSystemSound> m_pSystem;
};

// A radio group as the 0-based index of its checked button, -1 for none.
void DDX_Radio(bool bSave, std::initializer_list<QAbstractButton*> buttons, int& value);

// The page's vertical layout, made on first use.
QBoxLayout* PageLayout(QWidget* page);
// Controls named by their control id (objectName); the label is UTF-8. The check box and the
// radio button are added to the page's layout; the push button is not.
QCheckBox* AddPageCheck(QWidget* page, int nID, const char* label);
QRadioButton* AddPageRadio(QWidget* page, int nID, const char* label);
QPushButton* MakePageButton(QWidget* page, int nID, const char* label);
