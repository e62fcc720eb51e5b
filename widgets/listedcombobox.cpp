#include "widgets/listedcombobox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>

#include <algorithm>

ListedComboBox::ListedComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Qt's own completer ignores letter case, and so does the combo box then when the editing
    // ends: it swaps the typed text for an entry that differs in case only ("Com10" became the
    // system's "COM10" without the user picking it). Only a pick changes the text.
    completer()->setCaseSensitivity(Qt::CaseSensitive);
    // A narrow field cuts a long text ("/dev/pts/2" shows as "/dev/pt"): the whole of it is in the
    // tooltip.
    connect(this, &QComboBox::editTextChanged, this, [this](const QString &text) {
        setToolTip(text);
        lineEdit()->setToolTip(text);
    });
}

void ListedComboBox::setFixedItems(const QStringList &items)
{
    m_fixed = items;
    const QString text = currentText();
    clear();
    addItems(m_fixed);
    setEditText(text);
}

void ListedComboBox::showPopup()
{
    const QString text = currentText();
    QStringList items = m_fixed;
    if (m_provider) {
        // Names that differ in letter case only name the same thing to the user ("Com1" and the
        // system's "COM1"): the first spelling is listed, once.
        for (const QString &found : m_provider()) {
            if (!items.contains(found, Qt::CaseInsensitive))
                items.append(found);
        }
    }
    clear();
    addItems(items);
    // The field keeps what it had: opening the list is no choice.
    setEditText(text);
    // Long names (a device's stable path) are read whole in the list, wider than the field.
    int widest = width();
    for (const QString &item : items)
        widest = std::max(widest, view()->fontMetrics().horizontalAdvance(item) + 24);
    view()->setMinimumWidth(widest);
    QComboBox::showPopup();
}
