#pragma once

// What the capture window's card says for a stage that has no camera picture: its symbol, title,
// caption and button, decided without widgets. The live, processing and review stages have none.

#include "App/Capture/HandCaptureModel.h"

#include <QString>

#include <optional>

struct StageContent {
    enum class Action { none, openSettings, tryAgain };

    QString symbol, title, caption;
    QString buttonTitle;   // empty without a button
    Action action = Action::none;

    friend bool operator==(const StageContent&, const StageContent&) = default;
};

[[nodiscard]] std::optional<StageContent> stageContent(const HandCaptureModel::Stage& stage);
