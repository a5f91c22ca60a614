/*
 * Builds the preferences window from top to bottom in the constructor: the photo folder row, one
 * checkbox per yes-or-no preference, then a Close button. The rows mirror the stored preferences
 * in both directions. A toggle writes its value and synchronizes at once, and the defaults'
 * valueChanged signal moves the matching checkbox or rewrites the folder label. m_boxes and
 * m_inverted are filled together, keyed by preference key, and updateBox reads both. The vertical
 * layout must exist before addPhotoFolder and addPreference run, because both fetch it from the
 * dialog and cast it.
 */
#include "browser/menu/PreferencesDialog.h"

#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "browser/status/StatusLook.h"

#include "photolibrary/PhotoFolder.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace browser {

namespace {

// The quieter line under a preference that says what it does.
QLabel *explanationLabel(const QString &key, QWidget *parent)
{
    auto *explanation = new QLabel(StatusLook::text(key), parent);
    explanation->setWordWrap(true);
    explanation->setTextFormat(Qt::PlainText);
    QPalette palette = explanation->palette();
    // The placeholder text colour makes the explanation read as quieter than the title above it.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    explanation->setPalette(palette);
    return explanation;
}

} // namespace

PreferencesDialog::PreferencesDialog(UserDefaults &defaults, QWidget *parent)
    : QDialog(parent)
    , m_defaults(defaults)
{
    setObjectName(QStringLiteral("PreferencesDialog"));
    setWindowTitle(StatusLook::text(QStringLiteral("preferencesTitle")));
    // This layout is created before any add method runs, because each of them takes this->layout()
    // and casts it to QVBoxLayout.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(4);

    addPhotoFolder();
    // For a key K, the checkbox title comes from the text "pref" + K; only the inverted row uses a
    // fixed title.
    addPreference(BrowserDefaults::scalePhotosUpDown(), QStringLiteral("prefScalePhotosUpDownText"),
                  false);
    addPreference(BrowserDefaults::copyAsFiles(), QStringLiteral("prefCopyAsFilesText"), false);
    addPreference(BrowserDefaults::adaptWindowWidth(), QStringLiteral("prefAdaptWindowWidthText"),
                  false);
    // Stored as "do not ask", shown the way a person thinks of it.
    addPreference(BrowserDefaults::suppressHidePhotosAlert(),
                  QStringLiteral("prefAskBeforeHidingText"), true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *close = buttons->button(QDialogButtonBox::Close);
    close->setText(StatusLook::text(QStringLiteral("preferencesClose")));
    // An empty icon removes any icon the style puts on the standard Close button.
    close->setIcon(QIcon());
    // Close only rejects the dialog; nothing is left to save, because each click was already
    // written.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addSpacing(12);
    layout->addWidget(buttons);

    // One handler serves both kinds of row; a key that is neither a checkbox nor the photo folder
    // is ignored.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (m_boxes.contains(key))
            updateBox(key);
        if (key == photolibrary::PhotoFolder::preferenceKey())
            updatePhotoFolder();
    });
    setMinimumWidth(460);
}

void PreferencesDialog::addPhotoFolder()
{
    auto *title = new QLabel(StatusLook::text(QStringLiteral("prefPhotoFolder")), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    m_folder = new QLabel(this);
    m_folder->setObjectName(QStringLiteral("photoFolderPath"));
    m_folder->setTextFormat(Qt::PlainText);
    m_folder->setWordWrap(true);
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_chooseFolder = new QPushButton(StatusLook::text(QStringLiteral("emptyChooseFolder")), this);
    m_chooseFolder->setObjectName(QStringLiteral("photoFolderChoose"));
    connect(m_chooseFolder, &QPushButton::clicked, this, &PreferencesDialog::chooseFolderRequested);
    auto *row = new QHBoxLayout;
    row->addWidget(m_folder, 1);
    row->addWidget(m_chooseFolder, 0, Qt::AlignTop);
    QLabel *explanation = explanationLabel(QStringLiteral("prefPhotoFolderText"), this);

    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->addWidget(title);
    layout->addLayout(row);
    layout->addWidget(explanation);
    layout->addSpacing(16);
    // Shows the stored value at once; later changes arrive through valueChanged.
    updatePhotoFolder();
}

void PreferencesDialog::updatePhotoFolder()
{
    const QString chosen = m_defaults.stringForKey(photolibrary::PhotoFolder::preferenceKey());
    // A value starting with '/' is shown as an absolute path with native separators. Any other
    // value shows the cleaned standard folder path, inserted into the default text through arg().
    if (chosen.startsWith(QLatin1Char('/'))) {
        m_folder->setText(QDir::toNativeSeparators(chosen));
        return;
    }
    const QString standard = QDir::cleanPath(photolibrary::PhotoFolder::standard().path);
    m_folder->setText(StatusLook::text(QStringLiteral("prefPhotoFolderDefault")).arg(standard));
}

void PreferencesDialog::addPreference(const QString &key, const QString &explanationKey,
                                      bool inverted)
{
    const QString titleKey = QStringLiteral("pref") + key;
    auto *box = new QCheckBox(
        StatusLook::text(inverted ? QStringLiteral("prefAskBeforeHiding") : titleKey), this);
    box->setObjectName(key);
    QLabel *explanation = explanationLabel(explanationKey, this);
    // The indent is the indicator width plus the label spacing, so the explanation lines up with
    // the checkbox text rather than its square.
    explanation->setIndent(box->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                           box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing));

    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // Spacing goes between preferences only, not before the first one.
    if (!m_boxes.isEmpty())
        layout->addSpacing(10);
    layout->addWidget(box);
    layout->addWidget(explanation);
    m_boxes.insert(key, box);
    m_inverted.insert(key, inverted);
    // The initial state is set before toggled is connected, so filling the box writes nothing
    // back.
    updateBox(key);
    connect(box, &QCheckBox::toggled, this, [this, key, inverted](bool checked) {
        // Shown state is the stored value XOR inverted. For example, with inverted true and stored
        // false the box shows checked, and unchecking it stores true. The early return skips the
        // write and synchronize when updateBox moved the box to match a change made elsewhere.
        if (m_defaults.boolForKey(key) == (checked != inverted))
            return;
        m_defaults.setBool(key, checked != inverted);
        m_defaults.synchronize();
    });
}

void PreferencesDialog::updateBox(const QString &key)
{
    QCheckBox *box = m_boxes.value(key);
    // Uses the same XOR as the toggle handler. setChecked runs only on a real difference.
    const bool checked = m_defaults.boolForKey(key) != m_inverted.value(key);
    if (box->isChecked() != checked)
        box->setChecked(checked);
}

} // namespace browser
