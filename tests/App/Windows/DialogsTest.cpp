#include "App/Windows/Dialogs.h"

#include "tests/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `act` on the modal dialog once it is up, from inside its own event loop.
void whenModal(std::function<void(QWidget*)> act)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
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
    QString startupId = QStringLiteral("unset");
public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startup)
    {
        shown = uris;
        startupId = startup;
    }
};

}   // namespace

TEST(QtDialogsTest, AnAlertAnswersThePressedButtonAndItsTexts)
{
    QtDialogs dialogs;
    QString message, informative;
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        message = box->text();
        informative = box->informativeText();
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        // The informative text may quote a server: never rich text, never a live link.
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            EXPECT_FALSE(label->openExternalLinks()) << label->text().toStdString();
        }
        press(modal, QStringLiteral("Choose Another Photo…"));
    });
    const QStringList buttons{QStringLiteral("Choose Another Photo…"), QStringLiteral("Cancel")};
    EXPECT_EQ(dialogs.alert(QStringLiteral("That's not a cat or a dog"), QStringLiteral("<b>why</b> <a href=\"https://example.invalid/\">here</a>"), buttons), 0);
    EXPECT_EQ(message, QStringLiteral("That's not a cat or a dog"));
    EXPECT_EQ(informative, QStringLiteral("<b>why</b> <a href=\"https://example.invalid/\">here</a>"));

    whenModal([](QWidget* modal) { press(modal, QStringLiteral("Cancel")); });
    EXPECT_EQ(dialogs.alert(QStringLiteral("m"), QStringLiteral("i"), buttons), 1);
    whenModal([](QWidget* modal) { modal->close(); });
    EXPECT_EQ(dialogs.alert(QStringLiteral("m"), QStringLiteral("i"), buttons), 1) << "closing is the cancel button";
}

TEST(QtDialogsTest, TheOpenPanelOffersPicturesAndAnswersTheChosenLocalFile)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/my cat.png");
    QImage(4, 4, QImage::Format_ARGB32).save(file);
    QtDialogs dialogs;
    QString title;
    QStringList filters;
    whenModal([&](QWidget* modal) {
        auto* panel = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(panel, nullptr);
        title = panel->windowTitle();
        filters = panel->nameFilters();
        panel->selectUrl(QUrl::fromLocalFile(file));
        QMetaObject::invokeMethod(panel, "accept");
    });
    const auto chosen = dialogs.chooseImage(QStringLiteral("Choose a photo of your cat or dog"));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(QString::fromStdU16String(chosen->u16string()), file);
    EXPECT_EQ(title, QStringLiteral("Choose a photo of your cat or dog"));
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters[0].contains(QStringLiteral("*.png")));
    EXPECT_TRUE(filters[0].contains(QStringLiteral("*.jpg")));

    whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_FALSE(dialogs.chooseImage(QStringLiteral("Choose a photo of your hand")));
}

TEST(QtDialogsTest, TheSavePanelPresetsTheNameAndAnswersTheChosenFile)
{
    QtDialogs dialogs;
    QString title;
    QStringList preset, filters;
    whenModal([&](QWidget* modal) {
        auto* panel = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(panel, nullptr);
        title = panel->windowTitle();
        preset = panel->selectedFiles();
        filters = panel->nameFilters();
        EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
        QMetaObject::invokeMethod(panel, "accept");
    });
    const QString name = QStringLiteral("Tessiv sensor test Latitude 7440 2026-05-04.wbtrace");
    const auto chosen = dialogs.chooseSaveFile(QStringLiteral("Save the sensor test"), name);
    EXPECT_EQ(title, QStringLiteral("Save the sensor test"));
    ASSERT_EQ(preset.size(), 1);
    EXPECT_TRUE(preset[0].endsWith(QLatin1Char('/') + name)) << preset[0].toStdString();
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
    if (bus.interface()->isServiceRegistered(service))
        GTEST_SKIP() << "a real file manager holds " << service.toStdString();
    FakeFileManager manager;
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(service));

    QtDialogs().reveal("/tmp/saved trace.wbtrace");
    waitUntil([&] { return !manager.shown.isEmpty(); }, 2000);
    EXPECT_EQ(manager.shown, QStringList{QStringLiteral("file:///tmp/saved trace.wbtrace")});
    EXPECT_EQ(manager.startupId, QString());
    bus.unregisterService(service);
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

#include "DialogsTest.moc"
