/*
 * Drives the main window: the photo grid, the full-size preview overlay, and the sheets and panels
 * over them. It is the data source and delegate of the grid and the image view, and the delegate
 * of the photo library. The library's load and scan callbacks adjust the paging and request
 * reloads through a frame coalescer. reloadBrowser takes a new snapshot of the library's entities,
 * which the grid reads until the next reload, and it restores the grid's selection and scroll
 * position by photo. Event-bus codes, agent notifications and window events reach the same
 * methods. Selection commands that arrive early are queued until the first page of photos has
 * loaded.
 */
#include "browser/mainwindow/MainWindowController.h"

#include "agent/GFUserNotificationHandler.h"
#include "browser/appearance/QRVTheDarkSide.h"
#include "browser/bus/EventCode.h"
#include "browser/bus/TimerScheduler.h"
#include "browser/grid/PSImageBrowserView.h"
#include "browser/mainwindow/GridViewState.h"
#include "browser/mainwindow/MainWindowView.h"
#include "browser/mainwindow/NewPhotoAnnouncer.h"
#include "browser/mainwindow/PhotoWindowFit.h"
#include "browser/mainwindow/WindowEventWatcher.h"
#include "browser/preview/DragDropImageView.h"
#include "browser/preview/OpacityAnimator.h"
#include "browser/preview/PreviewControlBar.h"
#include "browser/preview/PreviewControlsFader.h"
#include "browser/preview/PreviewOverlayController.h"
#include "browser/preview/PreviewPhotoPresenter.h"
#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "browser/settings/UserDefaultsController.h"
#include "browser/sharemenu/PhotoSharingDelegate.h"
#include "browser/sharemenu/ShareMenu.h"
#include "browser/status/EmptyPhotostreamViewController.h"
#include "browser/status/InstructionViewController.h"
#include "browser/status/ScanProgressViewController.h"
#include "browser/window/GFAppWindow.h"
#include "photolibrary/PSPhotostreamAccess.h"
#include "photolibrary/PhotoImageLoader.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/SharingItem.h"
#include "platform/SystemLog.h"
#include "toolkit/FrameCoalescer.h"
#include "toolkit/TitleBarView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <limits>

