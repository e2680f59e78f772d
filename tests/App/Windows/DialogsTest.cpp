/*
 * Opens real dialogs and answers them as a user would. A dialog call blocks in its own event loop
 * until it is answered, so whenModal() is armed first with an action that runs inside that loop,
 * and the call then returns the answer to check. What a test needs from the dialog afterwards is
 * copied into its locals by that action. The reveal test instead puts a file manager of its own on
 * the session bus and looks at what it is asked to show.
 */
#include "App/Windows/Dialogs.h"

#include "App/Controls/ThemedLabel.h"
#include "App/Controls/ToggleSwitch.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Windows/AlertBox.h"

#include "tests/Renders.h"
#include "tests/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `act` on the modal dialog once it is up, from inside its own event loop.
void whenModal(std::function<void(QWidget*)> act)
{
    // On the heap because it must outlive this function, which returns before the dialog opens. It
    // goes on polling until some modal window appears, so arm it right before the call that opens
    // one.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before `act` runs, since `act` may turn the event loop itself and another
            // tick would then act on the dialog a second time.
            poll->stop();
            poll->deleteLater();
            act(modal);
        }
    });
    poll->start(10);
}

void press(QWidget* modal, const QString& text)
{
    for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
        if (button->text() == text) {
            // The search ends with the click, which may close the dialog and take the other listed
            // buttons with it.
            button->click();
            return;
        }
    ADD_FAILURE() << "no button " << text.toStdString();
}

// The desktop's file manager as far as revealing a file goes.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
    // Starts as a text that differs from the empty id expected, so an empty id that was received
    // can be told from no call at all.
    QString startupId = QStringLiteral("unset");
public Q_SLOTS:
    // QtDBus exports a slot under its own name, with a signature made from its parameter types, so
    // renaming it or changing them would keep the call from arriving.
    void ShowItems(const QStringList& uris, const QString& startup)
    {
        shown = uris;
        startupId = startup;
    }
};

}   // namespace

TEST(QtDialogsTest, AnAlertAnswersThePressedButtonAndItsTexts)
{
    Theme theme;
    // The appearance is fixed because the render kept below is named for it.
    theme.setAppearance(Theme::Appearance::light);
    const RoundedFont font = RoundedFont::choose();
    QtDialogs dialogs(theme, font);
    QString message, informative;
    QImage picture;
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<AlertBox*>(modal);
        ASSERT_NE(box, nullptr);
        message = box->message()->text();
        informative = box->informativeText()->text();
        // A plain alert carries no suppression switch, unlike the question in the next test.
        EXPECT_EQ(box->suppression(), nullptr);
        QCoreApplication::processEvents();   // the chrome paints the window's paper on its next turn
        picture = box->grab().toImage();
        press(modal, QStringLiteral("Choose Another Photo…"));
    });
    // The answer is an index into this list: 0 for the first button, which is also the default,
    // and 1 for Cancel.
    const QStringList buttons{QStringLiteral("Choose Another Photo…"), QStringLiteral("Cancel")};
    EXPECT_EQ(dialogs.alert(QStringLiteral("That's not a cat or a dog"), QStringLiteral("<b>why</b> <a href=\"https://example.invalid/\">here</a>"), buttons), 0);
    EXPECT_EQ(message, QStringLiteral("That's not a cat or a dog"));
    // It may quote a server: shown as it is, never as markup or a live link.
    EXPECT_EQ(informative, QStringLiteral("<b>why</b> <a href=\"https://example.invalid/\">here</a>"));

    // Drawn as the windows are: paper behind it, the default answer in the accent.
    keepRender(picture, QStringLiteral("alert-light"));
    ASSERT_FALSE(picture.isNull());
    const double ratio = picture.devicePixelRatio();
    // The picture is measured in device pixels and the box in logical ones: at a ratio of 2 the
    // picture is twice as wide as AlertBox::width.
    EXPECT_EQ(picture.width() / ratio, AlertBox::width);
    // A point this close to the corner lies clear of the texts and buttons, so it shows the bare
    // background.
    EXPECT_EQ(picture.pixelColor(2, 2).rgb(), theme.colour(Theme::paper).rgb());
    // Counts the pixels of exactly the accent colour down the middle column. More than 10 logical
    // pixels are wanted, so a thin line in that colour would not pass for a button.
    int accent = 0;
    for (int y = 0; y < picture.height(); ++y)
        accent += picture.pixelColor(picture.width() / 2, y).rgb() == theme.colour(Theme::berry).rgb();
    EXPECT_GT(accent, 10 * ratio) << "the prominent button";

    whenModal([](QWidget* modal) { press(modal, QStringLiteral("Cancel")); });
    EXPECT_EQ(dialogs.alert(QStringLiteral("m"), QStringLiteral("i"), buttons), 1);
    whenModal([](QWidget* modal) { modal->close(); });
    EXPECT_EQ(dialogs.alert(QStringLiteral("m"), QStringLiteral("i"), buttons), 1) << "closing is the cancel button";
    whenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.alert(QStringLiteral("m"), QStringLiteral("i"), buttons), 1) << "Escape is the cancel button";
    whenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Return); });
    EXPECT_EQ(dialogs.alert(QStringLiteral("m"), QStringLiteral("i"), buttons), 0) << "Return is the default";
}

