#pragma once

#include <QList>
#include <QMenu>
#include <QUrl>

namespace platform {
class ApplicationRegistry;
struct ApplicationInfo;
} // namespace platform

namespace browser {

// The applications that open the photos of a menu. Only the first file decides which are
// listed: the default application for its type first, then the others, each once (an entry
// listed already by path or id, or one running the same command, is skipped), titled with its
// name and showing a 16 × 16 icon. Each item's data is a map with "path" (the desktop entry),
// "icon", "name" and "fileURLs" (every file of the menu), and choosing it opens all those files
// with that application. The last item, "Other Application…", opens a chooser of every
// installed application for the same files.
//
// Main thread only. `registry` must outlive the menu and any chooser it opens.
class TYOpenWithAppMenu : public QMenu
{
    Q_OBJECT
public:
    // `fileURLs` must not be empty.
    TYOpenWithAppMenu(const platform::ApplicationRegistry &registry, const QList<QUrl> &fileURLs,
                      QWidget *parent = nullptr);

    QList<QUrl> fileURLs() const { return m_fileURLs; }
    QAction *otherApplicationItem() const { return m_otherApplication; }

    // Opens every file of the item's "fileURLs" with the application at its "path".
    void selectApplication(const QAction *item) const;
    // Shows the chooser of every installed application for the menu's files.
    void chooseOtherApplication();

    // The icon a menu shows: the largest size of at most 32 pixels, scaled to 16 × 16; an icon
    // with no size that small (a scalable one) stays as it is.
    static QIcon smallIcon(const QIcon &icon);
    // The applications listed once each, in their order.
    static QList<platform::ApplicationInfo>
    uniqueApplications(const QList<platform::ApplicationInfo> &applications);

private:
    const platform::ApplicationRegistry &m_registry;
    QList<QUrl> m_fileURLs;
    QAction *m_otherApplication = nullptr;
};

} // namespace browser
