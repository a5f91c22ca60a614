#pragma once

namespace platform {
class SharingService;
class SharingServiceDelegate;
} // namespace platform

namespace browser {

// Chooses the delegate of a sharing service that a sharing menu offers.
class SharingServicePickerDelegate
{
public:
    virtual ~SharingServicePickerDelegate() = default;

    virtual platform::SharingServiceDelegate *
    delegateForSharingService(platform::SharingService &service) = 0;
};

} // namespace browser
