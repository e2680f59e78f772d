/*
 * Drives a PetModel over temporary libraries through choosing, importing and deleting pets,
 * through hands, and through the login entry and sensor test. A test usually calls make(), acts,
 * lets the event loop run with settle() or waitImported(), and then reads the model, the stored
 * preferences and the fakes. Imports and hand painting end in the background, so a check made
 * before that wait sees the state in between, often on purpose. Tests of the account call
 * startSync() after make(), because it connects the model's signals to a PetSync over a scripted
 * backend.
 */
#include "App/Pet/PetModel.h"

#include "App/Services/SensorTestRun.h"
#include "Kit/Cloud/PetSync.h"
#include "Kit/Hand/HandPainter.h"
#include "Kit/Pet/DefaultPet.h"
#include "tests/App/Pet/PetModelFixture.h"
#include "tests/Kit/Cloud/ScriptedBackend.h"
#include "tests/Kit/Cloud/Started.h"
#include "tests/WaitUntil.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <string>

using Op = ScriptedBackend::Op;
using Change = PetSync::Change;
namespace fs = std::filesystem;

namespace {

const Uuid account = *Uuid::parse(std::string_view("AAAAAAAA-0000-4000-8000-0000000000AA"));

QImage picture(QColor colour, int width = 40, int height = 30)
{
    // A new QImage has uninitialized pixels; the fill gives each one a value.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Makes a file or folder immutable, so that not even root can change it, until the guard ends.
class Immutable {
public:
    // Setting the flag needs a file system that supports it and the privilege to do so, so the
    // outcome is kept for isSet() and the tests skip without it.
    explicit Immutable(const fs::path& path) : m_path(path) { m_set = flag(true); }
    ~Immutable()
    {
        // Without this the fixture's temporary folder could not be removed. A guard local to a
        // test ends before the fixture does.
        if (m_set)
            flag(false);
    }
    [[nodiscard]] bool isSet() const { return m_set; }

private:
    bool flag(bool on)
    {
        // Reading is enough for these ioctls and also works on folders. An immutable file cannot
        // be opened for writing, so the destructor could not open it any other way.
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            // Changes one bit of the flags just read, so the file keeps its other attributes.
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    fs::path m_path;
    bool m_set = false;
};

struct PetModelPicturesTest : PetModelFixture, testing::Test {
    ScriptedBackend backend;
    std::unique_ptr<PetSync> sync;

    ~PetModelPicturesTest() override
    {
        // Work still held must end before the model and its libraries go.
        pictures.released.release(100);
        // Done here because sync and backend belong to this class and would otherwise be destroyed
        // before the model, which belongs to the base.
        model.reset();
    }

    // The suffix of the name decides the format written. A second call with the same name
    // overwrites the file, and the name turns up in the import errors.
    fs::path photoFile(const std::string& name = "photo.png")
    {
        const fs::path file = root / name;
        picture(Qt::darkGreen, 64, 48).save(QString::fromStdString(file.string()));
        return file;
    }

    // The model's sync, signed in with the server list given.
    void startSync(std::vector<ServerPet> server = {})
    {
        // Needs the model from make(), whose store the sync works on.
        sync = std::make_unique<PetSync>(backend, model->store(), defaults, clock);
        QObject::connect(model.get(), &PetModel::petAdded, sync.get(), &PetSync::added);
        QObject::connect(model.get(), &PetModel::petDeleted, sync.get(), &PetSync::deleted);
        QObject::connect(model.get(), &PetModel::petChosen, sync.get(), &PetSync::activeChanged);
        backend.answer<Op::pets>(std::move(server));
        // The server list is scripted and the signals are connected before this point, so the
        // start finds its answer and no later change to a pet is missed.
        Started<> started(sync->start(account));
        ASSERT_TRUE(started.waitDone());
        settle();
        // Drops the calls made while signing in, so that a test sees just those its own steps
        // cause.
        backend.clearCalls();
    }

    // The pet sent last as the one on screen; null for the built-in pet.
    [[nodiscard]] std::optional<nlohmann::ordered_json> lastActiveTold() const
    {
        const auto calls = backend.calls(Op::setActivePet);
        // No call at all gives nullopt, while a call for the built-in pet gives a JSON null. Tests
        // therefore assert the optional first and then ask is_null().
        if (calls.empty())
            return std::nullopt;
        return calls.back().arguments[0];
    }

    void waitImported()
    {
        // Covers both kinds of import, so pet and hand tests can share it. ASSERT_TRUE returns
        // from this helper, not from the test that called it.
        ASSERT_TRUE(waitUntil([this] { return !model->importing() && !model->importingHand(); }, 5000));
    }

    // Puts a hand straight into the library without choosing it. The measurements decide whether
    // loadHand() goes on to paint frames or stays with the picture.
    Uuid storedHand(bool measured)
    {
        return model->hands()
            .add(picture(Qt::darkRed, 8, 16), model->hands().nextName(),
                 measured ? std::optional(HandPainter::natural()) : std::nullopt)
            .id;
    }
};

}   // namespace

// ---- The sprite and choosing ----

TEST_F(PetModelPicturesTest, ShowsTheBuiltInPetUntilAVisiblePetIsChosen)
{
    PetModel& m = make();
    EXPECT_EQ(m.sprite().name, QString::fromUtf8(DefaultPet::name.data()));
    EXPECT_TRUE(m.sprite().isCutout);
    EXPECT_EQ(m.sprite().topEdge.size(), std::size_t(PetModel::topEdgeColumns));
    EXPECT_FALSE(m.sprite().image.isNull());

    // Added with false where other tests pass true for a cut-out, so its top edge is the single
    // value 0 instead of one value for each of the topEdgeColumns.
    const Uuid framed = m.store().add(picture(Qt::blue), QStringLiteral("Rex"), false, Species::dog).id;
    QSignalSpy spy(&m, &PetModel::spriteChanged);
    m.choose(framed);
    EXPECT_EQ(m.sprite().name, QStringLiteral("Rex"));
    EXPECT_EQ(m.sprite().species, Species::dog);
    EXPECT_EQ(m.sprite().topEdge, std::vector<double>{0});
    m.loadSprite();
    // One signal from choose() and one from loadSprite(), 1 + 1 = 2, although the second load
    // shows the same pet.
    EXPECT_EQ(spy.count(), 2) << "every load publishes";

    // An id the library does not have is kept in the preferences, but the sprite falls back to the
    // built-in pet.
    const Uuid unknown = Uuid::random();
    m.choose(unknown);
    EXPECT_EQ(Preferences::activePet(defaults), unknown) << "the choice is stored as given";
    EXPECT_EQ(m.sprite().name, QString::fromUtf8(DefaultPet::name.data()));
}

TEST_F(PetModelPicturesTest, ChoosingTellsTheSyncThePetShownOrNoneForAnUnknownOne)
{
    make();
    const Uuid rex = model->store().add(picture(Qt::blue), QStringLiteral("Rex"), true, Species::dog).id;
    // The server lists Rex under the same id as the library, so both sides know the pet before it
    // is chosen.
    startSync({ServerPet{rex, ServerPet::Kind::photo, QStringLiteral("Rex"), Species::dog, true, std::nullopt, 0, std::nullopt}});
    model->choose(rex);
    settle();
    EXPECT_EQ(lastActiveTold(), nlohmann::ordered_json(rex.upperString()));
    model->choose(Uuid::random());
    settle();
    // Checked before the dereference below: the unknown pet must cause a call that carries null,
    // not a missing call.
    ASSERT_TRUE(lastActiveTold());
    EXPECT_TRUE(lastActiveTold()->is_null());
}

// ---- Deleting pets ----

TEST_F(PetModelPicturesTest, DeletingTheChosenPetFallsBackToTheBuiltInPetAndTellsTheSync)
{
    make();
    const Uuid rex = model->store().add(picture(Qt::blue), QStringLiteral("Rex"), true, Species::dog).id;
    const Uuid tom = model->store().add(picture(Qt::red), QStringLiteral("Tom"), true, Species::cat).id;
    startSync({ServerPet{rex, ServerPet::Kind::photo, QStringLiteral("Rex"), Species::dog, true, std::nullopt, 0, std::nullopt},
               ServerPet{tom, ServerPet::Kind::photo, QStringLiteral("Tom"), Species::cat, true, std::nullopt, 0, std::nullopt}});
    model->choose(rex);
    settle();

    model->deletePet(tom);
    // Read before settle(), since the sync sends its pending changes from the event loop and then
    // clears them.
    EXPECT_EQ(sync->pending().at(tom), Change::remove);
    EXPECT_EQ(model->sprite().name, QStringLiteral("Rex")) << "another pet's deletion keeps the chosen one";
    settle();
    EXPECT_EQ(lastActiveTold(), nlohmann::ordered_json(rex.upperString()));

    model->deletePet(rex);
    EXPECT_EQ(sync->pending().at(rex), Change::remove);
    // The stored choice is removed along with the pet, so no id of a deleted pet stays behind.
    EXPECT_FALSE(Preferences::activePet(defaults));
    EXPECT_EQ(model->sprite().name, QString::fromUtf8(DefaultPet::name.data()));
    settle();
    ASSERT_TRUE(lastActiveTold());
    EXPECT_TRUE(lastActiveTold()->is_null());
}

TEST_F(PetModelPicturesTest, APetThatCouldNotBeDeletedHereStaysOnTheAccount)
{
    make();
    const Uuid rex = model->store().add(picture(Qt::blue), QStringLiteral("Rex"), true, Species::dog).id;
    startSync({ServerPet{rex, ServerPet::Kind::photo, QStringLiteral("Rex"), Species::dog, true, std::nullopt, 0, std::nullopt}});
    model->choose(rex);
    // An immutable file cannot be unlinked, so the pet's folder cannot be removed either and the
    // deletion fails.
    const Immutable locked(model->store().folder(rex) / "image.png");
    if (!locked.isSet())
        GTEST_SKIP() << "the temporary folder's file system has no immutable files";
    model->deletePet(rex);
    ASSERT_TRUE(model->store().pet(rex)) << "the deletion failed";
    // No removal is queued while the pet is still in the library; otherwise the account would lose
    // a pet that this computer still shows.
    EXPECT_FALSE(sync->pending().contains(rex));
    EXPECT_EQ(sync->pets().size(), 1u);

    // What counts is that the library does not hold the pet afterwards, not that a deletion took
    // place: an id it never had is still passed on.
    const Uuid gone = Uuid::random();
    model->deletePet(gone);
    EXPECT_EQ(sync->pending().at(gone), Change::remove) << "a pet that is not here is deleted on the server";
}

// ---- Importing a pet photo ----

TEST_F(PetModelPicturesTest, AnImportedPhotoBecomesTheChosenPetNamedByItsSpecies)
{
    make();
    startSync();
    // The wait below runs the event loop, where the sync would send the create and clear it.
    backend.hold(Op::insertPet);
    QSignalSpy importing(model.get(), &PetModel::importingChanged);
    model->importPhoto(photoFile());
    // The flag is set within the call itself, before the event loop runs.
    EXPECT_TRUE(model->importing());
    waitImported();
    // One signal when the import starts and one when it ends.
    EXPECT_EQ(importing.count(), 2);
    ASSERT_EQ(model->store().pets().size(), 1u);
    const Pet pet = model->store().pets().front();
    // The name comes from the species, and the fake picture work answers dog unless a test
    // replaces its cut.
    EXPECT_EQ(pet.name, QStringLiteral("Dog"));
    EXPECT_EQ(Preferences::activePet(defaults), pet.id);
    EXPECT_EQ(model->sprite().name, QStringLiteral("Dog"));
    // Handed to the sync as a new pet: still waiting, or already on its way where the build is quick.
    const auto waiting = sync->pending().find(pet.id);
    const bool sent = !backend.calls(Op::uploadPicture).empty() || !backend.calls(Op::insertPet).empty();
    EXPECT_TRUE(waiting != sync->pending().end() ? waiting->second == Change::create : sent);
    EXPECT_FALSE(model->importError());
}

TEST_F(PetModelPicturesTest, APhotoWithoutACatOrDogAsksForAnotherOne)
{
    make();
    // This failure leads to a dialog that offers another photo, unlike the other failures, which
    // set importError().
    pictures.cut = [](const QImage&) -> PetCutout::Result {
        throw PetCutout::Failure(PetCutout::Failure::Case::notACatOrDog);
    };
    dialogs.answers = {0};   // "Choose Another Photo…", then the panel is cancelled
    model->importPhoto(photoFile());
    waitImported();
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].message, QStringLiteral("That's not a cat or a dog"));
    EXPECT_EQ(dialogs.alerts[0].informativeText,
              QStringLiteral("Tessiv couldn't find a cat or a dog in that photo. Try one where your pet is clearly in view."));
    EXPECT_EQ(dialogs.alerts[0].buttons, (QStringList{QStringLiteral("Choose Another Photo\u2026"), QStringLiteral("Cancel")}));
    // The 0 pressed the first button, which opened the panel. The fake has no file to give, so the
    // panel counts as cancelled and no second import starts.
    EXPECT_EQ(dialogs.panels, std::vector<QString>{QStringLiteral("Choose a photo of your cat or dog")});
    EXPECT_FALSE(model->importError());
    EXPECT_TRUE(model->store().pets().empty());

