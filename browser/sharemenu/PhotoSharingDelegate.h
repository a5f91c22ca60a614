#pragma once

#include "browser/sharemenu/SharingServicePickerDelegate.h"
#include "platform/SharingServiceDelegate.h"

namespace browser {

// The main window's answers to the sharing services of its photo menus: it is the delegate of
// every service offered, and a hand-over, done or failed, changes nothing the person sees (a
// failure is written as a warning by the service). Main thread only.
class PhotoSharingDelegate final : public platform::SharingServiceDelegate,
                                   public SharingServicePickerDelegate
{
public:
    platform::SharingServiceDelegate *delegateForSharingService(platform::SharingService &) override
    {
        return this;
    }
};

} // namespace browser
