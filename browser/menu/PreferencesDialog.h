#pragma once

#include <QDialog>
#include <QHash>

class QCheckBox;
class QLabel;
class QPushButton;

namespace browser {

class UserDefaults;

// The preferences window: the photo folder ("PhotoFolder", shown in the label "photoFolderPath")
// with a button "photoFolderChoose" that asks for another, then one checkbox per yes-or-no
// preference ("ScalePhotosUpDown", "CopyAsFiles", "AdaptWindowWidth", and "SuppressHidePhotosAlert"
// shown as "ask before hiding"), each with a line that says what it does. It is live: a click
// stores the value and writes the preferences at once, and a value changed elsewhere (a reset)
// moves the checkbox. Each checkbox is named after its key. Main thread only; the preferences must
// outlive the dialog.
class PreferencesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PreferencesDialog(UserDefaults &defaults, QWidget *parent = nullptr);

    QCheckBox *checkBoxForKey(const QString &key) const { return m_boxes.value(key); }
    QLabel *photoFolderLabel() const { return m_folder; }
    QPushButton *chooseFolderButton() const { return m_chooseFolder; }

signals:
    // The person asked to choose another photo folder.
    void chooseFolderRequested();

private:
    void addPhotoFolder();
    void updatePhotoFolder();
    void addPreference(const QString &key, const QString &explanationKey, bool inverted);
    void updateBox(const QString &key);

    UserDefaults &m_defaults;
    QHash<QString, QCheckBox *> m_boxes;
    QHash<QString, bool> m_inverted;
    QLabel *m_folder = nullptr;
    QPushButton *m_chooseFolder = nullptr;
};

} // namespace browser
