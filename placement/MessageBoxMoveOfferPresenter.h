#pragma once

#include "placement/MoveOfferPresenter.h"

namespace placement {

// The move offer as a message box of its own (no window exists yet), with the check box that
// stops it for good. Main thread only.
class MessageBoxMoveOfferPresenter final : public MoveOfferPresenter
{
public:
    MoveOfferAnswer runMoveOffer(const MoveOffer &offer) override;
    void runMoveFailedAlert(const QString &message, const QString &informativeText) override;
};

} // namespace placement