namespace browser {

using photolibrary::PSPhotostreamAccess;
using photolibrary::PSPhotostreamEntity;

namespace {

// The only distributed notification name acted on; handleDistributedNotification ignores every
// other name.
const QString newEntitiesAvailable = QStringLiteral("GlimmerfoldNewEntitiesAvailable");

// The preview's dark layer fades away over this time before it is hidden.
constexpr std::chrono::milliseconds previewLayerFadeOut{300};
// Fitting the window to the photo.
constexpr int adaptPhotoSizeMilliseconds = 100;
// The window's look while it is not the key window.
constexpr qreal inactiveTitleOpacity = 0.6;
constexpr qreal inactiveContentOpacity = 0.8;

// The event codes the controller handles; 6 and 10 are never posted.
constexpr qint32 subscribedCodes[] = {0, 1, 2, 3, 4, 5, 7, 6, 8, 9, 10, 11};

// A name from another process, for a diagnostic line: short and free of control characters, which
// a terminal would otherwise interpret.
QString printable(const QString &text)
{
    // Example: a name of 300 characters keeps its first 255, with any non-printable character
    // turned into '?', and gets an ellipsis. A 10-character name only has its control characters
    // replaced.
    constexpr qsizetype limit = 255;
    QString shown = text.left(limit);
    for (QChar &c : shown) {
        if (!c.isPrint())
            c = u'?';
    }
    return text.size() > limit ? shown + QStringLiteral("…") : shown;
}

// A photo for the sharing services: decoded in full only when a service asks for it.
platform::SharingItem sharingItemForPhoto(const QString &path)
{
    // The loader captures the path by value, so it can run long after this call returns.
    return platform::SharingItem::fromLoader(
        [path] { return photolibrary::PhotoImageLoader::load(path); });
}

// Replaces a menu that may be on screen, or running the action that led here, without
// destroying it under its own feet.
void replaceMenu(QPointer<ShareMenu> &menu, ShareMenu *replacement)
{
    // deleteLater defers destruction to the event loop. A menu whose own action led here is
    // therefore not destroyed while that action runs. A QPointer to a menu that is already gone is
    // null and skipped, and a null replacement simply clears the slot.
    if (menu)
        menu->deleteLater();
    menu = replacement;
}

// The show-more tile is a meta entity. Its meta flag keeps it out of photo keys, path lists and
// share menus.
PSPhotostreamEntity::Pointer makeShowMoreEntity()
{
    auto entity = PSPhotostreamEntity::withPath(QStringLiteral(":/browser/ShowMore.png"));
    entity->setIsMetaEntity(true);
    entity->setImage(MainWindowView::showMoreImage());
    return entity;
}

} // namespace

// m_view is created before setContentView hands it to the window. The two coalescers turn many
// requests into one reload or one progress update per frame.
MainWindowController::MainWindowController(const Services &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_actor(&services.center)
    , m_window(std::make_unique<GFAppWindow>(nullptr, &services.center))
    , m_view(new MainWindowView(services.defaultsController, services.center))
    , m_reload(std::make_unique<toolkit::FrameCoalescer>([this] { reloadBrowser(); }))
    , m_progressUpdate(std::make_unique<toolkit::FrameCoalescer>([this] {
        // Progress can arrive before the sheet exists; the numbers are then only kept in
        // m_progress.
        if (m_scanProgress)
            m_scanProgress->setLoadedOfItems(m_progress.first, m_progress.second);
    }))
    , m_sharingDelegate(std::make_unique<PhotoSharingDelegate>())
{
    // The page size is read before setUp, because setUp starts the library, and the first load
    // asks for twice the page size.
    m_paging.setPageSize(LibraryPaging::pageSizeForInitialPhotoNumber(
        m_services.defaults.integerForKey(BrowserDefaults::initialPhotoNumber())));
    m_window->setContentView(m_view);
    // Without a distributed notification center, no agent news reaches this controller.
    if (m_services.distributedCenter) {
        connect(
            m_services.distributedCenter, &platform::DistributedNotificationCenter::received, this,
            [this](const QString &name, const QString &) { handleDistributedNotification(name); });
    }
    setUp();
}

MainWindowController::~MainWindowController()
{
    // The library delegate is cleared only while it is still this controller, so another
    // delegate's registration stays in place.
    if (m_services.photostream.delegate() == this)
        m_services.photostream.setDelegate(nullptr);
    // The grid and the image view drop their pointers to this controller, so they cannot call back
    // into it while it is destroyed.
    m_view->imageBrowserView()->setDataSource(nullptr);
    m_view->imageBrowserView()->setDelegate(nullptr);
    m_view->fullImage()->setDelegate(nullptr);
    // The window's last events, while it is destroyed, are none of the controller's business.
    m_windowEvents->disconnect();
}

void MainWindowController::setUp()
{
    for (const qint32 code : subscribedCodes) {
        // Each subscribed code gets its own handler that captures the code. The payload is the
        // userInfo value under the object key, or an empty QVariant when there is no userInfo.
        m_actor.subscribe(code, [this, code](const Notification &notification) {
            const QString key = NotificationBasedActor::notificationObjectKey();
            handleEvent(code,
                        notification.userInfo ? notification.userInfo->value(key) : QVariant());
        });
    }

    m_window->setMovableByWindowBackground(false);
    m_window->setWindowTitle(QStringLiteral("Glimmerfold"));
    m_window->resize(1100, 760);

    // The tile entity is created once here and returned by itemAtIndex at the shown-limit index.
    m_showMoreEntity = makeShowMoreEntity();

    PSImageBrowserView *grid = m_view->imageBrowserView();
    grid->setDataSource(this);
    grid->setDelegate(this);

    DragDropImageView *image = m_view->fullImage();
    image->setDelegate(this);
    image->setAllowDrop(false);
    image->setAllowDrag(false);
    m_previewPhoto = new PreviewPhotoPresenter(image, this);
    // The fader shows and hides the preview overlay together with the title bar and the title
    // view.
    m_fader = new PreviewControlsFader({m_view->previewOverlayController()->view(),
                                        m_window->titleBar(), m_window->yosemiteTitleView()},
                                       TimerScheduler::shared(), this);
    // Window behaviour connects signals to m_fader, so it needs the fader created above.
    setUpWindowBehaviour();

    // A new page size applies to the next page that is shown or loaded.
    m_services.defaultsController.observe(
        UserDefaultsController::keyPathForKey(BrowserDefaults::initialPhotoNumber()), this,
        [this](const QVariant &) {
            m_paging.setPageSize(LibraryPaging::pageSizeForInitialPhotoNumber(
                m_services.defaults.integerForKey(BrowserDefaults::initialPhotoNumber())));
        });

    // Scaling is applied once now, then again each time the default changes.
    updateImageScaling();
    m_services.defaultsController.observe(
        UserDefaultsController::keyPathForKey(BrowserDefaults::scalePhotosUpDown()), this,
        [this](const QVariant &) { updateImageScaling(); });

    // The empty panel must exist, hidden, before startLibrary, whose answer may call
    // showEmptyPanel.
    m_emptyPanel = std::make_unique<EmptyPhotostreamViewController>(m_services.workspace, m_view);
    m_emptyPanel->setPhotoFolderPath(m_services.photostream.photostreamDirectoryPath());
    m_view->setEmptyPanel(m_emptyPanel->view());
    m_emptyPanel->view()->hide();

    // The delegate is set before the library starts, so the first callbacks already arrive here.
    m_services.photostream.setDelegate(this);
    startLibrary();

    m_services.appearance.welcomeObject(
        this, [this] { makeDark(); }, true);
    m_services.appearance.outcastObject(
        this, [this] { makeAqua(); }, true);
}

void MainWindowController::startLibrary()
{
    // The folder may lie on a drive that no longer answers: it is looked at off the main thread,
    // so the window stays usable while it waits. Only the answer to the latest look counts.
    const int look = ++m_folderLook;
    m_services.photostream.lookAtPhotostreamDirectory(
        this, [this, look](PSPhotostreamAccess::DirectoryState state) {
            if (look != m_folderLook)
                return;
            PSPhotostreamAccess &photostream = m_services.photostream;
            if (state == PSPhotostreamAccess::DirectoryState::Missing)
                showEmptyPanel();
            else if (photostream.acceptDirectoryState(state))
                photostream.loadNextNumberOfEntities(qint64(m_paging.pageSize()) * 2);
        });
}

void MainWindowController::changePhotoFolder(const photolibrary::PhotoFolder &folder,
                                             std::function<void()> done)
{
    // The preview is closed first, because its index refers to the old folder's photos.
    if (m_previewShown)
        hidePreview();
    m_emptyPanel->setPhotoFolderPath(folder.path);
    // The change completes asynchronously. The QPointer lets a controller destroyed meanwhile skip
    // the grid work, while done still runs.
    QPointer<MainWindowController> self(this);
    m_services.photostream.changePhotoFolder(
        folder, [self, done = std::move(done)](const QString &failure) {
            if (!failure.isEmpty())
                platform::SystemLog::failure(
                    QStringLiteral("The old photo index stays behind: %1").arg(failure));
            if (self) {
                // A shown limit of 0 makes the next loadDidFinish set it to one page again.
                self->m_paging.setShownLimit(0, 0);
                self->reloadBrowser();
                if (self->m_services.refreshWidgetFeed)
                    self->m_services.refreshWidgetFeed(16);
                self->startLibrary();
            }
            if (done)
                done();
        });
}

void MainWindowController::show()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool MainWindowController::instructionsHaveBeenShown() const
{
    return m_services.defaults.boolForKey(BrowserDefaults::instructionsShown());
}

qint64 MainWindowController::loadedCount() const
{
    // Before the first load the library's counter holds its "not yet loaded" mark.
    const quint64 loaded = m_services.photostream.numberOfLoadedEntities();
    // Any count at or above the not-yet-loaded mark reads as 0, so the paging never treats that
    // mark as a number of photos.
    return loaded >= quint64(PSPhotostreamAccess::notYetLoaded) ? 0 : qint64(loaded);
}

void MainWindowController::setShownEntitiesNumber(qint64 number)
{
    // The limit is clamped to the loaded count. Example: with 30 loaded, asking for 50 gives 30.
    m_paging.setShownLimit(number, quint64(loadedCount()));
}

void MainWindowController::incrementCountShownEntities()
{
    m_paging.incrementShownLimit(quint64(loadedCount()));
}

void MainWindowController::setNeedsReload()
{
    // Repeated requests within one frame end in a single reloadBrowser.
    m_reload->request();
}

void MainWindowController::reloadBrowser()
{
    PSImageBrowserView *grid = m_view->imageBrowserView();
    // The lookup goes through itemAtIndex, so the show-more index yields the meta tile, and
    // photoKey ignores it.
    const GridViewState::ItemLookup itemAt = [this, grid](quint64 index) {
        return itemAtIndex(grid, index);
    };
    // What the grid showed until now, read before the photos it showed are replaced.
    const GridViewState state = GridViewState::capture(*grid, itemAt);
    const PSPhotostreamEntity::Pointer previewed =
        m_previewShown ? shownEntityAt(quint64(std::max(m_previewedIndex, 0))) : nullptr;
    m_shownEntities = m_services.photostream.entities();
    // The preview stays on its photo wherever the reload moved it.
    if (previewed) {
        const qsizetype index = m_shownEntities.indexOf(previewed);
        // A photo the reload removed leaves the index as it was. The upper bound keeps the index
        // within qint32.
        if (index >= 0 && index <= std::numeric_limits<qint32>::max())
            m_previewedIndex = qint32(index);
    }
    grid->reloadData();
    if (loadedCount() == 0) {
        // A first scan counts its photos as loaded only at its end: no empty panel meanwhile.
        if (!m_services.photostream.scanning())
            showEmptyPanel();
        emit browserReloaded();
        return;
    }
    hideEmptyPanel();
    // The state is restored only after reloadData, so the keys are matched against the new items.
    state.restore(*grid, itemAt);
    QToolTip::hideText();
    emit browserReloaded();
}

// Library callbacks.

void MainWindowController::databaseDoesNotExist()
{
    // With no database yet, a full scan starts and its progress sheet opens over the window.
    m_services.photostream.scan();
    showScanProgressSheet();
}

void MainWindowController::databaseDoesExist()
{
    hideScanProgressSheet();
    // The instruction sheet is shown only until the instructionsShown default is set, which
    // showInstructionSheet does.
    if (!instructionsHaveBeenShown())
        showInstructionSheet();
}

void MainWindowController::photostreamIsNotAvailable()
{
    showEmptyPanel();
}

void MainWindowController::scanProgressChanged(qint64 current, qint64 total)
{
    // A scan reports every photo; the sheet shows the latest numbers once per frame.
    const auto clamp32 = [](qint64 value) {
        // Values are clamped to the int range. Example: a total of 3,000,000,000 is shown as
        // 2,147,483,647.
        return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max()));
    };
    m_progress = {clamp32(current), clamp32(total)};
    m_progressUpdate->request();
}

