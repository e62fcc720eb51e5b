#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

// Hands Qt the accessible interface `Interface` (constructed from a `Widget *`) for every widget of
// class `Widget`, in place of what Qt would make of its base class. Installed once per process,
// however many widgets call it; Qt asks the factories whenever a screen reader reaches an object.
template<typename Widget, typename Interface>
void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &className, QObject *object) -> QAccessibleInterface * {
            if (object && object->isWidgetType() && className == QLatin1String(Widget::staticMetaObject.className()))
                return new Interface(static_cast<Widget *>(object));
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}
