#pragma once

#include "browser/appearance/QRVTheDarkSide.h"
#include "browser/bus/NotificationCenter.h"
#include "browser/mainwindow/MainWindowController.h"
#include "browser/mainwindow/NewPhotoAnnouncer.h"
#include "browser/settings/UserDefaults.h"
#include "browser/settings/UserDefaultsController.h"
#include "platform/Workspace.h"

#include <QString>

#include <functional>

// The services a main window needs in a benchmark, with quiet stand-ins for the desktop: a light
// look, no workspace and no notifications.
struct MainWindowDesk
{
    explicit MainWindowDesk(const QString &folder);

    browser::MainWindowController::Services services(photolibrary::PSPhotostreamAccess &library);

    browser::UserDefaults defaults;
    browser::UserDefaultsController controller;
    browser::NotificationCenter center;
    browser::QRVTheDarkSide appearance;
    std::unique_ptr<platform::Workspace> workspace;
    std::unique_ptr<browser::NewPhotoAnnouncer> announcer;
};

// Forgets the open database and the records in memory, as a new process starts, and removes the
// database file.
void startAsNewProcess(const QString &databasePath);

// Runs the event loop until `done` answers true; false after `timeoutMs`.
bool spinUntil(const std::function<bool()> &done, int timeoutMs = 600000);