void MainWindowController::entitySetDidChange()
{
    m_paging.entitySetDidChange(quint64(loadedCount()));
    // No reload is requested while loading, because loadDidFinish reloads when the load ends.
    if (!m_services.photostream.loading())
        setNeedsReload();
}

void MainWindowController::numberOfEntitiesWereHidden(quint64)
{
    if (m_services.refreshWidgetFeed)
        m_services.refreshWidgetFeed(16);
}

void MainWindowController::scanDidFinish(qint64 newEntities)
{
    // The scan's photos count as loaded only now that it has finished.
    m_paging.entitySetDidChange(quint64(loadedCount()));
    setNeedsReload();
    // Without a database, the reload is requested but there is no announcement and no widget
    // refresh.
    if (!m_services.photostream.databaseExists())
        return;
    QImage preview;
    if (newEntities > 0) {
        // The library's entity at index 0 gives the notification's preview image, and only when
        // new photos exist.
        if (const auto newest = m_services.photostream.entityAtIndex(0))
            preview = agent::GFUserNotificationHandler::previewForPhoto(newest->path());
    }
    // A negative count is announced as 0.
    m_services.announcer.announceNewPhotos(quint64(std::max<qint64>(newEntities, 0)), preview);
    if (m_services.refreshWidgetFeed)
        m_services.refreshWidgetFeed(16);
}

