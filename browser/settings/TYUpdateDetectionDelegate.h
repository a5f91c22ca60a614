#pragma once

#include <QString>

namespace browser {

// Receives the outcome of TYUpdateDetection::check(). Only userDidUpdateFrom() must be
// implemented; the other two do nothing unless overridden.
class TYUpdateDetectionDelegate
{
public:
    struct Error
    {
        QString domain;
        int code = 0;
    };

    virtual ~TYUpdateDetectionDelegate() = default;

    // The running version is greater than the remembered one.
    virtual void userDidUpdateFrom(const QString &previousVersion, const QString &to) = 0;
    // A version is remembered and the running one is not greater.
    virtual void userDidNotUpdate() {}
    // No version is remembered: a first run, or the preferences were reset.
    virtual void updateDetectionDidFail(const Error &error) { Q_UNUSED(error); }
};

} // namespace browser
