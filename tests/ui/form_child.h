#pragma once

#include <QString>
#include <QWidget>
#include <QtGlobal>

// The control of form with that object name as T, or form itself under its
// own name. A name that is missing, or a control of another type, stops the
// test at once with the name, rather than with a crash further on.
template <class T = QWidget>
T *formChild(QWidget *form, const QString &name)
{
    T *widget = name == form->objectName() ? qobject_cast<T *>(form) : form->findChild<T *>(name);
    if (!widget)
        qFatal("no child %s", qPrintable(name));
    return widget;
}
