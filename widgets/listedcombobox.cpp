#include "widgets/listedcombobox.h"

#include <QAbstractItemView>

#include <algorithm>

ListedComboBox::ListedComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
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
        for (const QString &found : m_provider()) {
            if (!items.contains(found))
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