    // The answers are used up, so the fake presses the last of the two buttons, index 2 - 1 = 1.
    // That adds a second alert, while the count of panels stays at 1.
    model->importPhoto(photoFile());   // answered "Cancel" this time
    waitImported();
    EXPECT_EQ(dialogs.alerts.size(), 2u);
    EXPECT_EQ(dialogs.panels.size(), 1u);
}

TEST_F(PetModelPicturesTest, TheImportPanelImportsTheChosenFile)
{
    make();
    // Holds a single answer: the first panel takes it, and the second finds none and counts as
    // cancelled.
    dialogs.files = {photoFile()};
    model->importWithPanel();
    waitImported();
    EXPECT_EQ(model->store().pets().size(), 1u);
    model->importWithPanel();   // cancelled
    EXPECT_FALSE(model->importing());
}

TEST_F(PetModelPicturesTest, ASecondImportWhileOneRunsIsIgnored)
{
    make();
    // Keeps the first import waiting inside cutOut(), so it is certain to be running when the
    // second is asked for.
    pictures.hold = true;
    QSignalSpy importing(model.get(), &PetModel::importingChanged);
    model->importPhoto(photoFile("one.png"));
    model->importPhoto(photoFile("two.png"));
    // One permit is enough for one import. A second one would wait for another permit, and
    // waitImported() would run out of time.
    pictures.released.release();
    waitImported();
    EXPECT_EQ(importing.count(), 2);
    EXPECT_EQ(model->store().pets().size(), 1u);
    EXPECT_FALSE(model->importError());
}

