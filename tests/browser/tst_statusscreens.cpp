/*
 * Tests four status screens: the licence agreement dialog, the instruction sheet, the scan
 * progress sheet and the empty-photostream panel. The tests cover their texts, their behaviour
 * under clicks and keys, and their placement over a window. A screenshot of each is also saved,
 * light and dark, at two window sizes. Each test gets a fresh temporary folder whose defaults.conf
 * backs UserDefaults, so agreement state never carries over between tests. Helpers find children
 * by object name, run steps inside the agreement's modal loop, record opened URLs instead of
 * opening them, and list widgets whose text does not fit.
 */
#include "WindowBackground.h"

#include "browser/settings/UserDefaults.h"
#include "browser/status/EULAWindowController.h"
#include "browser/status/EmptyPhotostreamViewController.h"
#include "browser/status/InstructionViewController.h"
#include "browser/status/ScanProgressViewController.h"
#include "browser/status/StatusLook.h"
#include "browser/window/GFAppWindow.h"
#include "platform/FileUri.h"
#include "platform/StringTable.h"
#include "platform/Workspace.h"
#include "toolkit/DropShadow.h"
#include "toolkit/TitleBarView.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

#include <climits>
#include <functional>
#include <memory>

using namespace browser;

namespace {

// Remembers the URLs it is asked to open.
class RecordingWorkspace : public platform::Workspace
{
public:
    // Mutable because openURL is const yet has to record the URL.
    mutable QStringList opened;

    // Returns an empty path for any identifier.
    QString absolutePathForAppBundleWithIdentifier(const QString &) const override { return {}; }
    bool openURL(const QString &url) const override
    {
        opened << url;
        return true;
    }
};

template<typename T>
T *child(const QObject *root, const char *name)
{
    // A null root gives null instead of crashing.
    return root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

// Counts how often a widget is shown.
class ShowCounter : public QObject
{
public:
    // Incremented on each Show event reaching the filtered object.
    int shows = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        // Returning false lets the event go on, so the filter only watches.
        return false;
    }
};

// Runs `step` inside the modal loop that `run` enters, and closes the window from there in any
// case, so that a failed check inside cannot leave the loop running.
bool runWithin(EULAWindowController &controller, const std::function<void(QDialog *)> &step)
{
    // A zero-delay timer fires only once an event loop runs, here the modal loop that run enters.
    // That is how step gets to act on the shown dialog.
    QTimer::singleShot(0, &controller, [&controller, step] {
        QDialog *window = controller.window();
        step(window);
        if (window && window->isVisible())
            window->reject();
    });
    // run's result tells whether the person agreed.
    return controller.run();
}

// The text a rich-text label shows, without the line-break chances in paths.
QString shownText(const QLabel *label)
{
    QTextDocument document;
    document.setHtml(label->text());
    // U+200B marks the break chances inside paths; removing it lets tests search for the path as
    // written.
    return document.toPlainText().remove(QChar(0x200B));
}

// Names of labels and buttons that cannot show all of their text in the space they have, or lie
// outside the window that holds them.
QStringList clippedTexts(const QWidget *root)
{
    QStringList clipped;
    // The top-level window's rectangle in its own coordinates, against which every child is
    // measured.
    const QRect bounds = root->window()->rect();
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        // The widget's rectangle mapped into the same window coordinates.
        const QRect inWindow(widget->mapTo(root->window(), QPoint()), widget->size());
        bool fits = bounds.contains(inWindow);
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            if (label->wordWrap())
                fits = fits && label->height() >= label->heightForWidth(label->width());
            else
                fits = fits && label->width() >= label->sizeHint().width();
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            fits = fits && button->width() >= button->sizeHint().width() &&
                   button->height() >= button->sizeHint().height();
        }
        if (!fits)
            clipped << widget->objectName() + QLatin1Char(' ') + widget->metaObject()->className();
    }
    return clipped;
}

