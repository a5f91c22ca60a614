#pragma once

#include "browser/bus/NotificationBasedActor.h"
#include "browser/commands/UrlCommandTarget.h"
#include "browser/grid/PSImageBrowserDataSource.h"
#include "browser/grid/PSImageBrowserDelegate.h"
#include "browser/mainwindow/LibraryPaging.h"
#include "browser/preview/DragDropImageViewDelegate.h"
#include "photolibrary/PSPhotostreamDelegate.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace photolibrary {
class PSPhotostreamAccess;
struct PhotoFolder;
} // namespace photolibrary
namespace platform {
class ApplicationRegistry;
class DistributedNotificationCenter;
class SharingItem;
class SharingServiceRegistry;
class Workspace;
} // namespace platform
namespace toolkit {
class FrameCoalescer;
} // namespace toolkit

namespace browser {

class EmptyPhotostreamViewController;
class GFAppWindow;
class InstructionViewController;
class MainWindowView;
class NewPhotoAnnouncer;
class NotificationCenter;
class PhotoSharingDelegate;
class PreviewControlsFader;
class PreviewPhotoPresenter;
class QRVTheDarkSide;
class ShareMenu;
class ScanProgressViewController;
class UserDefaults;
class UserDefaultsController;
class WindowEventWatcher;

// Owns the browser's main window and decides what it shows: the photo grid, fed page by page
// from the photo library with a show-more tile after the shown photos, the status screens (scan
// progress, instructions, the empty panel) and the large preview of one photo. It is the library's
// delegate, the grid's data source and delegate, the target of the URL commands and the main
// subscriber of the event bus, and it reloads the loaded photos when the agent says that new ones
// were indexed.
//
// Reloads keep what the person is looking at: the selected photos stay selected and the photos
// in sight stay in sight (unless the grid was at its top, where new photos then appear). Bursts
// of changes, such as a first scan reporting every photo, cost one reload per frame.
//
// Main thread only. Everything it is given must outlive it.
class MainWindowController : public QObject,
                             public photolibrary::PSPhotostreamDelegate,
                             public PSImageBrowserDataSource,
                             public PSImageBrowserDelegate,
                             public DragDropImageViewDelegate,
                             public UrlCommandTarget
{
    Q_OBJECT
public:
    struct Services
    {
        photolibrary::PSPhotostreamAccess &photostream;
        UserDefaults &defaults;
        UserDefaultsController &defaultsController;
        NotificationCenter &center;
        QRVTheDarkSide &appearance;
        const platform::Workspace &workspace;
        NewPhotoAnnouncer &announcer;
        // Rewrites the widget feed with the newest `count` photos.
        std::function<void(int count)> refreshWidgetFeed;
        // Where the agent's news arrives; none in a process without a session bus.
        platform::DistributedNotificationCenter *distributedCenter = nullptr;
        // The sharing services and applications the photo menu offers; none leaves its section
        // with the heading alone.
        platform::SharingServiceRegistry *sharingServices = nullptr;
        const platform::ApplicationRegistry *applications = nullptr;
    };

    // Builds the window (not shown yet) and starts the library: the first two pages are asked
    // for, or the empty panel stands when there is no photo folder.
    explicit MainWindowController(const Services &services, QObject *parent = nullptr);
    ~MainWindowController() override;

    GFAppWindow *window() const { return m_window.get(); }
    MainWindowView *view() const { return m_view; }

    // Makes the main window key and brings it to the front.
    void show();
    bool instructionsHaveBeenShown() const;

    // Paging.
    qint32 pageSize() const { return m_paging.pageSize(); }
    qint32 countShownPhotostreamItems() const { return m_paging.shownLimit(); }
    quint64 finalNumberOfShownItems() const { return m_paging.finalNumberOfShownItems(); }
    void setShownEntitiesNumber(qint64 number);
    void incrementCountShownEntities();
    photolibrary::PSPhotostreamEntity::Pointer showMoreEntity() const { return m_showMoreEntity; }

    // Shows the photos of another folder: the preview closes, the grid and the widget feed empty,
    // the library forgets the old folder's index and the new folder is indexed under the progress
    // sheet as at a first start. `done` runs once the old index is gone.
    void changePhotoFolder(const photolibrary::PhotoFolder &folder,
                           std::function<void()> done = {});

    // Reloads the grid now (or shows the empty panel when nothing is loaded).
    void reloadBrowser();
    // Asks for a reload; bursts are gathered into one per frame.
    void setNeedsReload();

    // The preview.
    bool previewCurrentlyIsShown() const { return m_previewShown; }
    qint32 currentlyPreviewedItemIndex() const { return m_previewedIndex; }
    void showPreview();
    void hidePreview();
    void updatePreviewedImage();
    void updateImageScaling();
    // Fits the window's width to the previewed photo's proportions, keeping its height and centre
    // within the screen's available area; only while the preview is open and not in full screen.
    void adaptPhotoSize();
    void makeDark();
    void makeAqua();
    // The previewed photo's picture, decoded in the background.
    PreviewPhotoPresenter *previewPhoto() const { return m_previewPhoto; }
    // Fades the controls over the previewed photo.
    PreviewControlsFader *controlsFader() const { return m_fader; }

    // The screens.
    void showScanProgressSheet();
    void hideScanProgressSheet();
    void showInstructionSheet();
    // While deferred (the licence agreement is up), the instruction sheet waits and then shows.
    void setSheetsDeferred(bool deferred);
    void showEmptyPanel();
    void hideEmptyPanel();
    bool emptyPanelIsShown() const;
    ScanProgressViewController *scanProgressViewController() const;
    InstructionViewController *instructionViewController() const;
    EmptyPhotostreamViewController *emptyPhotostreamViewController() const;

    // The photo files the window's commands act on: the previewed photo while the preview is
    // open, else the selected photos in grid order (never the show-more tile).
    QStringList currentPhotoPaths() const;

    // The agent's notification "GlimmerfoldNewEntitiesAvailable" reloads the loaded photos.
    void handleDistributedNotification(const QString &name);

    // UrlCommandTarget
    void bringToFront() override;
    void selectEntityWithFileName(const QString &fileName) override;
    void selectEntitiesWithIndexSet(const IndexRange &indexes) override;

    // PSPhotostreamDelegate
    void entitySetDidChange() override;
    void scanDidFinish(qint64 newEntities) override;
    void initialScanDidFinish(qint64 newEntities) override;
    void scanProgressChanged(qint64 current, qint64 total) override;
    void initialLoadDidFinish(quint64 loaded) override;
    void loadDidFinish(quint64 loaded) override;
    void databaseDoesExist() override;
    void databaseDoesNotExist() override;
    void photostreamIsNotAvailable() override;
    void gainReadAccessRequired() override {}
    void numberOfEntitiesWereHidden(quint64 hidden) override;

    // PSImageBrowserDataSource
    quint64 numberOfItemsInImageBrowser(PSImageBrowserView *view) override;
    photolibrary::PSPhotostreamEntity::Pointer itemAtIndex(PSImageBrowserView *view,
                                                           quint64 index) override;

    // PSImageBrowserDelegate
    void cellWasDoubleClickedAtIndex(PSImageBrowserView *view, quint64 index) override;
    // Pops up the photo menu for the clicked photo, or for the selection when it holds the photo.
    void cellWasRightClickedAtIndex(PSImageBrowserView *view, quint64 index,
                                    const QPoint &globalPosition) override;

    // The photo menu of the last right click, and the one for the previewed photo (rebuilt when
    // the previewed photo changes; none when its file cannot be read).
    ShareMenu *contextMenu() const;
    ShareMenu *shareMenuForCurrent() const;

    // DragDropImageViewDelegate: a double click on the previewed photo closes the preview.
    void userDidDoubleClick(const QMouseEvent &event) override;

signals:
    // The grid was reloaded (after a burst of changes, once).
    void browserReloaded();
    // Event code 3: the previewed photo is to be copied into Downloads.
    void downloadPreviewedPhotoRequested(const QString &path);
    // Event code 11: these photos are to be hidden, after confirmation.
    void hidePhotosRequested(const QVariant &hideList);
    // Event code 7: the person is to be asked whether to reset the application.
    void resetRequested();

private:
    void setUp();
    // Looks at the photo folder, then loads the first pages or shows the empty panel.
    void startLibrary();
    void handleEvent(qint32 code, const QVariant &object);
    // A photo menu for the files and images, laid out; owned by the window.
    ShareMenu *makeShareMenu(const QList<QUrl> &paths,
                             const QList<platform::SharingItem> &entities);
    void popUpShareMenuForCurrent(QObject *anchor);
    // Pops the menu up at `position`, in the system's look (menus follow the system, not the
    // window, which is always dark in the preview).
    void popUpMenu(ShareMenu &menu, const QPoint &position);
    void showNextPhoto();
    void showPreviousPhoto();
    void openPreviewOrShowMore();
    void activateApplication();
    void focusImageBrowserView();
    void applySystemAppearance();
    // The window delegate's part: full screen, key state, sheets and the pointer.
    void setUpWindowBehaviour();
    void windowWillEnterFullScreen();
    void windowWillExitFullScreen();
    void windowKeyStateChanged(bool key);
    void applyAppearanceToScreens();
    // Deferred steps wait until the first page, or every stored photo, is loaded.
    bool initialSetIsLoaded() const;
    void checkForInitialSetLoaded();
    void runWhenInitialSetLoaded(std::function<void()> step);
    void selectLoadedEntityWithFileName(const QString &fileName);
    void selectIndexes(const IndexRange &indexes);
    qint64 loadedCount() const;
    photolibrary::PSPhotostreamEntity::Pointer shownEntityAt(quint64 index) const;

    const Services m_services;
    NotificationBasedActor m_actor;
    std::unique_ptr<GFAppWindow> m_window;
    MainWindowView *m_view;
    std::unique_ptr<toolkit::FrameCoalescer> m_reload;
    std::unique_ptr<toolkit::FrameCoalescer> m_progressUpdate;
    std::pair<int, int> m_progress{0, 0}; // processed, total
    LibraryPaging m_paging;
    photolibrary::PSPhotostreamEntity::Pointer m_showMoreEntity;
    // The library's photos as the grid's last reload saw them.
    QList<photolibrary::PSPhotostreamEntity::Pointer> m_shownEntities;
    qint32 m_previewedIndex = 0;
    bool m_previewShown = false;
    int m_folderLook = 0; // counts the looks at the photo folder; the latest one's answer counts
    bool m_sheetsDeferred = false;
    bool m_instructionsPending = false;
    std::vector<std::function<void()>> m_blocksAfterInitialSetLoaded;
    std::unique_ptr<ScanProgressViewController> m_scanProgress;
    std::unique_ptr<InstructionViewController> m_instructions;
    std::unique_ptr<EmptyPhotostreamViewController> m_emptyPanel;
    std::unique_ptr<PhotoSharingDelegate> m_sharingDelegate;
    QPointer<ShareMenu> m_contextMenu;
    QPointer<ShareMenu> m_shareMenuForCurrent;
    PreviewPhotoPresenter *m_previewPhoto = nullptr;
    PreviewControlsFader *m_fader = nullptr;
    WindowEventWatcher *m_windowEvents = nullptr; // owned by the window
};

} // namespace browser
