#pragma once

// A pet model over temporary libraries and settings, with a hand-driven clock, pointer, session,
// dialogs, picture work and hand capture, for the model's tests to drive tick by tick.

#include "App/Capture/HandCapture.h"
#include "App/Pet/PetModel.h"
#include "App/Pet/PictureWork.h"
#include "App/Pet/PointerSource.h"
#include "App/Windows/Dialogs.h"
#include "Kit/Clock.h"
#include "Kit/Hand/HandCutout.h"
#include "Kit/Hand/HandStore.h"
#include "Kit/Pet/PetStore.h"
#include "Kit/Preferences.h"
#include "Platform/Defaults/Defaults.h"
#include "Platform/LoginItem/LoginItem.h"
#include "Platform/StandardFolders/StandardFolders.h"
#include "tests/App/Pet/FakeSession.h"
#include "tests/App/Sound/FakePurrEngines.h"

#include <QCoreApplication>
#include <QImage>
#include <QSemaphore>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FakePointer : public PointerSource {
public:
    QPointF at{-100, -100};
    mutable int reads = 0;
    [[nodiscard]] QPointF position() const override
    {
        ++reads;
        return at;
    }
};

class FakeDialogs : public Dialogs {
public:
    struct Alert {
        QString message, informativeText;
        QStringList buttons;
    };
    std::deque<std::optional<std::filesystem::path>> files;   // answers of the open panel, in turn
    std::vector<QString> panels;                              // titles of the panels shown
    std::vector<Alert> alerts;
    std::deque<int> answers;                                  // buttons pressed, in turn; then the last
    struct Save {
        QString title, suggestedName;
    };
    std::vector<Save> saves;                                  // save panels shown
    std::optional<std::filesystem::path> saveAnswer;          // every save panel's answer
    std::vector<std::filesystem::path> revealed;

    std::optional<std::filesystem::path> chooseImage(const QString& title) override
    {
        panels.push_back(title);
        if (files.empty())
            return std::nullopt;
        auto file = files.front();
        files.pop_front();
        return file;
    }
    int alert(const QString& message, const QString& informativeText, const QStringList& buttons) override
    {
        alerts.push_back({message, informativeText, buttons});
        if (answers.empty())
            return int(buttons.size()) - 1;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<std::filesystem::path> chooseSaveFile(const QString& title, const QString& suggestedName) override
    {
        saves.push_back({title, suggestedName});
        return saveAnswer;
    }
    void reveal(const std::filesystem::path& file) override { revealed.push_back(file); }
};

// Picture work that answers what the test sets; with `hold`, each call waits for a release.
class FakePictures : public PictureWork {
public:
    std::function<PetCutout::Result(const QImage&)> cut = [](const QImage& photo) {
        return PetCutout::Result{photo, true, Species::dog};
    };
    std::function<PaintedHand(const QImage&)> paint = [](const QImage&) -> PaintedHand {
        throw HandCutout::Failure();
    };
    int frameCount = 6;
    bool hold = false;
    mutable QSemaphore released;

    PetCutout::Result cutOut(const QImage& photo) const override
    {
        wait();
        return cut(photo);
    }
    PaintedHand paintHand(const QImage& photo) const override
    {
        wait();
        return paint(photo);
    }
    std::vector<QImage> pettingFrames(const HandProfile&) const override
    {
        wait();
        std::vector<QImage> frames;
        for (int i = 0; i < frameCount; ++i) {
            QImage frame(4, 4, QImage::Format_ARGB32_Premultiplied);
            frame.fill(qRgba(200, 150, 120, 255));
            frames.push_back(frame);
        }
        return frames;
    }

private:
    void wait() const
    {
        if (hold)
            released.acquire();
    }
};

// Keeps the completion for the test to call.
class FakeCapture : public HandCapture {
public:
    Done done;
    void present(Done d) override { done = std::move(d); }
};

struct PetModelFixture {
    static constexpr Date start{800'000'000};

    QTemporaryDir dir;
    std::filesystem::path root{dir.path().toStdString()};
    ManualClock clock{start};
    Platform::Defaults defaults{QStringLiteral("test"), dir.path()};
    Platform::StandardFolders folders{root / "support", root / "caches", {}};
    FakeSession session;
    FakeEngines engines;
    FakePointer pointer;
    FakeDialogs dialogs;
    FakePictures pictures;
    FakeCapture capture;
    Platform::LoginItem loginItem{dir.path() + QStringLiteral("/config"), QStringLiteral("/opt/tessiv/bin/tessiv")};
    std::filesystem::path systemRoot = root / "system";   // the computer's description, empty unless a test writes one
    std::unique_ptr<PetModel> model;

    // The sensor is off unless a test turns it on, so no sensor thread runs for the other tests.
    PetModelFixture()
    {
        Preferences::registerDefaults(defaults);
        defaults.setBoolean(Preferences::sensorEnabledKey, false);
    }

    PetModel& make()
    {
        model = std::make_unique<PetModel>(
            PetModel::Services{defaults, clock, folders, session, engines, pointer, dialogs, pictures, capture, loginItem,
                               std::chrono::milliseconds(20), systemRoot},
            std::make_unique<PetStore>(root / "pets", clock), std::make_unique<HandStore>(root / "hands", clock));
        return *model;
    }

    // Ticks every 0.1 s for the seconds given, the clock moving before each tick.
    void run(double seconds)
    {
        const long n = std::lround(seconds / 0.1);
        for (long i = 0; i < n; ++i) {
            clock.advance(0.1);
            model->tick();
        }
    }

    void saveMood(double happiness) { Preferences::save(defaults, Mood(happiness, clock.now())); }

    // Lets queued work (settings changes, finished background work) reach the model.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};