TEST(QtDialogsTest, AQuestionWithASuppressionSwitchAnswersWhetherItWasTurnedOn)
{
    Theme theme;
    theme.setAppearance(Theme::Appearance::dark);
    const RoundedFont font = RoundedFont::choose();
    QtDialogs dialogs(theme, font);
    QImage picture;
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<AlertBox*>(modal);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->suppression(), nullptr);
        box->suppression()->click();
        // Waits out the whole slide and 50 ms more, so that the picture shows the switch at rest
        // and not halfway.
        QTest::qWait(ToggleSwitch::slideMs + 50);   // the knob has slid over
        picture = box->grab().toImage();
        press(modal, QStringLiteral("Not Now"));
    });
    const Dialogs::Answer answer = dialogs.ask(QStringLiteral("Remove this pet?"), QStringLiteral("Its photo goes too."),
                                               {QStringLiteral("Remove"), QStringLiteral("Not Now")},
                                               QStringLiteral("Don't ask again"));
    // The button and the switch are answered separately: suppressed is true even though the choice
    // was Not Now.
    EXPECT_EQ(answer.button, 1);
    EXPECT_TRUE(answer.suppressed);
    keepRender(picture, QStringLiteral("alert-dark-with-switch"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(2, 2).rgb(), theme.colour(Theme::paper).rgb());
}

TEST(QtDialogsTest, TheOpenPanelOffersPicturesAndAnswersTheChosenLocalFile)
{
    QTemporaryDir dir;
    // The space in the name shows whether URL escaping leaks into the answer, as the file is
    // selected through a QUrl.
    const QString file = dir.path() + QStringLiteral("/my cat.png");
    QImage(4, 4, QImage::Format_ARGB32).save(file);
    Theme theme;
    const RoundedFont font = RoundedFont::choose();
    QtDialogs dialogs(theme, font);
    QString title;
    QStringList filters;
    whenModal([&](QWidget* modal) {
        auto* panel = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(panel, nullptr);
        title = panel->windowTitle();
        filters = panel->nameFilters();
        panel->selectUrl(QUrl::fromLocalFile(file));
        // QFileDialog makes accept() protected; invoking it by name reaches the slot that QDialog
        // declares.
        QMetaObject::invokeMethod(panel, "accept");
    });
    const auto chosen = dialogs.chooseImage(QStringLiteral("Choose a photo of your cat or dog"));
    ASSERT_TRUE(chosen);
    // The path is turned back into a QString through UTF-16, so the comparison doesn't depend on
    // the locale's narrow encoding.
    EXPECT_EQ(QString::fromStdU16String(chosen->u16string()), file);
    EXPECT_EQ(title, QStringLiteral("Choose a photo of your cat or dog"));
    // Both extensions must sit in the one filter, so PNG and JPEG files are listed together
    // without a change of type.
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters[0].contains(QStringLiteral("*.png")));
    EXPECT_TRUE(filters[0].contains(QStringLiteral("*.jpg")));

    // A rejected panel answers with no value, not with an empty path.
    whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_FALSE(dialogs.chooseImage(QStringLiteral("Choose a photo of your hand")));
}