TEST_F(PetModelPicturesTest, UnreadablePhotosAndFailedSavesBecomeTheImportError)
{
    make();
    // The suffix promises a picture but the content is text, so the load fails before any cutting
    // out. The space in the name must reach the message unchanged.
    const fs::path notes = root / "my notes.png";
    std::ofstream(notes) << "not a picture";
    model->importPhoto(notes);
    waitImported();
    EXPECT_EQ(model->importError(), QStringLiteral("Couldn't read my notes.png as an image."));

    pictures.cut = [](const QImage&) -> PetCutout::Result { throw std::runtime_error("vision failed"); };
    model->importPhoto(photoFile());
    waitImported();
    EXPECT_EQ(model->importError(), QStringLiteral("Couldn't read photo.png as an image."))
        << "a cut-out failing for another reason reads as unreadable";

    // Cutting out works again, so the error that follows can come from saving alone.
    pictures.cut = [](const QImage& photo) { return PetCutout::Result{photo, true, Species::cat}; };
    // The folder must exist before it can be marked. Once immutable it takes no new entries, so
    // the pet cannot be stored.
    fs::create_directories(root / "pets");
    const Immutable locked(root / "pets");
    if (!locked.isSet())
        GTEST_SKIP() << "the temporary folder's file system has no immutable folders";
    model->importPhoto(photoFile());
    waitImported();
    ASSERT_TRUE(model->importError());
    EXPECT_TRUE(model->importError()->startsWith(QStringLiteral("Couldn't save the pet: "))) << model->importError()->toStdString();
    // Longer than the bare prefix, so a reason follows it.
    EXPECT_GT(model->importError()->size(), QStringLiteral("Couldn't save the pet: ").size());
}

