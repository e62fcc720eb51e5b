/*
 * Gives assistive technology a tree for a picture control, with one button interface for each
 * named area. child() makes a button on first request, registers it with Qt and keeps it in
 * m_buttons, which childCount(), taken from the control's current areas, may exceed or fall short
 * of. A button stores only its index, so each query goes back to the control's list, and a press
 * goes through pressArea(). The group owns the buttons and deletes them in its destructor.
 */
#include "widgets/pictureaccessible.h"

#include "widgets/picturecontrol.h"

#include <QPointer>
#include <QWindow>

namespace {

// One area of the picture as a button. It holds no copy of the area: the control may change its
// areas, and a reader that asks again gets what is there now.
class AreaButton final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    AreaButton(PictureAccessible *group, int index)
        : m_group(group)
        , m_picture(group->picture())
        , m_index(index)
    {
    }

    // False once the control is gone or its list has shrunk: with 3 areas left, the button of
    // index 3 is invalid, but becomes valid again if a fourth is added.
    bool isValid() const override { return m_picture && m_index < m_picture->areas().size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_group->window(); }
    QAccessibleInterface *parent() const override { return m_group; }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Button; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return area().name;
        case QAccessible::Accelerator:
            return area().keyboardKey;
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override { }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = area().rect;
        // Only the corner is mapped to the screen; the size carries over unchanged.
        return {m_picture->mapToGlobal(local.topLeft()), local.size()};
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid() || !m_picture->isVisible()) {
            s.invisible = true;
            s.offscreen = true;
        }
        if (m_picture && !m_picture->isEnabled())
            s.disabled = true;
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast comes before the conversion to void *, because the second base lies at another
        // address than the object itself.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &actionName) override
    {
        // The name and state are checked here because pressArea() checks only the index, so it
        // would also press on a disabled control.
        if (actionName == pressAction() && isValid() && m_picture->isEnabled())
            m_picture->pressArea(m_index);
    }
    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        if (actionName != pressAction() || !isValid() || area().keyboardKey.isEmpty())
            return {};
        return {area().keyboardKey};
    }

private:
    // Unchecked: callers test isValid() first.
    const PictureControl::Area &area() const { return m_picture->areas()[m_index]; }

    // Not owned; the group deletes its buttons before it goes.
    PictureAccessible *m_group;
    QPointer<PictureControl> m_picture;
    int m_index;
};

} // namespace

PictureAccessible::PictureAccessible(PictureControl *picture)
    : QAccessibleWidget(picture, QAccessible::Grouping)
{
}

PictureAccessible::~PictureAccessible()
{
    for (QAccessibleInterface *button : m_buttons) {
        // Slots that were never asked for are null.
        if (button)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(button));
    }
}

PictureControl *PictureAccessible::picture() const
{
    return static_cast<PictureControl *>(widget());
}

int PictureAccessible::childCount() const
{
    return int(picture()->areas().size());
}

QAccessibleInterface *PictureAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // Asking for index 2 first makes three slots, with 0 and 1 null until they are requested.
    if (m_buttons.size() <= size_t(index))
        m_buttons.resize(size_t(index) + 1, nullptr);
    QAccessibleInterface *&button = m_buttons[size_t(index)];
    if (!button) {
        button = new AreaButton(const_cast<PictureAccessible *>(this), index);
        QAccessible::registerAccessibleInterface(button);
    }
    return button;
}

int PictureAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Looks only through buttons already made, and creates none.
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i] == child)
            return int(i);
    }
    return -1;
}

QAccessibleInterface *PictureAccessible::childAt(int x, int y) const
{
    // Where areas overlap, the first in the list wins; outside them all areaAt() gives -1, which
    // child() turns into null.
    return child(picture()->areaAt(picture()->mapFromGlobal(QPoint(x, y))));
}
