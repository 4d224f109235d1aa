// Small makers for the controls of the preference pages: each control's objectName is its
// control id, its text comes as UTF-8.
#pragma once

#include <QString>

class QBoxLayout;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

QCheckBox* MakePrefCheck(QWidget* parent, int nID, const char* text);
QRadioButton* MakePrefRadio(QWidget* parent, int nID, const char* text);
QLineEdit* MakePrefEdit(QWidget* parent, int nID);
QPushButton* MakePrefButton(QWidget* parent, int nID, const char* text);
QLabel* MakePrefLabel(QWidget* parent, const char* text, QWidget* buddy = nullptr);
// A titled group with a vertical layout the caller fills.
QGroupBox* MakePrefGroup(QWidget* parent, const char* title, QBoxLayout** layout);
// The index of the checked radio of the group, -1 for none; and back.
int CheckedRadio(std::initializer_list<QRadioButton*> radios);
void CheckRadio(std::initializer_list<QRadioButton*> radios, int index);

// The page's vertical layout, made on first use.
QBoxLayout* PageLayout(QWidget* page);
// Like the makers above, and added to the page's layout.
QCheckBox* AddPageCheck(QWidget* page, int nID, const char* label);
QRadioButton* AddPageRadio(QWidget* page, int nID, const char* label);
