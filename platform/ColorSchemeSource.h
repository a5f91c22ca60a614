#pragma once

#include <QObject>

#include <memory>

namespace platform {

// The system's dark or light look, and its broadcast when the user switches it.
class ColorSchemeSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ColorSchemeSource() override = default;

    // The desktop's source: the xdg-desktop-portal settings on the session bus.
    static std::shared_ptr<ColorSchemeSource> create();

    // True when the system is dark now; false when it is light, states no preference or cannot be
    // asked. Main thread only.
    virtual bool prefersDark() const = 0;

signals:
    // The system broadcast a change of its look. The state may be the same as before.
    void changed();
};

} // namespace platform