void MainWindowController::initialScanDidFinish(qint64 newEntities)
{
    hideScanProgressSheet();
    if (!instructionsHaveBeenShown())
        showInstructionSheet();
    // An initial scan that found nothing neither announces anything nor runs initialLoadDidFinish.
    if (newEntities > 0) {
        if (m_services.announcer.isAvailable())
            m_services.announcer.announceInitialScan();
        initialLoadDidFinish(quint64(newEntities));
    }
}

void MainWindowController::initialLoadDidFinish(quint64)
{
    setShownEntitiesNumber(m_paging.pageSize());
    // The pending coalesced reload is flushed, and the grid is then reloaded directly. The grid is
    // current before it scrolls to the top and queued steps run.
    m_reload->flush();
    reloadBrowser();
    if (QScrollBar *bar = m_view->imageBrowserView()->verticalScrollBar())
        bar->setValue(bar->minimum());
    checkForInitialSetLoaded();
    if (m_services.refreshWidgetFeed)
        m_services.refreshWidgetFeed(16);
}

void MainWindowController::loadDidFinish(quint64)
{
    // The limit is set to one page only when nothing was shown yet, so a limit grown by show-more
    // clicks survives later loads.
    if (m_paging.shownLimit() == 0)
        setShownEntitiesNumber(m_paging.pageSize());
    m_reload->flush();
    reloadBrowser();
    checkForInitialSetLoaded();
}

QStringList MainWindowController::currentPhotoPaths() const
{
    // With the preview open, the result is its photo alone; otherwise it is the grid selection.
    // The indexes are sorted so the paths come out in grid order.
    QList<quint64> indexes;
    if (m_previewShown)
        indexes << quint64(std::max(m_previewedIndex, 0));
    else
        indexes = m_view->imageBrowserView()->selectionIndexes();
    std::sort(indexes.begin(), indexes.end());
    QStringList paths;
    for (const quint64 index : std::as_const(indexes)) {
        // Tile indexes and meta entities are left out, so only real photo paths are returned.
        if (m_paging.isShowMoreIndex(index))
            continue;
        if (const auto entity = shownEntityAt(index); entity && !entity->isMetaEntity())
            paths << entity->path();
    }
    return paths;
}

// The agent's news.

void MainWindowController::handleDistributedNotification(const QString &name)
{
    if (name != newEntitiesAvailable)
        return;
    // The loaded range is read again; a grid that shows less than a page (or nothing yet) reads a
    // whole page, so that the new photos join it instead of pushing its oldest behind the tile.
    m_services.photostream.reloadUpToIndex(
        quint64(std::max<qint64>(loadedCount(), m_paging.pageSize())));
}

// Grid data source and delegate.

quint64 MainWindowController::numberOfItemsInImageBrowser(PSImageBrowserView *)
{
    return m_paging.numberOfItems(quint64(loadedCount()),
                                  m_services.photostream.numberOfStoredEntities());
}

PSPhotostreamEntity::Pointer MainWindowController::itemAtIndex(PSImageBrowserView *, quint64 index)
{
    // Only the index equal to the shown limit returns the tile. A clamped negative limit puts the
    // tile at 0.
    if (index == quint64(std::max(m_paging.shownLimit(), 0)))
        return m_showMoreEntity;
    return shownEntityAt(index);
}

PSPhotostreamEntity::Pointer MainWindowController::shownEntityAt(quint64 index) const
{
    // The grid sees the photos as they were at its last reload, so that its items never shift
    // under it while the library's list changes.
    if (index < quint64(m_shownEntities.size()))
        return m_shownEntities.at(qsizetype(index));
    // An index beyond qint64 returns null rather than wrapping when cast.
    if (index > quint64(std::numeric_limits<qint64>::max()))
        return nullptr;
    // Past the snapshot, the library is asked directly.
    return m_services.photostream.entityAtIndex(qint64(index));
}

void MainWindowController::cellWasDoubleClickedAtIndex(PSImageBrowserView *, quint64 index)
{
    // The tile adds one page to the limit, requests a reload, and loads two more pages.
    if (m_paging.isShowMoreIndex(index)) {
        incrementCountShownEntities();
        setNeedsReload();
        m_services.photostream.loadNextNumberOfEntities(qint64(m_paging.pageSize()) * 2);
        return;
    }
    // Any other index opens the preview on that item.
    m_previewedIndex = qint32(index);
    updatePreviewedImage();
    showPreview();
}

void MainWindowController::cellWasRightClickedAtIndex(PSImageBrowserView *view, quint64 index,
                                                      const QPoint &globalPosition)
{
    QList<QUrl> paths;
    QList<platform::SharingItem> entities;
    // A photo whose file cannot be read as an image is left out.
    const auto add = [&](quint64 at) {
        // Entities go through itemAtIndex, so the tile's meta flag keeps it out of the menu.
        const PSPhotostreamEntity::Pointer entity = itemAtIndex(view, at);
        if (!entity || entity->isMetaEntity() ||
            !photolibrary::PhotoImageLoader::displaySize(entity->path()))
            return;
        paths << QUrl::fromLocalFile(entity->path());
        entities << sharingItemForPhoto(entity->path());
    };
    const QList<quint64> selection = view->selectionIndexes();
    // A right-click on a selected item acts on the whole selection. A click elsewhere acts on that
    // item alone and leaves the selection as it is.
    if (selection.contains(index)) {
        for (const quint64 selected : selection)
            add(selected);
    } else {
        add(index);
    }
    // No menu opens when no item could be read as an image.
    if (paths.isEmpty())
        return;
    replaceMenu(m_contextMenu, makeShareMenu(paths, entities));
    popUpMenu(*m_contextMenu, globalPosition);
}