// ---- Hands ----

TEST_F(PetModelPicturesTest, AMeasuredHandShowsItsPictureThenItsPaintedFrames)
{
    make();
    const Uuid still = storedHand(false);
    Preferences::setHand(defaults, HandChoice::captured(still));
    // Called by hand after each change of the preference, because the model is not started and so
    // does not reload on its own.
    model->loadHand();
    ASSERT_TRUE(model->hand());
    EXPECT_EQ(model->hand()->kind, HandLook::Kind::image);
    EXPECT_FALSE(model->paintingHand()) << "a hand without measurements is only its picture";

    const Uuid measured = storedHand(true);
    Preferences::setHand(defaults, HandChoice::captured(measured));
    model->loadHand();
    // The event loop has not run since loadHand(), so painted frames cannot have arrived and the
    // still picture stands in for them.
    EXPECT_EQ(model->hand()->kind, HandLook::Kind::image);
    ASSERT_TRUE(waitUntil([this] { return model->hand()->kind == HandLook::Kind::painted; }, 5000));
    // The frameCount of the fake picture work.
    EXPECT_EQ(model->hand()->frames.size(), 6u);

    pictures.frameCount = 0;
    model->loadHand();
    ASSERT_TRUE(waitUntil([this] { return !model->paintingHand(); }, 5000));
    EXPECT_EQ(model->hand()->kind, HandLook::Kind::image) << "no frames keep the still picture";
}

