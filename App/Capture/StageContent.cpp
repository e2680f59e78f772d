/*
 * Maps a capture stage to the fixed texts and the action of its card, or to nothing when the stage
 * has no card. It keeps no state and performs no action itself: the result only names what the
 * button should do.
 */
#include "App/Capture/StageContent.h"

std::optional<StageContent> stageContent(const HandCaptureModel::Stage& stage)
{
    using Kind = HandCaptureModel::Stage::Kind;
    using Action = StageContent::Action;
    const QString videoSlash = QStringLiteral("video.slash.fill");
    switch (stage.kind) {
    case Kind::asking:
        // The empty button title goes with Action::none; the two must change together.
        return StageContent{QStringLiteral("camera.fill"), QStringLiteral("Asking for the camera…"),
                            QStringLiteral("Tessiv takes one photo of your hand. It stays on your computer."), {}, Action::none};
    case Kind::denied:
        return StageContent{videoSlash, QStringLiteral("Tessiv can't see the camera"),
                            QStringLiteral("Allow Tessiv under Privacy › Camera, then open this again. You may need to quit and reopen Tessiv."),
                            QStringLiteral("Open Settings"), Action::openSettings};
    case Kind::noCamera:
        return StageContent{videoSlash, QStringLiteral("No camera found"), QStringLiteral("Is another app using it? Close it and try again."),
                            QStringLiteral("Try again"), Action::tryAgain};
    case Kind::failed:
        // The one caption that comes from the stage itself, so it can tell what went wrong.
        return StageContent{QStringLiteral("hand.raised.slash.fill"), QStringLiteral("That didn't work"), stage.message,
                            QStringLiteral("Try again"), Action::tryAgain};
    // Listed rather than left to a default, so that compilers which check switches can point out a
    // newly added kind.
    case Kind::live:
    case Kind::processing:
    case Kind::review:
        break;
    }
    return std::nullopt;
}
