#pragma once

#include <QAccessibleWidget>

#include <vector>

class PictureControl;

// What a screen reader finds in a picture control: a group of buttons, one for each of its areas,
// in the areas' order, each named for its area, placed where it is on the screen, with a press
// action and the area's keyboard key. The buttons are not widgets: the control stays one widget,
// and the buttons are interfaces of their own that ask it for their area each time. The picture
// control hands it to Qt (installAccessibleFactory).
class PictureAccessible : public QAccessibleWidget
{
public:
    explicit PictureAccessible(PictureControl *picture);
    ~PictureAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    PictureControl *picture() const;

private:
    // Made when first asked for and handed to Qt's cache, which gives them their ids; deleted with
    // this interface, so none outlives the control.
    mutable std::vector<QAccessibleInterface *> m_buttons;
};
