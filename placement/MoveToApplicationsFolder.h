#pragma once

namespace placement {

class MoveOfferPresenter;
struct PlacementEnvironment;

enum class MoveOutcome {
    Stay, // nothing was moved: the launch goes on from where it is
    End,  // moved and relaunched, or a running copy came forward: end this process, status 0
};

// Started from anywhere but an Applications folder, offers to move the application into one. On
// "Move" it installs the copy (with administrator rights when the folder is not writable), removes
// the starting copy (unless it lies on a disk image, which is let go five seconds after the
// relaunch instead), and starts a script that launches the moved copy once this process has
// ended. Texts come from the "MoveApplication" string table. Main thread, before any window;
// blocks while it asks and copies.
MoveOutcome offerToMoveIntoApplicationsFolder(const PlacementEnvironment &environment,
                                              MoveOfferPresenter &presenter);

} // namespace placement
