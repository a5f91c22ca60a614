/*
 * A dialog that lists the registry's applications as items carrying their desktop-entry path under
 * pathRole. The search field hides non-matching items through filter(). The Open button follows
 * whether a visible item is current. accept() hands the file paths to the registry before closing.
 */
#include "browser/sharemenu/ApplicationChooserDialog.h"

#include "platform/ApplicationRegistry.h"
#include "platform/StringTable.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace browser {

namespace {

QString uiText(const QString &key)
{
    return platform::StringTable::text(QStringLiteral("UI"), key, key);
}

constexpr int pathRole = Qt::UserRole;

} // namespace

ApplicationChooserDialog::ApplicationChooserDialog(const platform::ApplicationRegistry &registry,
                                                   const QStringList &filePaths, QWidget *parent)
    : QDialog(parent)
    , m_registry(registry)
    , m_filePaths(filePaths)
    , m_search(new QLineEdit(this))
    , m_list(new QListWidget(this))
{
    setWindowTitle(uiText(QStringLiteral("Choose Application")));
    auto *layout = new QVBoxLayout(this);
    // One file gets its own text; for more, the count goes into %1, for example 3.
    auto *prompt = new QLabel(filePaths.size() == 1
                                  ? uiText(QStringLiteral("openOnePhotoWith"))
                                  : uiText(QStringLiteral("openPhotosWith")).arg(filePaths.size()),
                              this);
    layout->addWidget(prompt);
    m_search->setPlaceholderText(uiText(QStringLiteral("Search")));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);
    m_list->setIconSize({24, 24});
    m_list->setUniformItemSizes(true);
    for (const platform::ApplicationInfo &application : registry.allApplications()) {
        // Skipping these means every listed item has a path, so an empty chosen path means no
        // usable item is current.
        if (application.path.isEmpty())
            continue;
        auto *item = new QListWidgetItem(application.icon, application.name, m_list);
        item->setData(pathRole, application.path);
        item->setToolTip(application.path);
    }
    layout->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    m_open = buttons->button(QDialogButtonBox::Open);
    // Open stays disabled until an item becomes current.
    m_open->setEnabled(false);
    layout->addWidget(buttons);
    resize(380, 460);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_search, &QLineEdit::textChanged, this, &ApplicationChooserDialog::filter);
    // A hidden item can still be current, so visibility is checked as well.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        m_open->setEnabled(current && !current->isHidden());
    });
    // A double click or Enter on an item goes through accept(), the same as the Open button.
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    m_search->setFocus();
}

QString ApplicationChooserDialog::chosenApplicationPath() const
{
    const QListWidgetItem *current = m_list->currentItem();
    // A current item that is hidden counts as no choice.
    return current && !current->isHidden() ? current->data(pathRole).toString() : QString();
}

void ApplicationChooserDialog::accept()
{
    const QString application = chosenApplicationPath();
    // With nothing chosen, the dialog stays open.
    if (application.isEmpty())
        return;
    m_registry.openFiles(m_filePaths, application);
    QDialog::accept();
}

void ApplicationChooserDialog::filter(const QString &text)
{
    QListWidgetItem *firstShown = nullptr;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        // This is a case-insensitive substring match on the trimmed text. An empty search matches
        // every item, so clearing the field shows the whole list again.
        const bool shown = item->text().contains(text.trimmed(), Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !firstShown)
            firstShown = item;
    }
    // The current item stays if it is still shown. Otherwise the first match becomes current, or
    // no item when nothing matches, as with "zz".
    if (!m_list->currentItem() || m_list->currentItem()->isHidden())
        m_list->setCurrentItem(firstShown);
    // Set again here so that Open matches the result of filtering whether or not the current item
    // changed.
    m_open->setEnabled(!chosenApplicationPath().isEmpty());
}

} // namespace browser