TEST_F(PetModelPicturesTest, FramesPaintedForAnEarlierChoiceAreDropped)
{
    make();
    const Uuid hand = storedHand(true);
    // Each painting now waits for a permit, which leaves time to change the choice while it is
    // under way.
    pictures.hold = true;

    Preferences::setHand(defaults, HandChoice::captured(hand));
    model->loadHand();
    Preferences::setHand(defaults, HandChoice::emoji());   // while stopped nothing reloads
    pictures.released.release();
    // The painting does finish, but the stored choice is now the emoji, so its frames are not
    // taken over.
    ASSERT_TRUE(waitUntil([this] { return !model->paintingHand(); }, 5000));
    EXPECT_EQ(model->hand()->kind, HandLook::Kind::image) << "frames for a hand no longer chosen";

    Preferences::setHand(defaults, HandChoice::captured(hand));
    model->loadHand();
    Preferences::setHand(defaults, HandChoice::none());
    // Here the model does reload, which takes the hand away and cancels the painting instead of
    // leaving it to finish.
    model->loadHand();
    EXPECT_FALSE(model->hand());
    pictures.released.release();
    settle();
    // A dropped painting leaves no state to wait for, so a late result gets 50 ms to show up
    // before the last check.
    QTest::qWait(50);
    settle();
    EXPECT_FALSE(model->hand()) << "a cancelled painting shows nothing";

    Preferences::setHand(defaults, HandChoice::captured(hand));
    model->loadHand();
    // The hold is still on, so this painting needs its own permit. The wait below tests hand()
    // before using it, since it was empty until just now.
    pictures.released.release();
    ASSERT_TRUE(waitUntil([this] { return model->hand() && model->hand()->kind == HandLook::Kind::painted; }, 5000))
        << "choosing the same hand again paints it again";
}

