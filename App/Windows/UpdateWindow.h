#pragma once

// The update mechanism's own window: what a check the user asked for found. A newer version is
// only offered as its download page, opened in the browser when the user agrees.

#include "Platform/Updater/FeedUpdater.h"

#include <QString>
#include <QUrl>

#include <functional>

class Dialogs;

void showUpdateOutcome(Dialogs& dialogs, const Platform::FeedUpdater::Outcome& outcome, const QString& currentVersion,
                       const std::function<void(const QUrl&)>& openPage);
