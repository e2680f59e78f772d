/*
 * Checks the views shared between windows: heading, buttons, link, text field and cushion. Layout
 * and colours are read after a view has been drawn on the stage, while the primary button is
 * driven by real clicks and keys in a window of its own. Dimmed states are compared with a colour
 * mixed from the ink and the paper at the view's own opacity. The field's border is drawn before
 * and after its focus animation, and the two pictures are compared at the same points.
 */
#include "App/Controls/Backdrop.h"
#include "App/Controls/Heading.h"
#include "App/Controls/LinkButton.h"
#include "App/Controls/PrimaryButton.h"
#include "App/Controls/RoomField.h"
#include "App/Controls/SoftButton.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"
#include "App/SignIn/Cushion.h"
#include "tests/App/Controls/Stage.h"
#include "tests/WaitUntil.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Fixes the light appearance, so colours do not depend on how the theme starts. Each test gets its
// own theme and font.
class SharedViewsTest : public testing::Test {
protected:
    SharedViewsTest() { theme.setAppearance(Theme::Appearance::light); }

    QColor colour(ThemeColour c) const { return theme.colour(c); }

    Theme theme;
    RoundedFont font = RoundedFont::choose();
};

}   // namespace

TEST_F(SharedViewsTest, AHeadingWrapsALongCaptionOntoCentredLines)
{
    const QString caption = QStringLiteral("Cover the light sensor with your hand. It's at the top of your screen, next to the camera, right above Dedur.");
    Heading heading(theme, font, QStringLiteral("Pet Dedur"), caption);
    renderOnStage(theme, heading, 300, QStringLiteral("heading"));
    const ThemedLabel* title = heading.title();
    const ThemedLabel* text = heading.caption();
    EXPECT_EQ(text->text(), caption);   // whole: wrapped, never cut
    const int line = QFontMetrics(text->font()).height();
    EXPECT_GE(text->height(), 3 * line);
    // The label is at least as tall as its text needs at this width, so no line is clipped.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so one is added to
    // reach the row below before the spacing.
    EXPECT_EQ(text->geometry().top(), title->geometry().bottom() + 1 + Heading::spacing);
    EXPECT_NEAR(title->geometry().center().x(), heading.width() / 2.0, 1);
    // The caption's label spans the heading.
    EXPECT_EQ(text->width(), heading.width());
}

TEST_F(SharedViewsTest, APrimaryButtonRunsItsActionByClickAndReturnUnlessBusy)
{
    // Declared before the window, so it outlives the button whose action counts into it.
    int runs = 0;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new PrimaryButton(theme, font, QStringLiteral("Send Code"), QStringLiteral("Sending…"), [&] { ++runs; });
    layout->addWidget(button);
    window.resize(300, 80);
    window.show();
    QApplication::setActiveWindow(&window);
    // Return is sent to the window below, not to the button, and keyboard handling depends on the
    // active window. Going on without it would make the key checks meaningless.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    EXPECT_EQ(button->button()->width(), button->width());   // the full width offered
    EXPECT_EQ(button->button()->geometry().top(), PrimaryButton::margin);
    QTest::mouseClick(button->button(), Qt::LeftButton);
    QTest::keyClick(&window, Qt::Key_Return);
    // One click and one Return. The count must then stay at 2 through the busy and the disabled
    // state.
    EXPECT_EQ(runs, 2);

    button->setBusy(true);
    EXPECT_EQ(button->button()->text(), QStringLiteral("Sending…"));
    QTest::mouseClick(button->button(), Qt::LeftButton);
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(runs, 2);

    button->setBusy(false);
    EXPECT_EQ(button->button()->text(), QStringLiteral("Send Code"));
    // Disabling a parent disables its children in Qt, so the button is off without being told
    // itself.
    window.setEnabled(false);   // disabled from outside
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(runs, 2);
}

TEST_F(SharedViewsTest, ABusyPrimaryButtonIsDimmedAndMayShowAnEmptyLabel)
{
    // The busy text is empty and there is no action; nothing in this test triggers one.
    PrimaryButton button(theme, font, QStringLiteral("Got It"), QString(), nullptr);
    button.setBusy(true);
    EXPECT_EQ(button.button()->text(), QString());
    const QImage image = renderOnStage(theme, button, 260, QStringLiteral("primary-busy"));
    // The middle of the 260 offered. A label would put letters here, but with none drawn the bare
    // fill can be read.
    const QColor fill = pixelOf(image, {130, button.height() / 2.0});
    EXPECT_TRUE(near(fill, blend(colour(Theme::berry), colour(Theme::paper), SoftButtonStyle::disabledOpacity), 4));
}

TEST_F(SharedViewsTest, ALinkInADisabledContainerIsDimmedAndIgnoresClicks)
{
    for (const bool enabled : {true, false}) {
        int runs = 0;
        QWidget container;
        auto* layout = new QVBoxLayout(&container);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* link = new LinkButton(theme, font, QStringLiteral("Or stroke it with the pointer"), [&] { ++runs; });
        layout->addWidget(link, 0, Qt::AlignCenter);
        // Set on the container, not the link: the link has to notice a state it inherits.
        container.setEnabled(enabled);
        const QImage image = renderOnStage(theme, container, 240, enabled ? QStringLiteral("link") : QStringLiteral("link-disabled"));
        QTest::mouseClick(link, Qt::LeftButton);
        EXPECT_EQ(runs, enabled ? 1 : 0);

        // The strongest ink of the text shows the opacity it was drawn at.
        const QColor berry = colour(Theme::berry);
        const QColor paper = colour(Theme::paper);
        // Starts at white, the largest sum of three channels, and falls to the darkest pixel found
        // in the link's area.
        int darkest = 255 * 3;
        for (int y = 0; y < link->height(); ++y)
            for (int x = 0; x < link->width(); ++x) {
                // The container is what stands on the stage, so the link's position in it is added
                // to reach the link's pixels.
                const QColor c = pixelOf(image, QPointF(link->pos()) + QPointF(x, y));
                darkest = std::min(darkest, c.red() + c.green() + c.blue());
            }
        const QColor expected = enabled ? berry : blend(berry, paper, LinkButton::disabledOpacity);
        // Compares sums of three channels, so 40 is about 13 per channel. Thin strokes may never
        // reach the full ink.
        EXPECT_NEAR(darkest, expected.red() + expected.green() + expected.blue(), 40) << enabled;
    }
}

