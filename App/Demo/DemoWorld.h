#pragma once

// The throw-away world the demo draws the application's windows in: a pet and a hand library in a
// temporary folder, a settings suite of its own in that folder seeded with the account's server
// pets, the application's real models over them, pet sync and XP reporting over a backend that
// knows no server, and the account and friends over the demo's signed-in backend. Nothing here
// touches the user's settings or libraries; the folder goes when the world does. Main thread only.

#include "App/Capture/HandCapture.h"
#include "App/Demo/SignedInBackend.h"
#include "App/Drawing/HandFrames.h"
#include "App/Drawing/PetBody.h"
#include "App/Drawing/PetView.h"
#include "App/Drawing/Sprites.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Pet/PetSprite.h"
#include "App/Pet/PictureWork.h"
#include "App/Pet/PointerSource.h"
#include "App/Services/CurrentReport.h"
#include "App/Services/SystemValues.h"
#include "App/Settings/DefaultPetImage.h"
#include "App/Settings/SettingsRooms.h"
#include "App/Sound/QtPurrEngines.h"
#include "App/Windows/Dialogs.h"
#include "Kit/Clock.h"
#include "Kit/Cloud/UnconfiguredBackend.h"
#include "Kit/Pet/Pet.h"
#include "Platform/Bundle/Bundle.h"
#include "Platform/LoginItem/LoginItem.h"
#include "Platform/Session/Session.h"
#include "Platform/StandardFolders/StandardFolders.h"

#include <QImage>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>

class Account;
class Friends;
class PetModel;
class PetStore;
class PetSync;
class Updates;
class XPReporter;
namespace Platform {
class Defaults;
class Vision;
}   // namespace Platform

namespace DemoRenderer {

// The user's first pet and its picture.
struct OwnPet {
    Pet pet;
    QImage picture;
};

class DemoWorld {
public:
    static constexpr std::int64_t builtInXP = 640;
    static constexpr std::int64_t firstPhotoXP = 150;
    static constexpr std::int64_t photoXPStep = 900;
    static constexpr const char* sampleEmail = "you@example.com";   // the sign-in field's placeholder

    // Adds the own pet, then the dog, to the temporary library (a failure leaves it out), seeds
    // the server pets and starts pet sync, the account and friends; their answers come while the
    // event loop runs. The vision outlives the world.
    DemoWorld(const std::optional<PetSprite>& dog, const std::optional<OwnPet>& mine, const Platform::Vision& vision);
    // Drops the models, then the temporary folder with the suite.
    ~DemoWorld();
    DemoWorld(const DemoWorld&) = delete;
    DemoWorld& operator=(const DemoWorld&) = delete;

    [[nodiscard]] const std::filesystem::path& folder() const { return m_folder; }
    [[nodiscard]] Platform::Defaults& defaults() const { return *m_defaults; }
    [[nodiscard]] Theme& theme() { return m_theme; }
    [[nodiscard]] const RoundedFont& font() const { return m_font; }
    [[nodiscard]] PetModel& model() const { return *m_model; }
    [[nodiscard]] PetSync& sync() const { return *m_sync; }
    [[nodiscard]] Account& account() const { return *m_account; }
    [[nodiscard]] Friends& friends() const { return *m_friends; }
    [[nodiscard]] XPReporter& xp() const { return *m_xp; }
    [[nodiscard]] Updates& updates() const { return *m_updates; }
    [[nodiscard]] const SignedInBackend& backend() const { return *m_signedIn; }
    [[nodiscard]] const Uuid& owner() const { return m_owner; }
    [[nodiscard]] const Clock& clock() const { return m_clock; }
    [[nodiscard]] PetView::Services petServices();
    // The settings window's rooms, the Friends tab with the first friend opened.
    [[nodiscard]] SettingsRooms rooms();

private:
    // The hand capture of a world with no camera: every capture ends with nothing.
    class NoCapture final : public HandCapture {
    public:
        void present(Done done) override;
    };

    void seedServerPets();

    const std::filesystem::path m_folder;
    const Uuid m_owner = Uuid::random();
    SystemClock m_clock;
    std::unique_ptr<Platform::Defaults> m_defaults;
    Platform::StandardFolders m_folders;
    Platform::Session m_session;
    Platform::Bundle m_bundle;
    Platform::LoginItem m_loginItem;
    QtPurrEngines m_engines;
    DesktopPointer m_pointer;
    Theme m_theme;
    RoundedFont m_font;
    QtDialogs m_dialogs{m_theme, m_font};
    VisionPictureWork m_pictures;
    NoCapture m_capture;
    Sprites m_sprites;
    HandFrames m_hands;
    PetBody m_bodies;
    DefaultPetImage m_defaultPet;
    DefaultPetImage m_friendPet{DefaultPetImage::friendPixels};
    SystemValues m_system;
    ReportSources m_report{*m_defaults, m_bundle, m_system};
    std::unique_ptr<PetModel> m_model;
    UnconfiguredBackend m_unconfigured;
    std::unique_ptr<SignedInBackend> m_signedIn;
    std::unique_ptr<Updates> m_updates;
    std::unique_ptr<PetSync> m_sync;
    std::unique_ptr<Account> m_account;
    std::unique_ptr<Friends> m_friends;
    std::unique_ptr<XPReporter> m_xp;
};

}   // namespace DemoRenderer
