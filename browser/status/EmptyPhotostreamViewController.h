#pragma once

#include "browser/window/GFAppWindow.h"

#include <QObject>
#include <QPointer>

class QLabel;
class QPushButton;

namespace platform {
class Workspace;
}

namespace browser {

// The panel shown over the grid area while the library holds no photo: a picture, the title
// "emptyTitle", the text "emptyText" (a format whose %1 is the photo folder, so the person knows
// where to put photos), the button "emptyChooseFolder" (named "emptyChooseFolder"), which asks for
// another photo folder, and the button "emptyLearnMore", which opens our page about the photo
// folder in the default browser. The panel draws no background of its own; its content sits in
// the middle of whatever area it is given.
//
// The page is "Contents/Resources/LearnMore.html" in the bundle the program runs from. A program
// that does not run from a bundle has no page to open, so the button is hidden; setLearnMorePage()
// names another one. Main thread only.
class EmptyPhotostreamViewController : public QObject
{
    Q_OBJECT
public:
    // `workspace` must outlive the controller. `parent` becomes the view's parent.
    EmptyPhotostreamViewController(const platform::Workspace &workspace, QWidget *parent);
    ~EmptyPhotostreamViewController() override;

    // The panel (owned by `parent`, or by the controller when there is none).
    QWidget *view() const;

    // The folder the browser looks for photos in, as the text names it (the home folder written
    // as "~").
    void setPhotoFolderPath(const QString &path);
    QString photoFolderPath() const { return m_folder; }

    // The page the learn-more button opens; an empty path hides the button.
    void setLearnMorePage(const QString &filePath);
    QString learnMorePage() const { return m_page; }
    // "<bundle>/Contents/Resources/LearnMore.html", or empty for an empty bundle path.
    static QString learnMorePageInBundle(const QString &bundlePath);

    void setAppearance(GFAppWindow::Appearance appearance);

    // Opens the learn-more page through the workspace, as the button does.
    void learnMore();

signals:
    // The learn-more button was pressed; emitted before the page is opened.
    void learnMoreRequested();
    // The choose-folder button was pressed.
    void chooseFolderRequested();

private:
    void updateText();

    const platform::Workspace &m_workspace;
    QPointer<QWidget> m_view;
    QLabel *m_picture = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_learnMore = nullptr;
    QPushButton *m_chooseFolder = nullptr;
    QString m_folder;
    QString m_page;
    GFAppWindow::Appearance m_appearance = GFAppWindow::Appearance::Aqua;
};

} // namespace browser
