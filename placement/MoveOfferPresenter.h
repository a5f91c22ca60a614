#pragma once

#include <QString>

namespace placement {

// The texts of the offer to move the application, already looked up.
struct MoveOffer
{
    QString message;
    QString informativeText;
    QString moveButton;      // the default button
    QString doNotMoveButton; // also chosen by Escape
    QString suppressionText; // the check box that stops the offer for good
};

struct MoveOfferAnswer
{
    bool move = false;
    bool suppress = false; // the check box was on
};

// Shows the move offer and its failure alert; the window code implements it. Both run
// application-modally and return once answered. Main thread only.
class MoveOfferPresenter
{
public:
    virtual ~MoveOfferPresenter() = default;

    // Brings the application forward and asks.
    virtual MoveOfferAnswer runMoveOffer(const MoveOffer &offer) = 0;
    // A failed move, with one button.
    virtual void runMoveFailedAlert(const QString &message, const QString &informativeText) = 0;
};

} // namespace placement
