/*
 * Builds the controls of the preference pages and reads or sets radio groups by index. The makers
 * only create a control and name it by its id; the AddPage functions also put it into the layout
 * PageLayout finds or creates. The parent owns each control made.
 */
#include "prefs/sheet/prefcontrols.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

QCheckBox* MakePrefCheck(QWidget* parent, int nID, const char* text)
{
    auto* c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setObjectName(QString::number(nID));
    return c;
}

QRadioButton* MakePrefRadio(QWidget* parent, int nID, const char* text)
{
    auto* r = new QRadioButton(QString::fromUtf8(text), parent);
    r->setObjectName(QString::number(nID));
    return r;
}

QLineEdit* MakePrefEdit(QWidget* parent, int nID)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::number(nID));
    return e;
}

QPushButton* MakePrefButton(QWidget* parent, int nID, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::number(nID));
    // Push buttons in a dialog are auto-default in Qt, so with the focus here Enter would press
    // this one instead of OK.
    b->setAutoDefault(false);
    return b;
}

QLabel* MakePrefLabel(QWidget* parent, const char* text, QWidget* buddy)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// layout must not be null: the new layout is written through it.
QGroupBox* MakePrefGroup(QWidget* parent, const char* title, QBoxLayout** layout)
{
    auto* g = new QGroupBox(QString::fromUtf8(title), parent);
    *layout = new QVBoxLayout(g);
    return g;
}

// A null entry still takes up an index: with {a, null, c} and c checked the result is 2.
int CheckedRadio(std::initializer_list<QRadioButton*> radios)
{
    int i = 0;
    for (QRadioButton* r : radios) {
        if (r && r->isChecked())
            return i;
        ++i;
    }
    return -1;
}

void CheckRadio(std::initializer_list<QRadioButton*> radios, int index)
{
    int i = 0;
    for (QRadioButton* r : radios) {
        if (r) {
            // An exclusive group cannot show "none" by unchecking one button.
            r->setAutoExclusive(false);
            // With exclusivity off, checking one button no longer unchecks the rest, so each is
            // set in turn; index -1 clears them all.
            r->setChecked(i == index);
            r->setAutoExclusive(true);
        }
        ++i;
    }
}

QBoxLayout* PageLayout(QWidget* page)
{
    // A widget takes one layout only, so a page used here has either none yet or a box layout.
    if (auto* box = qobject_cast<QBoxLayout*>(page->layout()))
        return box;
    auto* box = new QVBoxLayout(page);
    box->setAlignment(Qt::AlignTop);
    return box;
}

QCheckBox* AddPageCheck(QWidget* page, int nID, const char* label)
{
    QCheckBox* check = MakePrefCheck(page, nID, label);
    PageLayout(page)->addWidget(check);
    return check;
}

QRadioButton* AddPageRadio(QWidget* page, int nID, const char* label)
{
    QRadioButton* radio = MakePrefRadio(page, nID, label);
    PageLayout(page)->addWidget(radio);
    return radio;
}