void MainWindowController::popUpMenu(ShareMenu &menu, const QPoint &position)
{
    QPalette palette = QApplication::palette();
    // Without the dark side, the application palette is used unchanged.
    if (m_services.appearance.applicationIsOnTheDarkSide()) {
        // The window's dark look, a shade lighter so the menu and its separators stand out from
        // the black grid, with headings and other disabled items dimmed.
        palette = m_window->palette();
        palette.setColor(QPalette::Window, QColor(46, 46, 49));
        palette.setColor(QPalette::Base, QColor(40, 40, 43));
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(QPalette::Disabled, role, QColor(125, 125, 130));
    }
    menu.setPalette(palette);
    menu.popup(position);
}

ShareMenu *MainWindowController::makeShareMenu(const QList<QUrl> &paths,
                                               const QList<platform::SharingItem> &entities)
{
    const ShareMenu::Services services{
        m_services.center,
        m_services.distributedCenter,
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
        m_services.sharingServices,
        m_services.applications,
    };
    // The unique_ptr's ownership is released here. The window is the menu's parent, and
    // replaceMenu schedules its deletion when it is replaced.
    ShareMenu *menu = ShareMenu::menuForItems(paths, services, m_window.get()).release();
    menu->setSharingServiceDelegate(m_sharingDelegate.get());
    menu->setSharingServicePickerDelegate(m_sharingDelegate.get());
    menu->setEntities(entities);
    // Layout runs after the entities are set, so the menu is built with them.
    menu->layout();
    return menu;
}

ShareMenu *MainWindowController::contextMenu() const
{
    return m_contextMenu;
}

ShareMenu *MainWindowController::shareMenuForCurrent() const
{
    return m_shareMenuForCurrent;
}

void MainWindowController::popUpShareMenuForCurrent(QObject *anchor)
{
    // The share button acts on its press: the menu opens once the press has been handled, and
    // without a loop of its own, so the button comes back up and the bar keeps reacting.
    QPointer<QWidget> anchorView = qobject_cast<QWidget *>(anchor);
    // The zero-delay timer runs after the current press is handled. By then the preview or the
    // menu may be gone, so both are checked again.
    QTimer::singleShot(0, this, [this, anchorView] {
        ShareMenu *menu = m_shareMenuForCurrent;
        if (!menu || !m_previewShown)
            return;
        // The release of the press goes to the menu, so the button is let up here.
        if (auto *button = qobject_cast<QAbstractButton *>(anchorView.data()))
            button->setDown(false);
        // The menu opens above the anchor. Example: an anchor at (500, 700) with a menu 200 high
        // pops up at (500, 496). Without an anchor, the cursor position is used.
        const QPoint at = anchorView ? anchorView->mapToGlobal(QPoint(0, 0)) -
                                           QPoint(0, menu->sizeHint().height() + 4)
                                     : QCursor::pos();
        popUpMenu(*menu, at);
    });
}

void MainWindowController::userDidDoubleClick(const QMouseEvent &)
{
    hidePreview();
}

// Selection.

bool MainWindowController::initialSetIsLoaded() const
{
    // A library smaller than one page never loads a full page: all it stores counts as well.
    const quint64 loaded = quint64(loadedCount());
    // Example: with a page of 50, a library that stores 12 photos counts once all 12 are loaded,
    // no load runs and the database exists.
    return loaded >= quint64(m_paging.pageSize()) ||
           (!m_services.photostream.loading() &&
            loaded >= m_services.photostream.numberOfStoredEntities() &&
            m_services.photostream.databaseExists());
}

void MainWindowController::checkForInitialSetLoaded()
{
    if (!initialSetIsLoaded())
        return;
    m_reload->flush();
    // Steps may append further steps; those run in the next check.
    auto steps = std::exchange(m_blocksAfterInitialSetLoaded, {});
    for (const auto &step : steps)
        step();
}

void MainWindowController::runWhenInitialSetLoaded(std::function<void()> step)
{
    m_blocksAfterInitialSetLoaded.push_back(std::move(step));
    // When the set is already loaded, the step runs right away.
    checkForInitialSetLoaded();
}

void MainWindowController::selectEntityWithFileName(const QString &fileName)
{
    platform::SystemLog::diagnostic(QStringLiteral("selectEntityWithFileName ") +
                                    printable(fileName));
    QPointer<MainWindowController> self(this);
    // A controller destroyed before the set loads runs nothing.
    runWhenInitialSetLoaded([self, fileName] {
        if (self)
            self->selectLoadedEntityWithFileName(fileName);
    });
}

void MainWindowController::selectLoadedEntityWithFileName(const QString &fileName)
{
    const QList<PSPhotostreamEntity::Pointer> &entities = m_shownEntities;
    for (qsizetype index = 0; index < entities.size(); ++index) {
        // Matching is by file name alone, and the first match in the snapshot wins; with no match,
        // nothing happens.
        if (QFileInfo(entities[index]->path()).fileName() != fileName)
            continue;
        m_view->imageBrowserView()->setSelectionIndexes({quint64(index)}, false);
        activateApplication();
        show();
        // The found photo is selected, the window is brought forward, and the preview opens on it.
        cellWasDoubleClickedAtIndex(m_view->imageBrowserView(), quint64(index));
        return;
    }
}

