/*
 * Builds and runs the licence agreement dialog. loadWindow creates the widgets and their
 * connections, run() enters the modal loop, and agree() records consent in the user defaults.
 * Ticking the checkbox enables the agree button. Agreeing accepts the dialog, while quitting or
 * closing it rejects it, and the rejection is turned into quitRequested(). m_agreed is what run()
 * reports. The dialog is tracked with a QPointer because its parent window may delete it first.
 */
#include "browser/status/EULAWindowController.h"

#include "browser/settings/UserDefaults.h"
#include "browser/status/StatusLook.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

static void initialiseStatusResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, hence this free function; it registers
    // the "status" resource so ":/status/..." paths resolve.
    Q_INIT_RESOURCE(status);
}

namespace browser {

namespace {

// The agreement's window: Escape is no way out of it, only the two buttons (or closing it).
class AgreementDialog : public QDialog
{
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Swallowing Escape matters because QDialog would otherwise reject, which emits rejected
        // and so quitRequested().
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }
};

QString licenceText()
{
    initialiseStatusResources();
    QFile file(QStringLiteral(":/status/Licence.html"));
    // An unreadable resource leaves the licence view empty rather than failing.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

EULAWindowController::EULAWindowController(UserDefaults &defaults, QWidget *parentWindow)
    : m_defaults(defaults)
    , m_window(new AgreementDialog(parentWindow))
{
    loadWindow();
    // Translation needs the buttons and checkbox, so it must come after loadWindow().
    translate();
}

EULAWindowController::~EULAWindowController()
{
    // The QPointer is null if the parent window already deleted the dialog, and deleting null does
    // nothing.
    delete m_window.data();
}

void EULAWindowController::loadWindow()
{
    m_window->setObjectName(QStringLiteral("EULAWindow"));
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->setWindowTitle(StatusLook::text(QStringLiteral("eulaWindowTitle")));

    auto *title =
        StatusLook::label(QStringLiteral("eulaTitle"), StatusLook::headingFont(5), m_window);
    auto *intro = StatusLook::label(QStringLiteral("eulaIntro"), StatusLook::bodyFont(), m_window);

    m_textView = new QTextBrowser(m_window);
    m_textView->setObjectName(QStringLiteral("eulaText"));
    // With link opening off, a click on a link never replaces the licence in the view.
    m_textView->setOpenLinks(false);
    m_textView->setFont(StatusLook::bodyFont());
    m_textView->document()->setDocumentMargin(14);
    m_textView->setHtml(licenceText());
    m_textView->setFocusPolicy(Qt::StrongFocus); // so the keys can scroll it

    m_checkbox = new QCheckBox(m_window);
    m_checkbox->setObjectName(QStringLiteral("eulaCheckboxButton"));
    m_quitButton = StatusLook::button(QStringLiteral("eulaQuitButton"), m_window);
    // Not auto-default, so focusing Quit does not make Return quit.
    m_quitButton->setAutoDefault(false);
    m_agreeButton = StatusLook::button(QStringLiteral("eulaAgreeButton"), m_window);
    m_agreeButton->setDefault(true);
    // Disabled until the checkbox is ticked.
    m_agreeButton->setEnabled(false);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(m_checkbox, 1);
    buttons->addSpacing(12);
    buttons->addWidget(m_quitButton);
    buttons->addWidget(m_agreeButton);

    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(8);
    layout->addWidget(title);
    layout->addWidget(intro);
    layout->addSpacing(6);
    layout->addWidget(m_textView, 1);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // The box gates the agree button.
    connect(m_checkbox, &QCheckBox::toggled, m_agreeButton, &QPushButton::setEnabled);
    // Agreeing goes through the controller rather than straight to accept(), so the checkbox is
    // checked again and consent is saved.
    connect(m_agreeButton, &QPushButton::clicked, this, &EULAWindowController::agree);
    connect(m_quitButton, &QPushButton::clicked, m_window, &QDialog::reject);
    // Quit and closing the window both end here.
    connect(m_window, &QDialog::rejected, this, &EULAWindowController::quitRequested);

    // Every new window starts in the Aqua look until setAppearance is called again.
    setAppearance(GFAppWindow::Appearance::Aqua);
    m_window->resize(580, 480);
    m_window->setMinimumSize(460, 380);
    windowDidLoad();
}

void EULAWindowController::windowDidLoad()
{
    translate();
}

void EULAWindowController::translate()
{
    m_quitButton->setText(StatusLook::text(QStringLiteral("eulaQuitButton")));
    m_agreeButton->setText(StatusLook::text(QStringLiteral("eulaAgreeButton")));
    m_checkbox->setText(StatusLook::text(QStringLiteral("eulaCheckboxButton")));
}

bool EULAWindowController::run()
{
    // Set before entering, so that no call, not even one made from inside the loop, enters a
    // second one.
    if (m_modaling || !m_window)
        return m_agreed;
    m_modaling = true;
    // m_modaling is never reset, so this is the only exec() for this controller.
    m_window->exec();
    return m_agreed;
}

void EULAWindowController::agree()
{
    // Covers agree() being reached while the box is unticked, for example by a click that arrives
    // while the button is still enabled.
    if (!m_checkbox->isChecked())
        return;
    // Set before accept() so that run() returns true once exec() returns.
    m_agreed = true;
    m_window->accept(); // ends the modal loop and closes the window
    m_defaults.setBool(QStringLiteral("EULAAccepted"), true);
    m_defaults.synchronize();
}

void EULAWindowController::setAppearance(GFAppWindow::Appearance appearance)
{
    if (!m_window)
        return;
    m_window->setPalette(StatusLook::palette(appearance));
    // Copied after setPalette so the intro keeps the window's colours and changes only its text
    // colour.
    QPalette intro = m_window->palette();
    intro.setColor(QPalette::WindowText, StatusLook::secondaryTextColor(appearance));
    // Found by object name; nothing changes if no such label exists.
    if (auto *label = m_window->findChild<QLabel *>(QStringLiteral("eulaIntro")))
        label->setPalette(intro);
    // The box stands out from the window in either look (the fields' colour is too dark for it
    // in the dark one).
    QPalette box = m_window->palette();
    box.setColor(QPalette::Base, StatusLook::palette(appearance).color(QPalette::Button));
    m_checkbox->setPalette(box);
}

QDialog *EULAWindowController::window() const
{
    return m_window;
}

} // namespace browser
