#pragma once

#include "browser/status/AlertSheetController.h"

#include <QObject>
#include <QString>

#include <functional>

namespace browser {

class AlertPresenter;
class UserDefaults;

// Resets the application after confirmation: the photo index is deleted (hidden photos return
// with the next scan) and every stored preference is removed (the registered values stay in
// force) and written out. When both are done, an alert says that Glimmerfold quits now, and it
// asks to terminate once that alert is closed; the next start is like a first start.
//
// A reset that fails part way says what happened and what to do, and the application goes on
// running: it never quits as if the reset had succeeded.
//
// Main thread only. Everything given must outlive the object.
class ApplicationReset : public QObject
{
    Q_OBJECT
public:
    // Deletes the photo index and then calls back on the main thread with an empty text on
    // success, else with why it failed.
    using ClearIndex = std::function<void(std::function<void(const QString &failure)> done)>;

    ApplicationReset(UserDefaults &defaults, AlertPresenter &alerts, ClearIndex clearIndex,
                     QObject *parent = nullptr);

    // Asks on a warning sheet over `window`; the first button resets, the second changes nothing.
    void askToReset(QWidget *window);
    // Resets without asking.
    void reset();

    AlertSheetController &sheetController() { return m_sheet; }
    bool isResetting() const { return m_resetting; }

signals:
    // The reset is complete and the person has read so: the application ends.
    void terminateRequested();
    // The reset failed part way; `failure` is what the person was told.
    void resetFailed(const QString &failure);

private:
    void indexCleared(const QString &failure);
    void fail(const QString &messageKey, const QString &reason);

    UserDefaults &m_defaults;
    AlertPresenter &m_alerts;
    ClearIndex m_clearIndex;
    AlertSheetController m_sheet;
    bool m_resetting = false;
};

} // namespace browser