TEST_F(PetModelPicturesTest, AMissingOrDeletedHandShowsNone)
{
    // Stored before make(), so the model meets the missing hand while it is being set up.
    Preferences::setHand(defaults, HandChoice::captured(Uuid::random()));
    make();
    EXPECT_FALSE(model->hand());

    const Uuid other = storedHand(false);
    const Uuid chosen = storedHand(false);
    Preferences::setHand(defaults, HandChoice::captured(chosen));
    model->loadHand();
    // Removing a hand that is not chosen leaves both the choice and the look alone.
    model->deleteHand(other);
    EXPECT_EQ(Preferences::hand(defaults), HandChoice::captured(chosen));
    EXPECT_TRUE(model->hand());
    model->deleteHand(chosen);
    // A deleted hand gives way to no hand, whereas a deleted pet gives way to the built-in one.
    EXPECT_EQ(Preferences::hand(defaults), HandChoice::none());
    EXPECT_FALSE(model->hand());
    EXPECT_TRUE(model->hands().hands().empty());
}

TEST_F(PetModelPicturesTest, ACapturedHandIsStoredAndChosen)
{
    make();
    model->captureHand();
    ASSERT_TRUE(capture.done);
    // A capture that ends without a hand stores nothing and leaves the model ready for another.
    capture.done(std::nullopt);
    EXPECT_TRUE(model->hands().hands().empty());

    model->captureHand();
    capture.done(PaintedHand{picture(Qt::darkRed, 8, 16), HandPainter::natural()});
    ASSERT_EQ(model->hands().hands().size(), 1u);
    const Hand hand = model->hands().hands().front();
    EXPECT_EQ(hand.name, QStringLiteral("My hand"));
    EXPECT_EQ(Preferences::hand(defaults), HandChoice::captured(hand.id));
    // The measurements are stored along with the picture; without them the hand could not be
    // painted later.
    EXPECT_TRUE(model->hands().profile(hand.id));
    // Still the picture although the hand is measured, because the completion was called directly
    // and no event has been handled since.
    EXPECT_EQ(model->hand()->kind, HandLook::Kind::image);
}

// One row of the import test. Its name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct HandImportCase {
    const char* name;
    bool readable;
    bool handFound;
    const char* error;   // with %1 for the file name; none for success
};
class PetModelHandImport : public PetModelPicturesTest, public testing::WithParamInterface<HandImportCase> {};

TEST_P(PetModelHandImport, StoresTheHandOrSaysWhyNot)
{
    const HandImportCase& c = GetParam();
    make();
    // Otherwise the fake's own paint stays in place, which throws HandCutout::Failure as if no
    // hand were in the photo.
    if (c.handFound)
        pictures.paint = [](const QImage&) { return PaintedHand{picture(Qt::darkRed, 8, 16), HandPainter::natural()}; };
    fs::path file = photoFile("my hand.png");
    // Opening the stream empties the valid PNG just written, so the file keeps its name but is no
    // longer a picture.
    if (!c.readable)
        std::ofstream(file) << "garbage";
    dialogs.files = {file};
    model->importHandWithPanel();
    EXPECT_EQ(dialogs.panels, std::vector<QString>{QStringLiteral("Choose a photo of your hand")});
    EXPECT_TRUE(model->importingHand());
    waitImported();
    if (c.error) {
        QString expected = QString::fromUtf8(c.error);
        expected.replace(QStringLiteral("%1"), QStringLiteral("my hand.png"));
        EXPECT_EQ(model->importError(), expected);
        EXPECT_TRUE(model->hands().hands().empty());
    } else {
        EXPECT_FALSE(model->importError());
        ASSERT_EQ(model->hands().hands().size(), 1u);
        EXPECT_EQ(Preferences::hand(defaults), HandChoice::captured(model->hands().hands().front().id));
    }
}

