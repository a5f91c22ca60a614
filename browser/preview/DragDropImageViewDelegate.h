#pragma once

#include <QString>

class QMouseEvent;

namespace browser {

// Hears clicks on the preview's image view. Every operation is optional: the defaults do
// nothing. Called on the main thread.
class DragDropImageViewDelegate
{
public:
    virtual ~DragDropImageViewDelegate() = default;

    virtual void userDidClick(const QMouseEvent &event) { Q_UNUSED(event); }
    virtual void userDidDoubleClick(const QMouseEvent &event) { Q_UNUSED(event); }
    // A photo file was dropped onto the view (only while drops are allowed).
    virtual void dropComplete(const QString &path) { Q_UNUSED(path); }
};

} // namespace browser
