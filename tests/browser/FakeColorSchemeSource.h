#pragma once

#include "platform/ColorSchemeSource.h"

// A system look the test sets, and a broadcast it sends.
class FakeColorSchemeSource final : public platform::ColorSchemeSource
{
    Q_OBJECT
public:
    bool prefersDark() const override { return m_dark; }

    // Changes the look without a broadcast.
    void setDark(bool dark) { m_dark = dark; }
    // Sends the system's broadcast, with the look set to `dark` first.
    void broadcast(bool dark)
    {
        m_dark = dark;
        emit changed();
    }

private:
    bool m_dark = false;
};