TEST_F(SharedViewsTest, AFieldEasesItsBorderToTheAccentWhileFocused)
{
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(QStringLiteral("you@example.com"));
    RoomField field(theme, font, edit);
    // The field takes over the line edit it is given: it removes the frame and sets the font size.
    EXPECT_FALSE(edit->hasFrame());
    EXPECT_EQ(edit->font().pixelSize(), 15);
    const QImage plain = renderOnStage(theme, field, 280, QStringLiteral("field"));
    // pixelOf adds the margin and rounds, so 0.2 lands on the field's first row of pixels, and 1.2
    // further down lands on the second.
    const QPointF edge(field.width() / 2.0, 0.2);
    EXPECT_TRUE(near(pixelOf(plain, edge), colour(Theme::line), 10));
    EXPECT_EQ(field.geometry().height(), edit->sizeHint().height() + 2 * RoomField::paddingY);

    field.setFocused(true);
    QApplication::processEvents();
    // Read after one turn of events: a share already at 1 would mean the border had jumped.
    EXPECT_LT(field.focusShare(), 1);   // eased, not switched
    // Waits for exactly 1, so the second picture shows the finished border rather than a step on
    // the way.
    ASSERT_TRUE(waitUntil([&] { return field.focusShare() == 1; }, 1000));
    const QImage focused = renderOnStage(theme, field, 280, QStringLiteral("field-focused"));
    EXPECT_TRUE(near(pixelOf(focused, edge), colour(Theme::berry), 10));
    // Half a point deeper than the line: the second row of pixels is part accent now.
    const QPointF inside(field.width() / 2.0, 1.2);
    // Without focus the second row is already the field's surface.
    EXPECT_TRUE(near(pixelOf(plain, inside), colour(Theme::surface), 4));
    // Green is compared because the berry accent pulls it well below the surface's. A drop of more
    // than 40 shows that the border got thicker, not just recoloured.
    EXPECT_LT(pixelOf(focused, inside).green(), colour(Theme::surface).green() - 40);

    field.setFocused(false);
    // The way back must also end exactly at 0.
    ASSERT_TRUE(waitUntil([&] { return field.focusShare() == 0; }, 1000));
}

TEST_F(SharedViewsTest, TheCushionSeatsTheCatAndKeepsItsHeightWithoutIt)
{
    // The picture is dereferenced below, so a failed load has to stop the test here.
    ASSERT_TRUE(Cushion::dedur());
    // Compares addresses, not contents: both calls must return the same object.
    EXPECT_EQ(&Cushion::dedur(), &Cushion::dedur());   // drawn once, shared
    EXPECT_LE(std::max(Cushion::dedur()->width(), Cushion::dedur()->height()), Cushion::pictureSize);

    Cushion cushion(theme);
    const QImage image = renderOnStage(theme, cushion, Backdrop::diameter, QStringLiteral("cushion"));
    EXPECT_EQ(cushion.height(), Cushion::cushionHeight);
    const QRectF picture = cushion.pictureRect();
    EXPECT_DOUBLE_EQ(picture.height(), Cushion::petHeight);
    // The picture's lower edge sits petLift above the bottom of the cushion.
    EXPECT_DOUBLE_EQ(picture.bottom(), Cushion::cushionHeight - Cushion::petLift);
    EXPECT_NEAR(picture.center().x(), Backdrop::diameter / 2.0, 0.5);
    // The disc shades from the surface at the top to the wash at the bottom.
    EXPECT_TRUE(near(pixelOf(image, {64, 3}), colour(Theme::surface), 8));
    EXPECT_TRUE(near(pixelOf(image, {64, 125}), colour(Theme::wash), 8));

    // Without a picture the cushion must keep its height, so a layout around it does not move, and
    // report an empty picture rectangle.
    Cushion empty(theme, std::nullopt);
    const QImage bare = renderOnStage(theme, empty, Backdrop::diameter, QStringLiteral("cushion-empty"));
    EXPECT_EQ(empty.height(), Cushion::cushionHeight);
    EXPECT_TRUE(empty.pictureRect().isEmpty());
    // Under the cat's middle only the disc shows; the cushion's shadow lies below it.
    EXPECT_FALSE(near(pixelOf(image, picture.center()), pixelOf(bare, picture.center()), 10));
    const QColor shade = pixelOf(bare, {64, Cushion::cushionHeight - Cushion::shadowLift - 4});
    // The disc darkens downwards anyway, so the shadow has to be darker than the plain disc at 96,
    // on the same column. The bare cushion is used so that the cat cannot cover either point.
    EXPECT_LT(shade.lightness(), pixelOf(bare, {64, 96}).lightness());
}