TEST(QtDialogsTest, TheOpenPanelStartsInPicturesThenWhereTheLastPhotoWas)
{
    QTemporaryDir home;
    // Saved so that they can be put back, because the environment belongs to the whole process and
    // other tests run in it.
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // On Linux, Qt reads the place of the Pictures folder from user-dirs.dirs in the config
    // folder. Without moving that too, the user's own setting could decide where the panel opens.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    Theme theme;
    const RoundedFont font = RoundedFont::choose();
    QtDialogs dialogs(theme, font);
    QStringList opened;
    // Opens the panel once and notes the folder it started in. An empty `file` cancels it; any
    // other is typed in and accepted.
    const auto choose = [&](const QString& file) {
        whenModal([&opened, file](QWidget* modal) {
            auto* panel = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(panel, nullptr);
            opened << QDir(panel->directory()).absolutePath();
            if (file.isEmpty()) {
                panel->reject();
                return;
            }
            // Typed as a whole path, the way a user may: the panel then needs no listing of its
            // folder, which it makes in the background, to take the file.
            auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // The field is found by the object name that Qt's own panel gives it, so this relies
            // on that panel being the one shown.
            ASSERT_NE(name, nullptr);
            name->setText(file);
            // Queued, so the panel accepts on a later turn of its event loop, after this callback
            // has returned.
            QMetaObject::invokeMethod(panel, "accept", Qt::QueuedConnection);
        });
        return dialogs.chooseImage(QStringLiteral("Choose a photo of your cat or dog"));
    };
    // No Pictures folder yet: home.
    EXPECT_FALSE(choose(QString()));
    // Made only after the first run, so the panel has to look for the folder anew when it opens
    // again.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Pictures")));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("cats")));
    const QString photo = home.filePath(QStringLiteral("cats/rex.png"));
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(photo));
    EXPECT_TRUE(choose(photo));
    // Cancelled, as only its starting folder matters: the photo chosen just before should have
    // moved it to cats.
    EXPECT_FALSE(choose(QString()));
    qputenv("HOME", oldHome);
    // qgetenv() gives a null array for a variable that was not set. Writing that back would leave
    // the variable set but empty, so it is removed instead.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
    const QString root = QDir(home.path()).absolutePath();
    // One entry per run, in order: home without a Pictures folder, then Pictures, then the folder
    // of the last photo.
    EXPECT_EQ(opened, (QStringList{root, root + QStringLiteral("/Pictures"), root + QStringLiteral("/cats")}));
}

TEST(QtDialogsTest, TheSavePanelPresetsTheNameAndAnswersTheChosenFile)
{
    Theme theme;
    const RoundedFont font = RoundedFont::choose();
    QtDialogs dialogs(theme, font);
    QString title;
    QStringList preset, filters;
    whenModal([&](QWidget* modal) {
        auto* panel = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(panel, nullptr);
        title = panel->windowTitle();
        // Read before accepting, this is the full path that the panel would answer if the user
        // changed nothing.
        preset = panel->selectedFiles();
        filters = panel->nameFilters();
        EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
        QMetaObject::invokeMethod(panel, "accept");
    });
    const QString name = QStringLiteral("Tessiv sensor test Latitude 7440 2026-05-04.wbtrace");
    const auto chosen = dialogs.chooseSaveFile(QStringLiteral("Save the sensor test"), name);
    EXPECT_EQ(title, QStringLiteral("Save the sensor test"));
    ASSERT_EQ(preset.size(), 1);
    // Only the end is compared, because the folder in front depends on where the panel opens.
    EXPECT_TRUE(preset[0].endsWith(QLatin1Char('/') + name)) << preset[0].toStdString();
    // Saving offers no choice of type: either there are no filters or just the catch-all one.
    EXPECT_TRUE(filters.isEmpty() || filters == QStringList{QStringLiteral("All Files (*)")});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(QString::fromStdU16String(chosen->u16string()), preset[0]);

    whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_FALSE(dialogs.chooseSaveFile(QStringLiteral("Save the sensor test"), name));
}

TEST(QtDialogsTest, RevealAsksTheFileManagerToShowTheFile)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "needs a session bus (run the tests through scripts/test)";
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    // A bus name has one primary owner, so a running file manager would keep the fake from taking
    // the name and might receive the request itself.
    if (bus.interface()->isServiceRegistered(service))
        GTEST_SKIP() << "a real file manager holds " << service.toStdString();
    FakeFileManager manager;
    // The object is registered before the name is claimed, so a call that comes as soon as the
    // name exists finds something to answer it.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(service));

    Theme theme;
    const RoundedFont font = RoundedFont::choose();
    // The file is not created, as only the request is checked. The dialogs object is a temporary
    // that is gone after this line, so the request can't depend on it living on.
    QtDialogs(theme, font).reveal("/tmp/saved trace.wbtrace");
    // The slot runs in this thread, so the event loop must turn before the call can arrive. A
    // timeout is left to the comparison below, which then shows an empty list.
    waitUntil([&] { return !manager.shown.isEmpty(); }, 2000);
    EXPECT_EQ(manager.shown, QStringList{QStringLiteral("file:///tmp/saved trace.wbtrace")});
    EXPECT_EQ(manager.startupId, QString());
    // The connection is shared by the process, so the name and the object are withdrawn in the
    // reverse order, before `manager` goes out of scope.
    bus.unregisterService(service);
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

#include "DialogsTest.moc"