void MainWindowController::selectEntitiesWithIndexSet(const IndexRange &indexes)
{
    platform::SystemLog::diagnostic(QStringLiteral("selectEntitiesWithIndexSet %1 %2")
                                        .arg(indexes.location)
                                        .arg(indexes.length));
    // A command that arrives while the first photos are still loading waits for them.
    if (!initialSetIsLoaded()) {
        QPointer<MainWindowController> self(this);
        runWhenInitialSetLoaded([self, indexes] {
            if (self)
                self->selectIndexes(indexes);
        });
        return;
    }
    selectIndexes(indexes);
}

void MainWindowController::selectIndexes(const IndexRange &indexes)
{
    m_reload->flush();
    PSImageBrowserView *grid = m_view->imageBrowserView();
    // The range comes from outside: it is cut to the grid's items and stays one range.
    grid->setSelectedRange(quint64(std::max<qint64>(indexes.location, 0)),
                           quint64(std::max<qint64>(indexes.length, 0)));
    const quint64 shown = m_paging.finalNumberOfShownItems();
    // The selection is already set when these checks return early. Only the scrolling and the
    // window handling are skipped.
    if (loadedCount() == 0 || m_services.photostream.numberOfStoredEntities() == 0 || shown == 0 ||
        quint64(std::max<qint64>(indexes.location, 0)) > shown)
        return;
    // Example: the first item's top is 900, the inset 52 and the scroll value 100, so the new
    // value is 948 and the item sits just below the inset.
    if (!indexes.isEmpty() && quint64(indexes.location) < shown) {
        const QRect frame = grid->itemFrameAtIndex(quint64(indexes.location));
        if (QScrollBar *bar = grid->verticalScrollBar())
            bar->setValue(bar->value() + frame.top() - MainWindowView::contentTopInset());
    }
    show();
    hidePreview();
    focusImageBrowserView();
    activateApplication();
}

void MainWindowController::bringToFront()
{
    platform::SystemLog::diagnostic(QStringLiteral("bringToFront"));
    activateApplication();
    show();
}

// The preview.

void MainWindowController::updatePreviewedImage()
{
    const PSPhotostreamEntity::Pointer entity =
        shownEntityAt(quint64(std::max(m_previewedIndex, 0)));
    m_view->imageBrowserView()->setSelectionIndexes({quint64(std::max(m_previewedIndex, 0))},
                                                    false);
    // Decoded in the background at the size it is shown at; an open preview keeps the previous
    // photo in sight until this one is in.
    m_previewPhoto->showPhoto(entity ? entity->path() : QString(), m_previewShown);
    // With "AdaptWindowWidth" on, the window follows each photo the preview shows.
    if (m_previewShown && m_services.defaults.boolForKey(BrowserDefaults::adaptWindowWidth()))
        adaptPhotoSize();
    // The share button's menu; a photo whose file cannot be read as an image gets none.
    replaceMenu(m_shareMenuForCurrent, entity && m_previewPhoto->photoSize().isValid()
                                           ? makeShareMenu({QUrl::fromLocalFile(entity->path())},
                                                           {sharingItemForPhoto(entity->path())})
                                           : nullptr);
}

void MainWindowController::showPreview()
{
    m_view->previewOverlayController()->view()->show();
    QWidget *layer = m_view->overlayWindowBackgroundView();
    // The dark layer starts transparent and fades in. It is raised above the grid, with the
    // overlay raised above it.
    OpacityAnimator::set(layer, 0.0);
    layer->show();
    layer->raise();
    m_view->previewOverlayController()->view()->raise();
    OpacityAnimator::animate(layer, 1.0);
    layer->setFocus();
    m_window->setAppearance(GFAppWindow::Appearance::VibrantDark);
    m_window->setMovableByWindowBackground(true);
    if (QWidget *title = m_window->yosemiteTitleView())
        title->hide();
    m_view->imageBrowserView()->hide();
    // While m_previewShown is true, makeDark and makeAqua leave the window's look alone.
    m_previewShown = true;
    m_fader->setPreviewShown(true);
    m_window->updateTrafficLights();
}

void MainWindowController::hidePreview()
{
    m_view->previewOverlayController()->view()->hide();
    m_window->setMovableByWindowBackground(false);
    QWidget *layer = m_view->overlayWindowBackgroundView();
    // The layer fades out and is hidden after the fade time, unless the preview was reopened
    // meanwhile. When no preview was shown, it is hidden at once.
    if (m_previewShown && layer->isVisibleTo(m_view)) {
        OpacityAnimator::animate(layer, 0.0);
        QPointer<MainWindowController> self(this);
        TimerScheduler::shared().schedule(previewLayerFadeOut, this, [self] {
            // A preview opened again meanwhile keeps its layer.
            if (self && !self->m_previewShown)
                self->m_view->overlayWindowBackgroundView()->hide();
        });
    } else if (!m_previewShown) {
        layer->hide();
    }
    // The grid stays hidden behind a visible empty panel.
    if (!emptyPanelIsShown())
        m_view->imageBrowserView()->show();
    focusImageBrowserView();
    m_fader->fadeInControls();
    if (QWidget *title = m_window->yosemiteTitleView())
        title->show();
    m_window->updateTrafficLights();
    // The flag is cleared before applySystemAppearance, because makeDark and makeAqua return early
    // while it is set.
    m_previewShown = false;
    m_fader->setPreviewShown(false);
    applySystemAppearance();
}

