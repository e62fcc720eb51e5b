#pragma once

#include <QComboBox>

#include <functional>

// An editable combo box whose list is made afresh each time it is opened: a fixed head, then what
// a provider finds at that moment (things that come and go). Nothing is looked up before the list
// is opened, and neither opening it nor leaving the field changes the text in the field: only
// picking an entry does. Entries that differ in letter case only are listed once. The whole text is
// the tooltip, for a field too narrow to show it.
class ListedComboBox : public QComboBox
{
    Q_OBJECT
public:
    using Provider = std::function<QStringList()>;

    explicit ListedComboBox(QWidget *parent = nullptr);

    void setFixedItems(const QStringList &items);
    void setProvider(Provider provider) { m_provider = std::move(provider); }

    void showPopup() override;

private:
    QStringList m_fixed;
    Provider m_provider;
};