QString artifactsFolder()
{
    // GLIMMERFOLD_ARTIFACTS_DIR is a build-time macro; mkpath creates the folder if it is missing.
    const QString folder = QStringLiteral(GLIMMERFOLD_ARTIFACTS_DIR "/status");
    QDir().mkpath(folder);
    return folder;
}

bool isOffscreen()
{
    return QGuiApplication::platformName() == QStringLiteral("offscreen");
}

} // namespace

class TestStatusScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyTextIsInTheTable_data();
    void everyTextIsInTheTable();

    void agreementIsGatedAndWrittenAtOnce();
    void agreementRunsOneModalLoop();
    void leavingTheAgreementWithoutAgreeing_data();
    void leavingTheAgreementWithoutAgreeing();

    void progressTextFollowsTheReports_data();
    void progressTextFollowsTheReports();
    void progressSheetEndsOnlyWhenTold();

    void instructionSheetCloses_data();
    void instructionSheetCloses();
    void sheetsLieUnderTheTitleBarAndFollowTheWindow();

    void emptyPanelNamesTheFolder_data();
    void emptyPanelNamesTheFolder();
    void learnMoreOpensTheBundledPage();

    void screenshots_data();
    void screenshots();

private:
    // Lives in the per-test folder, so it vanishes with it in cleanup.
    QString defaultsPath() const { return m_dir->filePath(QStringLiteral("defaults.conf")); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStatusScreens::initTestCase()
{
    // Test mode moves Qt's standard locations away from the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void TestStatusScreens::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestStatusScreens::cleanup()
{
    // Deletes the folder, taking the stored defaults with it.
    m_dir.reset();
}

void TestStatusScreens::everyTextIsInTheTable_data()
{
    QTest::addColumn<QString>("key");
    for (const char *key :
         {"eulaWindowTitle", "eulaTitle", "eulaIntro", "eulaCheckboxButton", "eulaQuitButton",
          "eulaAgreeButton", "instructionTitle", "instruction", "closeInstructions",
          "progressTitle", "progressText", "emptyTitle", "emptyText", "emptyLearnMore"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

void TestStatusScreens::everyTextIsInTheTable()
{
    QFETCH(QString, key);
    const QString text = platform::StringTable::text(QStringLiteral("UI"), key);
    QVERIFY2(!text.isEmpty(), qPrintable(key));
    // StatusLook must return exactly what the table holds for the key.
    QCOMPARE(StatusLook::text(key), text);
    if (key == QStringLiteral("progressText"))
        QVERIFY(text.contains(QStringLiteral("%1")) && text.contains(QStringLiteral("%2")));
    if (key == QStringLiteral("emptyText"))
        QVERIFY(text.contains(QStringLiteral("%1")));
}

void TestStatusScreens::agreementIsGatedAndWrittenAtOnce()
{
    UserDefaults defaults(defaultsPath());
    QWidget mainWindow;
    EULAWindowController controller(defaults, &mainWindow);
    QSignalSpy quits(&controller, &EULAWindowController::quitRequested);

    bool gated = false, escapeIgnored = false, enabledByTick = false;
    QString licence;
    // The step runs inside the modal loop, so it only records what it sees in flags; the checks
    // follow once run has returned.
    const bool agreed = runWithin(controller, [&](QDialog *window) {
        auto *agree = child<QPushButton>(window, "eulaAgreeButton");
        auto *box = child<QCheckBox>(window, "eulaCheckboxButton");
        licence = child<QTextBrowser>(window, "eulaText")->toPlainText();
        // Agree is clicked before the box is ticked; the dialog must stay open with the button
        // disabled.
        QTest::mouseClick(agree, Qt::LeftButton);
        gated = !agree->isEnabled() && window->isVisible();
        // Escape must not close the dialog either.
        QTest::keyClick(window, Qt::Key_Escape);
        escapeIgnored = window->isVisible();
        QTest::mouseClick(box, Qt::LeftButton);
        enabledByTick = agree->isEnabled();
        // The final click ends the loop with agreement.
        QTest::mouseClick(agree, Qt::LeftButton);
    });

    QVERIFY(gated);
    QVERIFY(escapeIgnored);
    QVERIFY(enabledByTick);
    QVERIFY(agreed);
    QVERIFY(!controller.window()->isVisible());
    QCOMPARE(quits.count(), 0);
    QVERIFY(licence.contains(QStringLiteral("Glimmerfold")));
    QVERIFY(licence.contains(QStringLiteral("Tessaly")));
    // On disk already, while the first object still lives.
    QVERIFY(UserDefaults(defaultsPath()).boolForKey(QStringLiteral("EULAAccepted")));
}

void TestStatusScreens::agreementRunsOneModalLoop()
{
    UserDefaults defaults(defaultsPath());
    // Created without a parent window.
    EULAWindowController controller(defaults, nullptr);
    ShowCounter counter;
    controller.window()->installEventFilter(&counter);
    // Creating the controller translates its texts twice and shows nothing.
    QCOMPARE(counter.shows, 0);
    QCOMPARE(child<QPushButton>(controller.window(), "eulaAgreeButton")->text(),
             StatusLook::text(QStringLiteral("eulaAgreeButton")));

    bool innerReturnedAtOnce = false;
    const bool agreed = runWithin(controller, [&](QDialog *window) {
        // A second run while the first is in its loop returns at once, without a loop of its own.
        innerReturnedAtOnce = !controller.run() && window->isVisible();
        // Tick and click are done programmatically here, because this test is about how often the
        // window is shown, not about the mouse.
        child<QCheckBox>(window, "eulaCheckboxButton")->setChecked(true);
        child<QPushButton>(window, "eulaAgreeButton")->click();
    });
    QVERIFY(agreed);
    QVERIFY(innerReturnedAtOnce);
    QCOMPARE(counter.shows, 1);
    // Later calls give the choice made, without showing the window again.
    QVERIFY(controller.run());
    QCOMPARE(counter.shows, 1);
}

void TestStatusScreens::leavingTheAgreementWithoutAgreeing_data()
{
    QTest::addColumn<bool>("tickFirst");
    QTest::addColumn<bool>("closeWindow"); // else the quit button
    QTest::newRow("quit button") << false << false;
    QTest::newRow("quit button, box ticked") << true << false;
    QTest::newRow("window closed") << false << true;
    QTest::newRow("window closed, box ticked") << true << true;
}

void TestStatusScreens::leavingTheAgreementWithoutAgreeing()
{
    QFETCH(bool, tickFirst);
    QFETCH(bool, closeWindow);
    UserDefaults defaults(defaultsPath());
    EULAWindowController controller(defaults, nullptr);
    QSignalSpy quits(&controller, &EULAWindowController::quitRequested);

    const bool agreed = runWithin(controller, [&](QDialog *window) {
        if (tickFirst)
            QTest::mouseClick(child<QCheckBox>(window, "eulaCheckboxButton"), Qt::LeftButton);
        if (closeWindow)
            window->close();
        else
            QTest::mouseClick(child<QPushButton>(window, "eulaQuitButton"), Qt::LeftButton);
    });
    // Whether the quit button or closing the window is used, and whether or not the box was
    // ticked: no agreement, one quit request, and a hidden window.
    QVERIFY(!agreed);
    QCOMPARE(quits.count(), 1);
    QVERIFY(!controller.window()->isVisible());
    // Flushed first, so the missing key on disk shows that nothing was written and not merely that
    // nothing has been saved yet.
    defaults.synchronize();
    QVERIFY(!UserDefaults(defaultsPath()).objectForKey(QStringLiteral("EULAAccepted")).isValid());
}

void TestStatusScreens::progressTextFollowsTheReports_data()
{
    QTest::addColumn<QList<int>>("reports"); // pairs of loaded, total
    QTest::addColumn<int>("loaded");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("barValue"); // -1: no bar
    QTest::newRow("before any report") << QList<int>{} << 0 << 0 << -1;
    QTest::newRow("one report") << QList<int>{3, 10} << 3 << 10 << 3;
    QTest::newRow("the last report counts") << QList<int>{3, 10, 7, 12} << 7 << 12 << 7;
    QTest::newRow("all done") << QList<int>{250, 250} << 250 << 250 << 250;
    QTest::newRow("no total yet") << QList<int>{5, 0} << 5 << 0 << -1;
    // The text shows the negative count unchanged, while the bar clamps it to 0.
    QTest::newRow("negative loaded") << QList<int>{-5, 10} << -5 << 10 << 0;
    QTest::newRow("negative total") << QList<int>{4, -1} << 4 << -1 << -1;
    // The bar is clamped to its maximum; the text still shows 12 of 10.
    QTest::newRow("loaded above total") << QList<int>{12, 10} << 12 << 10 << 10;
    // Bar at 0 with the maximum at INT_MAX, and the text shows both extremes unchanged.
    QTest::newRow("extremes") << QList<int>{INT_MIN, INT_MAX} << INT_MIN << INT_MAX << 0;
}

void TestStatusScreens::progressTextFollowsTheReports()
{
    QFETCH(QList<int>, reports);
    QFETCH(int, loaded);
    QFETCH(int, total);
    QFETCH(int, barValue);
    QWidget window;
    window.resize(800, 600);
    window.show();
    ScanProgressViewController controller;
    controller.beginSheet(&window);
    // Reports are taken in pairs; a trailing odd value would be skipped.
    for (qsizetype i = 0; i + 1 < reports.size(); i += 2)
        controller.setLoadedOfItems(reports[i], reports[i + 1]);

    const QLocale locale;
    // Numbers are formatted with the default locale, so grouping separators appear as the locale
    // dictates.
    const QString expected = StatusLook::text(QStringLiteral("progressText"))
                                 .arg(locale.toString(loaded), locale.toString(total));
    QCOMPARE(child<QLabel>(controller.sheetWindow(), "progressText")->text(), expected);
    QCOMPARE(controller.progressText(), expected);
    auto *bar = child<QProgressBar>(controller.sheetWindow(), "progressBar");
    QCOMPARE(bar->isVisible(), barValue >= 0);
    if (barValue >= 0) {
        QCOMPARE(bar->value(), barValue);
        // The bar's maximum is the reported total.
        QCOMPARE(bar->maximum(), total);
    }
}

void TestStatusScreens::progressSheetEndsOnlyWhenTold()
{
    ScanProgressViewController controller;
    QWidget window;
    window.resize(800, 600);
    window.show();
    // Nothing shown: ending is harmless, reports are kept for later.
    controller.endSheet();
    QVERIFY(!controller.isSheetShown());
    controller.setLoadedOfItems(2, 9);
    // With no window there is nothing to show, even though reports have come in.
    controller.beginSheet(nullptr);
    QVERIFY(!controller.isSheetShown());

    controller.beginSheet(&window);
    QVERIFY(controller.isSheetShown());
    // QPointer becomes null when the sheet is deleted, which the test later waits for.
    QPointer<QWidget> sheet = controller.sheetWindow();
    QCOMPARE(sheet->parentWidget(), &window);
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(controller.progressText(), child<QLabel>(sheet, "progressText")->text());
    // The report made before any sheet existed shows up once the sheet is begun.
    QVERIFY(controller.progressText().contains(QStringLiteral("2")));
    // A second begin keeps the one sheet.
    controller.beginSheet(&window);
    QCOMPARE(controller.sheetWindow(), sheet.data());

    // The scan goes on whatever the person presses.
    QTest::keyClick(sheet, Qt::Key_Escape);
    sheet->close();
    QVERIFY(controller.isSheetShown());

    controller.endSheet();
    QVERIFY(!controller.isSheetShown());
    QVERIFY(!controller.sheetWindow());
    // Polled, because the sheet disappears only after pending events have run.
    QTRY_VERIFY(sheet.isNull());
    controller.endSheet();
    // Updating with no sheet must be ignored.
    controller.setLoadedOfItems(1, 1); // no sheet: nothing to update, nothing to break
}

void TestStatusScreens::instructionSheetCloses_data()
{
    QTest::addColumn<int>("key"); // 0: click the close button
    QTest::newRow("return") << int(Qt::Key_Return);
    QTest::newRow("enter") << int(Qt::Key_Enter);
    QTest::newRow("escape") << int(Qt::Key_Escape);
    QTest::newRow("close button") << 0;
}

void TestStatusScreens::instructionSheetCloses()
{
    QFETCH(int, key);
    QWidget window;
    window.resize(800, 600);
    window.show();
    InstructionViewController controller;
    QSignalSpy ended(&controller, &InstructionViewController::sheetEnded);
    controller.beginSheet(&window);
    QPointer<QWidget> sheet = controller.sheetWindow();
    QVERIFY(sheet && sheet->isVisible());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    auto *close = child<QPushButton>(sheet, "closeInstructions");
    // Being the default button is what makes Return and Enter close the sheet.
    QVERIFY(close->isDefault());
    QCOMPARE(child<QLabel>(sheet, "instruction")->text(),
             StatusLook::text(QStringLiteral("instruction")));

    if (key)
        QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet.data(), Qt::Key(key));
    else
        QTest::mouseClick(close, Qt::LeftButton);
    // Every way of closing ends the sheet exactly once.
    QCOMPARE(ended.count(), 1);
    QVERIFY(!controller.isSheetShown());
    QVERIFY(!controller.sheetWindow());
    QTRY_VERIFY(sheet.isNull());

    // A new sheet can be begun once the first has ended.
    controller.beginSheet(&window);
    QVERIFY(controller.isSheetShown());
}

void TestStatusScreens::sheetsLieUnderTheTitleBarAndFollowTheWindow()
{
    GFAppWindow window;
    window.setContentView(new WindowBackground);
    window.setGeometry(50, 60, 1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    InstructionViewController controller;
    controller.beginSheet(&window);
    QWidget *sheet = controller.sheetWindow();
    // The first row below the title bar, in window coordinates.
    const int barBottom = window.titleBar()->geometry().bottom() + 1;
    QVERIFY(barBottom > 0);

    auto placedWell = [&] {
        const QRect area(window.mapToGlobal(QPoint()), window.size());
        const QRect frame = sheet->geometry();
        // The sheet's top sits flush on the title bar's bottom, it is centred to within a pixel
        // for rounding, and it lies wholly inside the window.
        return frame.top() == area.top() + barBottom &&
               qAbs(frame.center().x() - area.center().x()) <= 1 && area.contains(frame);
    };
    // Polled, because the sheet follows the window only after the move and resize events have been
    // handled.
    QTRY_VERIFY(placedWell());
    window.move(200, 150);
    QTRY_VERIFY(placedWell());
    // A window narrower than the sheet would like takes a narrower sheet.
    window.resize(420, 500);
    QTRY_VERIFY(placedWell());
    QTRY_VERIFY(sheet->width() < 420);
}

void TestStatusScreens::emptyPanelNamesTheFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QStringLiteral("/srv/photos/Phone")
                           << QStringLiteral("/srv/photos/Phone");
    // A path inside the home folder is shown with ~ in place of the home path.
    QTest::newRow("under the home folder")
        << QDir::homePath() + QStringLiteral("/Library/Application Support/iLifeAssetManagement")
        << QStringLiteral("~/Library/Application Support/iLifeAssetManagement");
    // Markup in the name must be shown literally, not interpreted by the rich-text label.
    QTest::newRow("markup in the name") << QStringLiteral("/srv/<b>Holiday</b> & more")
                                        << QStringLiteral("/srv/<b>Holiday</b> & more");
    // Placeholders in the path must survive, so the folder is not substituted into the format a
    // second time.
    QTest::newRow("placeholder in the name")
        << QStringLiteral("/srv/100%1 %2 sure") << QStringLiteral("/srv/100%1 %2 sure");
}

void TestStatusScreens::emptyPanelNamesTheFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, shown);
    RecordingWorkspace workspace;
    QWidget host;
    EmptyPhotostreamViewController controller(workspace, &host);
    QCOMPARE(controller.view()->parentWidget(), &host);
    controller.setPhotoFolderPath(folder);
    const QString text = shownText(child<QLabel>(controller.view(), "emptyText"));
    QVERIFY2(text.contains(shown), qPrintable(text));
    // The format's own words stay around the folder.
    const QString format = StatusLook::text(QStringLiteral("emptyText"));
    // The format's words before %1 must open the shown text.
    QVERIFY(text.startsWith(format.left(format.indexOf(QStringLiteral("%1")))));
    QCOMPARE(child<QLabel>(controller.view(), "emptyTitle")->text(),
             StatusLook::text(QStringLiteral("emptyTitle")));
}

void TestStatusScreens::learnMoreOpensTheBundledPage()
{
    RecordingWorkspace workspace;
    QWidget host;
    host.resize(700, 460);
    EmptyPhotostreamViewController controller(workspace, &host);
    controller.view()->setGeometry(host.rect());
    host.show();
    auto *button = child<QPushButton>(controller.view(), "emptyLearnMore");
    // The test does not run from a bundle: no page, no button.
    QVERIFY(controller.learnMorePage().isEmpty());
    QVERIFY(button->isHidden());
    // An empty bundle folder gives an empty page path.
    QVERIFY(EmptyPhotostreamViewController::learnMorePageInBundle(QString()).isEmpty());

    // The build put the page into the bundle.
    const QString page = EmptyPhotostreamViewController::learnMorePageInBundle(
        QStringLiteral(GLIMMERFOLD_BUNDLE_DIR));
    QVERIFY2(QFileInfo::exists(page), qPrintable(page));
    controller.setLearnMorePage(page);
    QVERIFY(button->isVisible());
    QSignalSpy requested(&controller, &EmptyPhotostreamViewController::learnMoreRequested);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(requested.count(), 1);
    QCOMPARE(workspace.opened.size(), 1);
    const QString url = workspace.opened.first();
    QVERIFY2(url.startsWith(QStringLiteral("file:///")), qPrintable(url));
    QVERIFY(url.endsWith(QStringLiteral("/Contents/Resources/LearnMore.html")));
    // The opened URL leads back to exactly the page that was set.
    QCOMPARE(QUrl(url).toLocalFile(), page);
}

void TestStatusScreens::screenshots_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QSize>("size");
    for (const char *screen : {"agreement", "instructions", "progress", "empty"}) {
        for (const bool dark : {false, true}) {
            // Four screens, two looks and two sizes make sixteen rows, with tags such as
            // agreement-dark-700x500 that also name the saved files.
            for (const QSize size : {QSize(1000, 700), QSize(700, 500)}) {
                QTest::addRow("%s-%s-%dx%d", screen, dark ? "dark" : "light", size.width(),
                              size.height())
                    << QString::fromLatin1(screen) << dark << size;
            }
        }
    }
}

void TestStatusScreens::screenshots()
{
    QFETCH(QString, screen);
    QFETCH(bool, dark);
    QFETCH(QSize, size);
    const auto look = dark ? GFAppWindow::Appearance::VibrantDark : GFAppWindow::Appearance::Aqua;

    GFAppWindow window;
    window.setWindowTitle(QStringLiteral("Glimmerfold"));
    auto *background = new WindowBackground;
    background->dark = dark;
    window.setContentView(background);
    window.setAppearance(look);
    window.setGeometry(QRect(QPoint(60, 50), size));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The picture: the window with the screen's window over it, as a desktop would show them.
    QImage shot;
    QStringList clipped;
    auto takePicture = [&](QWidget *overlay) {
        // Processing pending events first lets layout and painting settle before anything is
        // measured or grabbed.
        QTest::qWait(0);
        // Measured on the screen's own widget, or on the background when there is no overlay.
        clipped = clippedTexts(overlay ? overlay : background);
        const QRect windowFrame(window.mapToGlobal(QPoint()), window.size());
        // Only a separate window adds its own frame; a child panel already lies inside the
        // window's frame.
        const QRect overlayFrame =
            overlay && overlay->isWindow() ? overlay->frameGeometry() : QRect();
        // A 24-pixel margin leaves room for the shadows.
        const QRect area = windowFrame.united(overlayFrame).adjusted(-24, -24, 24, 24);
        if (!isOffscreen()) {
            // On a real display the region is grabbed from the screen, with whatever the desktop
            // draws around the windows.
            shot = window.screen()
                       ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                       .toImage();
            return;
        }
        // Offscreen nothing reaches a screen, so the picture is composed by hand: a grey backdrop,
        // then each window with a drop shadow, the overlay on top.
        shot = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(QColor(96, 104, 112));
        QPainter painter(&shot);
        painter.translate(-area.topLeft());
        toolkit::DropShadow::paint(painter, windowFrame, QColor(0, 0, 0, 120), 12, QPointF(0, 4));
        painter.drawPixmap(windowFrame.topLeft(), window.grab());
        if (overlayFrame.isValid()) {
            toolkit::DropShadow::paint(painter, overlayFrame, QColor(0, 0, 0, 150), 10,
                                       QPointF(0, 5));
            painter.drawPixmap(overlayFrame.topLeft(), overlay->grab());
        }
    };

    UserDefaults defaults(defaultsPath());
    RecordingWorkspace workspace;
    if (screen == QStringLiteral("agreement")) {
        EULAWindowController controller(defaults, &window);
        controller.setAppearance(look);
        // The agreement is modal, so its picture is taken inside its loop; runWithin then rejects
        // the dialog.
        runWithin(controller, [&](QDialog *dialog) {
            if (!QTest::qWaitForWindowExposed(dialog))
                return;
            takePicture(dialog);
        });
    } else if (screen == QStringLiteral("instructions")) {
        InstructionViewController controller;
        controller.setAppearance(look);
        controller.beginSheet(&window);
        QVERIFY(QTest::qWaitForWindowExposed(controller.sheetWindow()));
        takePicture(controller.sheetWindow());
    } else if (screen == QStringLiteral("progress")) {
        ScanProgressViewController controller;
        controller.setAppearance(look);
        controller.beginSheet(&window);
        controller.setLoadedOfItems(1234, 5000);
        QVERIFY(QTest::qWaitForWindowExposed(controller.sheetWindow()));
        takePicture(controller.sheetWindow());
    } else {
        EmptyPhotostreamViewController controller(workspace, background);
        controller.setAppearance(look);
        controller.setPhotoFolderPath(
            QDir::homePath() +
            QStringLiteral("/Library/Application Support/iLifeAssetManagement/assets/sub"));
        controller.setLearnMorePage(EmptyPhotostreamViewController::learnMorePageInBundle(
            QStringLiteral(GLIMMERFOLD_BUNDLE_DIR)));
        const int top = window.titleBar()->geometry().bottom() + 1;
        // The panel fills the background below the title bar, where the program would place it.
        controller.view()->setGeometry(0, top, background->width(), background->height() - top);
        controller.view()->show();
        takePicture(controller.view());
    }

    QVERIFY(!shot.isNull());
    const QString file =
        QDir(artifactsFolder())
            .filePath(QString::fromLatin1(QTest::currentDataTag()) + QLatin1Char('-') +
                      QGuiApplication::platformName() + QStringLiteral(".png"));
    QVERIFY(shot.save(file));
    qInfo("saved %s", qPrintable(file));
    // Checked after saving, so the picture is kept for inspection even when some text is clipped.
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestStatusScreens)
#include "tst_statusscreens.moc"