// The unreadable case has handFound set, so its error can come from reading the file and not from
// a missing hand.
INSTANTIATE_TEST_SUITE_P(Cases, PetModelHandImport, testing::Values(
    HandImportCase{"Found", true, true, nullptr},
    HandImportCase{"NoHand", true, false, "Couldn't find your hand in the photo. Try again?"},
    HandImportCase{"Unreadable", false, true, "Couldn't read %1 as an image."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PetModelPicturesTest, AHandTheLibraryCannotStoreBecomesTheImportError)
{
    make();
    fs::create_directories(root / "hands");
    const Immutable locked(root / "hands");
    if (!locked.isSet())
        GTEST_SKIP() << "the temporary folder's file system has no immutable folders";
    // Goes through the capture, whose completion the test calls itself, so the error is there at
    // once and no wait is needed.
    model->captureHand();
    capture.done(PaintedHand{picture(Qt::darkRed, 8, 16), HandPainter::natural()});
    ASSERT_TRUE(model->importError());
    EXPECT_TRUE(model->importError()->startsWith(QStringLiteral("Couldn't save the hand: ")));
    // A hand that was not stored must not become the choice, or the preference would name a hand
    // the library lacks.
    EXPECT_EQ(Preferences::hand(defaults), HandChoice::none());
}

// ---- Open at login, the sensor test ----

TEST_F(PetModelPicturesTest, OpenAtLoginWritesAndRemovesTheAutostartEntry)
{
    PetModel& m = make();
    EXPECT_FALSE(m.launchesAtLogin());
    m.setLaunchesAtLogin(true);
    EXPECT_TRUE(m.launchesAtLogin());
    EXPECT_TRUE(QFile::exists(loginItem.file()));
    EXPECT_FALSE(m.loginItemError());
    m.setLaunchesAtLogin(false);
    EXPECT_FALSE(m.launchesAtLogin());
    EXPECT_FALSE(QFile::exists(loginItem.file()));

    // A plain file stands where the login item below expects its configuration folder, so the
    // entry cannot be written.
    std::ofstream(root / "blocked") << "a file where a folder must go";
    Platform::LoginItem blocked(dir.path() + QStringLiteral("/blocked"), QStringLiteral("/usr/bin/tessiv"));
    // The login item is fixed when a model is made, so the failing one needs a second model, with
    // library folders of its own.
    PetModel other({defaults, clock, folders, session, engines, pointer, dialogs, pictures, capture, blocked},
                   std::make_unique<PetStore>(root / "pets2", clock), std::make_unique<HandStore>(root / "hands2", clock));
    other.setLaunchesAtLogin(true);
    ASSERT_TRUE(other.loginItemError());
    EXPECT_TRUE(other.loginItemError()->startsWith(QStringLiteral("Only the bundled app can open at login (make app). ")));
    // After a failed write the setting still reads as off, because no entry exists.
    EXPECT_FALSE(other.launchesAtLogin());
}

TEST_F(PetModelPicturesTest, TheSensorTestIsMadeOnceOverTheModelsSensor)
{
    PetModel& m = make();
    // Kept as a reference so that the addresses can be compared: a second call must return the
    // same object, and its sensor must be the model's own, not another one.
    SensorTestRun& first = m.sensorTest();
    EXPECT_EQ(&first, &m.sensorTest());
    EXPECT_EQ(&first.sensor(), &m.sensor());
}
