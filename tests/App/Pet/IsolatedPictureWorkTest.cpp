/*
 * Sends the same pictures through the worker program and through the work in this process and
 * expects equal results, failures included. photo() loads the fixtures with the pet cut-out's own
 * loader. A second test points the work at programs that give no usable answer and expects a
 * WorkerError.
 */
#include "App/Pet/IsolatedPictureWork.h"

#include "App/Pet/LazyVision.h"

#include <QColorSpace>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A failed load is reported with the file's name; the null image returned in its place avoids
// reading an empty optional.
QImage photo(const char* name)
{
    const auto picture = PetCutout::load(std::filesystem::path(TESSIV_FIXTURES) / "Vision" / name, 1024);
    EXPECT_TRUE(picture) << name;
    return picture.value_or(QImage());
}

}   // namespace

// The worker runs the very work the program would run itself, also with OpenCV's log written to
// its standard output.
TEST(IsolatedPictureWorkTest, TheWorkerAnswersWhatTheWorkWouldAnswerHere)
{
    ASSERT_FALSE(IsolatedPictureWork::standardProgram().isEmpty());
    const IsolatedPictureWork worker;
    const LazyVision vision;
    const VisionPictureWork here(vision);
    qputenv("OPENCV_LOG_LEVEL", "INFO");
    const auto quiet = qScopeGuard([] { qunsetenv("OPENCV_LOG_LEVEL"); });

    QImage cat = photo("cat.jpg");
    // setColorSpace tags the pixels without converting them, so both sides get a picture that
    // carries a wide-gamut profile.
    cat.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    const PetCutout::Result fromWorker = worker.cutOut(cat);
    const PetCutout::Result fromHere = here.cutOut(cat);
    EXPECT_TRUE(fromWorker.isCutout);
    EXPECT_EQ(fromWorker.species, Species::cat);
    EXPECT_EQ(fromWorker.isCutout, fromHere.isCutout);
    EXPECT_EQ(fromWorker.image, fromHere.image);

    // The palm photo widened to the left in its own background colour, so that the wrist is in it.
    const QImage palm = photo("hand-palm.jpg");
    QImage widened(800, 480, QImage::Format_ARGB32_Premultiplied);
    widened.fill(palm.pixel(600, 20));
    // The temporary painter ends with this statement, so nothing is painting on the image when it
    // is compared.
    QPainter(&widened).drawImage(160, 0, palm);
    EXPECT_EQ(worker.paintHand(widened), here.paintHand(widened));

    EXPECT_THROW((void)worker.cutOut(photo("fruits.jpg")), PetCutout::Failure);
    EXPECT_THROW((void)worker.paintHand(photo("fruits.jpg")), HandCutout::Failure);
}

TEST(IsolatedPictureWorkTest, AWorkerThatDoesNotAnswerIsAWorkerError)
{
    const QImage picture = photo("fruits.jpg");
    QTemporaryDir dir;
    // No program at all, a path in a fresh folder where nothing exists, and a program that runs
    // but only echoes its arguments.
    for (const QString& program : {QString(), dir.filePath(QStringLiteral("missing")), QStringLiteral("/bin/echo")}) {
        SCOPED_TRACE(program.toStdString());
        EXPECT_THROW((void)IsolatedPictureWork(program).cutOut(picture), IsolatedPictureWork::WorkerError);
    }
}
