#pragma once

#include <QString>

namespace placement {

struct PlacementEnvironment;

// Where the application belongs: the user's Applications folder (~/Applications) when it already
// holds an application, else the machine-wide one (/opt).
class ApplicationsFolders
{
public:
    struct Destination
    {
        QString folder; // links resolved; empty when the folder does not exist
        bool inHome = false;
    };

    // True when the bundle already lies in an Applications folder: under either folder, or under
    // any folder named "Applications".
    static bool holds(const PlacementEnvironment &environment, const QString &bundlePath);

    static Destination destination(const PlacementEnvironment &environment);

    static QString userFolder(const PlacementEnvironment &environment);
};

} // namespace placement
