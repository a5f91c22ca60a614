#include "browser/menu/PreferencesDialog.h"

#include "browser/settings/BrowserDefaults.h"
#include "browser/settings/UserDefaults.h"
#include "browser/status/StatusLook.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace browser {

PreferencesDialog::PreferencesDialog(UserDefaults &defaults, QWidget *parent)
    : QDialog(parent)
    , m_defaults(defaults)
{
    setObjectName(QStringLiteral("PreferencesDialog"));
    setWindowTitle(StatusLook::text(QStringLiteral("preferencesTitle")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(4);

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
    close->setIcon(QIcon());
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addSpacing(12);
    layout->addWidget(buttons);

    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (m_boxes.contains(key))
            updateBox(key);
    });
    setMinimumWidth(460);
}

void PreferencesDialog::addPreference(const QString &key, const QString &explanationKey,
                                      bool inverted)
{
    const QString titleKey = QStringLiteral("pref") + key;
    auto *box = new QCheckBox(
        StatusLook::text(inverted ? QStringLiteral("prefAskBeforeHiding") : titleKey), this);
    box->setObjectName(key);
    auto *explanation = new QLabel(StatusLook::text(explanationKey), this);
    explanation->setWordWrap(true);
    explanation->setTextFormat(Qt::PlainText);
    explanation->setIndent(box->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                           box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing));
    QPalette palette = explanation->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    explanation->setPalette(palette);

    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    if (!m_boxes.isEmpty())
        layout->addSpacing(10);
    layout->addWidget(box);
    layout->addWidget(explanation);
    m_boxes.insert(key, box);
    m_inverted.insert(key, inverted);
    updateBox(key);
    connect(box, &QCheckBox::toggled, this, [this, key, inverted](bool checked) {
        if (m_defaults.boolForKey(key) == (checked != inverted))
            return;
        m_defaults.setBool(key, checked != inverted);
        m_defaults.synchronize();
    });
}

void PreferencesDialog::updateBox(const QString &key)
{
    QCheckBox *box = m_boxes.value(key);
    const bool checked = m_defaults.boolForKey(key) != m_inverted.value(key);
    if (box->isChecked() != checked)
        box->setChecked(checked);
}

} // namespace browser