void MainWindowController::adaptPhotoSize()
{
    // The window is not fitted in full screen or when no preview is shown.
    if (!m_previewShown || m_window->isFullScreen())
        return;
    const QRect frame = m_window->geometry();
    const QScreen *screen = m_window->screen();
    // Without a screen, the window's own frame serves as the available area.
    const QRect available = screen ? screen->availableGeometry() : frame;
    const QRect fitted = PhotoWindowFit::fittedFrame(m_previewPhoto->photoSize(), frame, available);
    if (fitted == frame)
        return;
    // The animation is parented to the window and deletes itself when it stops.
    auto *animation = new QPropertyAnimation(m_window.get(), "geometry", m_window.get());
    animation->setDuration(adaptPhotoSizeMilliseconds);
    animation->setStartValue(frame);
    animation->setEndValue(fitted);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainWindowController::setUpWindowBehaviour()
{
    // The watcher is kept in m_windowEvents so the destructor can disconnect it.
    auto *watcher = m_windowEvents = new WindowEventWatcher(m_window.get());
    connect(watcher, &WindowEventWatcher::fullScreenEntered, this, [this] {
        windowWillEnterFullScreen();
        // Did enter: the grid lays itself out for the new size.
        setNeedsReload();
    });
    connect(watcher, &WindowEventWatcher::fullScreenExited, this, [this] {
        windowWillExitFullScreen();
        applySystemAppearance();
    });
    connect(watcher, &WindowEventWatcher::becameKey, this, [this] { windowKeyStateChanged(true); });
    connect(watcher, &WindowEventWatcher::resignedKey, this,
            [this] { windowKeyStateChanged(false); });
    connect(watcher, &WindowEventWatcher::sheetBegan, m_fader,
            &PreviewControlsFader::windowWillBeginSheet);
    connect(watcher, &WindowEventWatcher::sheetEnded, m_fader,
            &PreviewControlsFader::windowDidEndSheet);
    connect(watcher, &WindowEventWatcher::resized, m_window.get(),
            &GFAppWindow::updateTrafficLights);
    connect(watcher, &WindowEventWatcher::pointerEntered, m_fader,
            &PreviewControlsFader::mouseEntered);
    connect(watcher, &WindowEventWatcher::pointerExited, m_fader,
            &PreviewControlsFader::mouseExited);
    connect(watcher, &WindowEventWatcher::pointerMoved, this, [this](const QPoint &position) {
        // The pointer position arrives in window coordinates and is mapped into the view's
        // coordinates for the fader.
        m_fader->mouseMoved(m_view->mapFrom(m_window.get(), position));
    });
}

void MainWindowController::windowWillEnterFullScreen()
{
    m_view->setPlainBlackBackground(true);
    if (QWidget *title = m_window->yosemiteTitleView())
        title->hide();
    m_fader->setFullScreen(true);
}

void MainWindowController::windowWillExitFullScreen()
{
    m_fader->setFullScreen(false);
    applySystemAppearance();
    // The preview keeps its title hidden; controls faded in full screen come back.
    if (QWidget *title = m_window->yosemiteTitleView(); title && !m_previewShown)
        title->show();
    // Controls faded in full screen are brought back only while the preview shows.
    if (m_previewShown)
        m_fader->fadeInControls();
}

void MainWindowController::windowKeyStateChanged(bool key)
{
    // A window that is not key gets a title at 0.6 opacity and content at 0.8; the key window is
    // fully opaque.
    OpacityAnimator::set(m_window->yosemiteTitleView(), key ? 1.0 : inactiveTitleOpacity);
    OpacityAnimator::set(m_view, key ? 1.0 : inactiveContentOpacity);
}

void MainWindowController::updateImageScaling()
{
    const bool upOrDown = m_services.defaults.boolForKey(BrowserDefaults::scalePhotosUpDown());
    m_view->fullImage()->setImageScaling(
        upOrDown ? DragDropImageView::ImageScaling::ProportionallyUpOrDown
                 : DragDropImageView::ImageScaling::ProportionallyDown);
}

void MainWindowController::applySystemAppearance()
{
    if (m_services.appearance.applicationIsOnTheDarkSide())
        makeDark();
    else
        makeAqua();
}

void MainWindowController::makeDark()
{
    if (m_previewShown)
        return;
    m_window->setAppearance(GFAppWindow::Appearance::VibrantDark);
    m_view->setPlainBlackBackground(true);
    m_view->imageBrowserView()->setDarkAppearance(true);
    applyAppearanceToScreens();
    m_window->updateTrafficLights();
}

void MainWindowController::makeAqua()
{
    if (m_previewShown)
        return;
    m_window->setAppearance(GFAppWindow::Appearance::Aqua);
    // The light look keeps a plain black background only in full screen.
    m_view->setPlainBlackBackground(m_window->isFullScreen());
    m_view->imageBrowserView()->setDarkAppearance(false);
    applyAppearanceToScreens();
    m_window->updateTrafficLights();
}

void MainWindowController::applyAppearanceToScreens()
{
    const GFAppWindow::Appearance appearance = m_window->appearance();
    // The screens are created on demand, so only those that exist get the appearance.
    if (m_emptyPanel)
        m_emptyPanel->setAppearance(appearance);
    if (m_scanProgress)
        m_scanProgress->setAppearance(appearance);
    if (m_instructions)
        m_instructions->setAppearance(appearance);
}

void MainWindowController::focusImageBrowserView()
{
    m_view->imageBrowserView()->setFocus();
    m_view->imageBrowserView()->viewport()->update();
}

void MainWindowController::activateApplication()
{
    m_window->raise();
    m_window->activateWindow();
}

// The event bus.

void MainWindowController::handleEvent(qint32 code, const QVariant &object)
{
    switch (code) {
    case SharePreviewedPhoto:
        popUpShareMenuForCurrent(object.value<QObject *>());
        break;
    case ShowNextPhoto:
        showNextPhoto();
        break;
    case ShowPreviousPhoto:
        showPreviousPhoto();
        break;
    case ClosePreview:
        hidePreview();
        break;
    case OpenPreview:
        openPreviewOrShowMore();
        break;
    case BringMainWindowForward:
        // With the preview open, the window is only raised and activated, not shown again.
        if (!m_previewShown)
            show();
        activateApplication();
        break;
    case DownloadPreviewedPhoto:
        if (m_previewShown) {
            // Nothing is emitted when no preview is shown or the previewed index has no entity.
            if (const auto entity = shownEntityAt(quint64(std::max(m_previewedIndex, 0))))
                emit downloadPreviewedPhotoRequested(entity->path());
        }
        break;
    case AskToResetApplication:
        emit resetRequested();
        break;
    case HidePhotos:
        emit hidePhotosRequested(object);
        break;
    case FitWindowToPhoto:
        adaptPhotoSize();
        break;
    default:
        break;
    }
}

void MainWindowController::showNextPhoto()
{
    const qint64 loaded = loadedCount();
    // With fewer than two loaded photos, there is no next photo to show.
    if (!m_previewShown || loaded < 2)
        return;
    const qint64 candidate = qint64(m_previewedIndex) + 1;
    // Example: with a limit of 50, index 48 becomes 49. From 49, the candidate 50 reaches the
    // limit, so the limit grows by a page within the loaded count, two more pages load, and the
    // index becomes min(50, loaded - 1).
    if (candidate < m_paging.shownLimit()) {
        m_previewedIndex = qint32(candidate);
    } else {
        incrementCountShownEntities();
        m_reload->request();
        m_services.photostream.loadNextNumberOfEntities(qint64(m_paging.pageSize()) * 2);
        m_previewedIndex = qint32(std::min(candidate, loaded - 1));
        // The grid takes in the larger page first, so that it can select the photo shown.
        m_reload->flush();
    }
    updatePreviewedImage();
}

void MainWindowController::showPreviousPhoto()
{
    if (!m_previewShown)
        return;
    // The first photo is the lower bound, so stepping back from it stays at 0.
    m_previewedIndex = std::max(m_previewedIndex - 1, 0);
    updatePreviewedImage();
}

void MainWindowController::openPreviewOrShowMore()
{
    if (m_previewShown || loadedCount() < 1)
        return;
    const QList<quint64> selection = m_view->imageBrowserView()->selectionIndexes();
    // Nothing selected acts on "no index", which lies past the shown photos: the show-more tile.
    const quint64 index =
        selection.isEmpty() ? std::numeric_limits<quint64>::max() : selection.first();
    cellWasDoubleClickedAtIndex(m_view->imageBrowserView(), index);
}

// The screens.

void MainWindowController::showScanProgressSheet()
{
    if (!m_scanProgress) {
        // The sheet is created on first use and takes the current appearance.
        m_scanProgress = std::make_unique<ScanProgressViewController>();
        applyAppearanceToScreens();
    }
    m_scanProgress->beginSheet(m_window.get());
}

void MainWindowController::hideScanProgressSheet()
{
    // The pending progress update is flushed before the sheet ends, so it does not land after the
    // sheet has closed.
    m_progressUpdate->flush();
    if (m_scanProgress)
        m_scanProgress->endSheet();
}

void MainWindowController::setSheetsDeferred(bool deferred)
{
    m_sheetsDeferred = deferred;
    // exchange both reads and clears the pending flag, so a deferred sheet is shown once.
    if (!deferred && std::exchange(m_instructionsPending, false))
        showInstructionSheet();
}

void MainWindowController::showInstructionSheet()
{
    if (m_sheetsDeferred) {
        m_instructionsPending = true;
        return;
    }
    if (!m_instructions) {
        m_instructions = std::make_unique<InstructionViewController>();
        applyAppearanceToScreens();
    }
    // The default is set and saved as the sheet opens, so it is not offered again on later
    // callbacks.
    m_services.defaults.setBool(BrowserDefaults::instructionsShown(), true);
    m_services.defaults.synchronize();
    m_instructions->beginSheet(m_window.get());
}

void MainWindowController::showEmptyPanel()
{
    QWidget *panel = m_emptyPanel->view();
    panel->show();
    panel->raise();
    m_view->overlayWindowBackgroundView()->raise();
    m_view->previewOverlayController()->view()->raise();
    m_view->imageBrowserView()->hide();
    // With the empty panel shown, the grid's insets drop to 0; hideEmptyPanel sets them back to
    // the content top inset.
    m_view->imageBrowserView()->setContentInsets(0);
}

void MainWindowController::hideEmptyPanel()
{
    // A panel that is neither visible nor visible to the view leaves the grid untouched.
    if (!m_emptyPanel->view()->isVisible() && !m_emptyPanel->view()->isVisibleTo(m_view))
        return;
    m_emptyPanel->view()->hide();
    if (!m_previewShown)
        m_view->imageBrowserView()->show();
    m_view->imageBrowserView()->setContentInsets(MainWindowView::contentTopInset());
}

bool MainWindowController::emptyPanelIsShown() const
{
    // Returns false before the panel exists.
    return m_emptyPanel && m_emptyPanel->view()->isVisibleTo(m_view);
}

ScanProgressViewController *MainWindowController::scanProgressViewController() const
{
    return m_scanProgress.get();
}

InstructionViewController *MainWindowController::instructionViewController() const
{
    return m_instructions.get();
}

EmptyPhotostreamViewController *MainWindowController::emptyPhotostreamViewController() const
{
    return m_emptyPanel.get();
}

} // namespace browser
