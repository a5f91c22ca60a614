#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace platform {
class ApplicationRegistry;
}

namespace browser {

// Lets a person pick any installed application to open some photos with: every application the
// desktop shows, by name with its icon, narrowed by a search field. Open (or a double click)
// opens the files with the chosen application and closes the dialog.
//
// Main thread only. `registry` must outlive the dialog.
class ApplicationChooserDialog : public QDialog
{
    Q_OBJECT
public:
    ApplicationChooserDialog(const platform::ApplicationRegistry &registry,
                             const QStringList &filePaths, QWidget *parent = nullptr);

    QListWidget *applicationList() const { return m_list; }
    QLineEdit *searchField() const { return m_search; }
    // The desktop entry of the chosen application, or empty.
    QString chosenApplicationPath() const;

    void accept() override;

private:
    void filter(const QString &text);

    const platform::ApplicationRegistry &m_registry;
    QStringList m_filePaths;
    QLineEdit *m_search;
    QListWidget *m_list;
    QPushButton *m_open;
};

} // namespace browser
