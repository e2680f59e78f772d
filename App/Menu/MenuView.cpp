#include "App/Menu/MenuView.h"

#include "App/Drawing/ImageFilters.h"
#include "App/Controls/LevelBar.h"
#include "App/Pet/PetModel.h"
#include "App/Look/RoundedFont.h"
#include "App/Controls/SoftButton.h"
#include "App/Controls/SymbolIcon.h"
#include "App/Look/Symbols.h"
#include "App/Look/Theme.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Controls/ToggleSwitch.h"
#include "App/Services/Updates.h"
#include "Kit/Cloud/Account.h"
#include "Kit/Cloud/PetSync.h"
#include "Kit/Cloud/XPReporter.h"
#include "Kit/Pet/DefaultPet.h"
#include "Kit/Pet/PetStore.h"
#include "Kit/Preferences.h"
#include "Kit/Sensor/LightSensor.h"
#include "Platform/Defaults/Defaults.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr int fadeMs = 200;
constexpr int selectMs = 150;
constexpr double heartSize = 10;
constexpr int heartSpacing = 2;

QHBoxLayout* row(QWidget* owner, int spacing, QMargins margins = {})
{
    auto* layout = new QHBoxLayout(owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

QVBoxLayout* column(QWidget* owner, int spacing, QMargins margins = {})
{
    auto* layout = new QVBoxLayout(owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

QColor seeThrough(const Theme& theme, ThemeColour colour, double opacity)
{
    QColor c = theme.colour(colour);
    c.setAlphaF(float(opacity));
    return c;
}

// A round 26-point badge: the symbol in the accent on the wash.
SymbolIcon* bubble(Theme& theme, const QString& name)
{
    return new SymbolIcon(theme, name, {11, QFont::DemiBold, Theme::berry, Theme::wash}, QSize(MenuView::bubbleSide, MenuView::bubbleSide));
}

// A borderless text button: the footer's and the prompt's "Quit".
class TextButton : public QAbstractButton {
public:
    TextButton(Theme& theme, const QString& title, QFont font, ThemeColour colour, QWidget* parent = nullptr)
        : QAbstractButton(parent), m_theme(theme), m_colour(colour)
    {
        setText(title);
        setFont(font);
        setCursor(Qt::PointingHandCursor);
        connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return {int(std::ceil(metrics.horizontalAdvance(text()))) + 4, int(std::ceil(metrics.height())) + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setOpacity(isDown() ? 0.6 : 1);
        painter.setFont(font());
        painter.setPen(m_theme.colour(m_colour));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }

private:
    Theme& m_theme;
    ThemeColour m_colour;
};

// A plain button that is only a symbol in a frame it fills with its click area; dimmed when disabled.
class SymbolButton : public QAbstractButton {
public:
    SymbolButton(Theme& theme, const QString& name, QWidget* parent = nullptr)
        : QAbstractButton(parent), m_theme(theme), m_symbol(Symbols::named(name))
    {
        setFixedSize(MenuView::bubbleSide, MenuView::bubbleSide);
        setCursor(Qt::PointingHandCursor);
        connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_symbol)
            return;
        QPainter painter(this);
        painter.setOpacity(!isEnabled() ? SoftButtonStyle::disabledOpacity : isDown() ? 0.6 : 1);
        Symbols::paint(painter, *m_symbol, QRectF(rect()).center(), 14, QFont::DemiBold, m_theme.colour(Theme::inkSoft));
    }

private:
    Theme& m_theme;
    std::optional<Symbol> m_symbol;
};

// The preview's ground: a soft shadow under where the pet stands.
class PreviewStage : public QWidget {
public:
    PreviewStage(Theme& theme, QWidget* parent = nullptr) : QWidget(parent), m_theme(theme)
    {
        setFixedSize(MenuView::previewWidth, MenuView::previewHeight);
        connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(seeThrough(m_theme, Theme::ink, 0.1));
        painter.drawEllipse(QRectF((width() - 52) / 2.0, height() - 8, 52, 8));
    }

private:
    Theme& m_theme;
};

// A background painted across the whole widget: the header's wash-to-paper fade, or the footer's
// line along its top.
class Backing : public QWidget {
public:
    enum class Kind { fade, topLine };
    Backing(Theme& theme, Kind kind, QWidget* parent = nullptr) : QWidget(parent), m_theme(theme), m_kind(kind)
    {
        connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (m_kind == Kind::topLine) {
            painter.fillRect(QRect(0, 0, width(), 1), m_theme.colour(Theme::line));
            return;
        }
        QLinearGradient fade(0, 0, 0, height());
        fade.setColorAt(0, m_theme.colour(Theme::wash));
        fade.setColorAt(1, m_theme.colour(Theme::paper));
        painter.fillRect(rect(), fade);
    }

private:
    Theme& m_theme;
    Kind m_kind;
};

// The prompt's picture of the built-in pet: faded towards grey and a little see-through.
class PromptPortrait : public QWidget {
public:
    PromptPortrait(const QImage& image, QWidget* parent = nullptr) : QWidget(parent), m_image(image)
    {
        ImageFilters::saturate(m_image, 0.2);
        const double height = MenuView::promptPortraitHeight;
        setFixedSize(int(std::ceil(image.width() * height / std::max(1, image.height()))), int(height));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(0.8);
        painter.drawImage(QRectF(rect()), m_image);
    }

private:
    QImage m_image;
};

// The picture scaled to fit inside box, centred.
QRectF fitted(QSizeF picture, const QRectF& box)
{
    if (picture.isEmpty())
        return {};
    const QSizeF size = picture.scaled(box.size(), Qt::KeepAspectRatio);
    return {box.center() - QPointF(size.width(), size.height()) / 2, size};
}

}   // namespace

// Five hearts, the first ones filled.
class MenuView::Hearts : public QWidget {
public:
    Hearts(Theme& theme, QWidget* parent = nullptr)
        : QWidget(parent), m_theme(theme), m_full(Symbols::named(QStringLiteral("heart.fill"))),
          m_empty(Symbols::named(QStringLiteral("heart")))
    {
        const QSizeF one = (m_full ? m_full->size : QSizeF(1, 1)) * heartSize;
        m_step = one.width() + heartSpacing;
        setFixedSize(int(std::ceil(m_step * MenuContent::hearts - heartSpacing)), int(std::ceil(one.height())) + 2);
        connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    }
    void setFilled(int filled)
    {
        if (filled != m_filled) {
            m_filled = filled;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int i = 0; i < MenuContent::hearts; ++i) {
            const auto& symbol = i < m_filled ? m_full : m_empty;
            if (symbol)
                Symbols::paint(painter, *symbol, QPointF(i * m_step + symbol->size.width() * heartSize / 2, height() / 2.0),
                               heartSize, QFont::DemiBold, m_theme.colour(Theme::berry));
        }
    }

private:
    Theme& m_theme;
    std::optional<Symbol> m_full;
    std::optional<Symbol> m_empty;
    double m_step = 0;
    int m_filled = 0;
};

// One pet in the picker: its portrait in a circle with a ring while it is the one out, its name
// under it. The rings ease in and out.
class MenuView::Avatar : public QAbstractButton {
public:
    static constexpr int ring = 2;
    static constexpr int gap = 2;   // between the portrait and the outer ring's circle
    static constexpr int portraitSide = MenuView::avatarSide + 2 * gap;

    [[nodiscard]] static int tileHeight(const QFont& font) { return portraitSide + 4 + int(std::ceil(QFontMetricsF(font).height())); }

    Avatar(Theme& theme, const RoundedFont& font, std::optional<QImage> image, const MenuContent::Avatar& avatar,
           std::function<void()> choose, QWidget* parent = nullptr)
        : QAbstractButton(parent), m_theme(theme), m_image(std::move(image)), m_avatar(avatar),
          m_selectedFont(font.font(11, QFont::DemiBold)), m_plainFont(font.font(11, QFont::Medium)),
          m_selection(new QVariantAnimation(this))
    {
        m_shown = avatar.selected ? 1 : 0;
        setAccessibleName(avatar.accessibleName);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(MenuView::avatarNameWidth, tileHeight(m_selectedFont));
        m_selection->setDuration(selectMs);
        m_selection->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_selection, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_shown = v.toDouble();
            update();
        });
        connect(this, &QAbstractButton::clicked, this, std::move(choose));
        connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    }
    [[nodiscard]] const MenuContent::Avatar& avatar() const { return m_avatar; }
    void setAvatar(const MenuContent::Avatar& avatar)
    {
        if (avatar.selected != m_avatar.selected) {
            m_selection->stop();
            m_selection->setStartValue(m_shown);
            m_selection->setEndValue(avatar.selected ? 1.0 : 0.0);
            m_selection->start();
        }
        m_avatar = avatar;
        setAccessibleName(avatar.accessibleName);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        const QRectF outer((width() - portraitSide) / 2.0, 0, portraitSide, portraitSide);
        const QRectF circle = outer.adjusted(gap, gap, -gap, -gap);
        QPainterPath clip;
        clip.addEllipse(circle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.colour(Theme::wash));
        painter.drawPath(clip);
        if (m_image) {
            painter.save();
            painter.setClipPath(clip);
            const QRectF box = circle.adjusted(5, 5, -5, -5);
            painter.drawImage(fitted(m_image->deviceIndependentSize(), box), *m_image);
            painter.restore();
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(seeThrough(m_theme, Theme::berry, m_shown), ring));
        painter.drawEllipse(circle.adjusted(ring / 2.0, ring / 2.0, -ring / 2.0, -ring / 2.0));
        painter.setPen(QPen(seeThrough(m_theme, Theme::berry, 0.25 * m_shown), ring));
        painter.drawEllipse(outer.adjusted(ring / 2.0, ring / 2.0, -ring / 2.0, -ring / 2.0));

        const bool selected = m_avatar.selected;
        painter.setFont(selected ? m_selectedFont : m_plainFont);
        painter.setPen(m_theme.colour(selected ? Theme::ink : Theme::inkSoft));
        const QRectF name(0, portraitSide + 4, width(), height() - portraitSide - 4);
        const QString shown = QFontMetricsF(painter.font()).elidedText(m_avatar.name, Qt::ElideRight, width());
        painter.drawText(name, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shown);
    }

private:
    Theme& m_theme;
    std::optional<QImage> m_image;
    MenuContent::Avatar m_avatar;
    QFont m_selectedFont;
    QFont m_plainFont;
    double m_shown = 0;
    QVariantAnimation* m_selection;
};

// The picker's last tile: a dashed circle with a plus, or a spinner while a photo is imported.
class MenuView::AddTile : public QAbstractButton {
public:
    AddTile(Theme& theme, const RoundedFont& font, QWidget* parent = nullptr)
        : QAbstractButton(parent), m_theme(theme), m_plus(Symbols::named(QStringLiteral("plus"))),
          m_font(font.font(11, QFont::Medium)), m_spin(new QVariantAnimation(this))
    {
        setToolTip(QStringLiteral("Import a photo of your pet"));
        setAccessibleName(QStringLiteral("Add a pet from a photo"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(MenuView::avatarNameWidth, MenuView::avatarSide + 4 + int(std::ceil(QFontMetricsF(m_font).height())));
        m_spin->setStartValue(0.0);
        m_spin->setEndValue(360.0);
        m_spin->setDuration(900);
        m_spin->setLoopCount(-1);
        connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    }
    [[nodiscard]] bool isBusy() const { return m_busy; }
    void setBusy(bool busy)
    {
        m_busy = busy;
        setEnabled(!busy);
        if (busy)
            m_spin->start();
        else
            m_spin->stop();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        const QRectF square((width() - MenuView::avatarSide) / 2.0, 2, MenuView::avatarSide, MenuView::avatarSide);
        QPen dashed(seeThrough(m_theme, Theme::inkSoft, 0.5), 1.5);
        dashed.setDashPattern({4 / 1.5, 3 / 1.5});   // in units of the pen's width
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(square.adjusted(0.75, 0.75, -0.75, -0.75));
        if (m_busy) {
            painter.setPen(QPen(m_theme.colour(Theme::inkSoft), 2, Qt::SolidLine, Qt::RoundCap));
            const QRectF arc(square.center() - QPointF(8, 8), QSizeF(16, 16));
            painter.drawArc(arc, int(-m_spin->currentValue().toDouble() * 16), 270 * 16);
        } else if (m_plus) {
            Symbols::paint(painter, *m_plus, square.center(), 15, QFont::Bold, m_theme.colour(Theme::berry));
        }
        painter.setFont(m_font);
        painter.setPen(m_theme.colour(Theme::inkSoft));
        painter.drawText(QRectF(0, square.bottom() + 4, width(), height()), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Add"));
    }

private:
    Theme& m_theme;
    std::optional<Symbol> m_plus;
    QFont m_font;
    bool m_busy = false;
    QVariantAnimation* m_spin;
};

// The away notice: a honey-tinted card saying that XP is cut and how to undo it. It fades in and out.
class MenuView::AfkNotice : public QWidget {
public:
    AfkNotice(Theme& theme, const RoundedFont& font, QWidget* parent = nullptr)
        : QWidget(parent), m_theme(theme), m_opacity(new QGraphicsOpacityEffect(this)),
          m_fade(new QPropertyAnimation(m_opacity, "opacity", this))
    {
        auto* layout = row(this, 9, {11, 8, 11, 8});
        auto* symbol = new QWidget;
        auto* symbolColumn = column(symbol, 0, {0, 1, 0, 0});
        symbolColumn->addWidget(new SymbolIcon(theme, QStringLiteral("moon.zzz.fill"), {13, QFont::DemiBold, Theme::caution}, QSize(15, 15)));
        symbolColumn->addStretch();
        layout->addWidget(symbol, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new ThemedLabel(theme, QStringLiteral("AFK detected, XP cut to 1/10"), font.font(12, QFont::Bold), Theme::caution));
        m_hint = new ThemedLabel(theme, QString(), font.font(11, QFont::Medium), Theme::inkSoft, ThemedLabel::Wrap::words);
        texts->addWidget(m_hint);
        layout->addLayout(texts, 1);
        m_opacity->setOpacity(1);
        setGraphicsEffect(m_opacity);
        m_fade->setDuration(fadeMs);
        connect(m_fade, &QPropertyAnimation::finished, this, [this] {
            if (m_opacity->opacity() == 0)
                hide();
        });
        connect(&m_theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    }
    [[nodiscard]] const ThemedLabel& hint() const { return *m_hint; }
    void present(const std::optional<QString>& hint)
    {
        if (hint)
            m_hint->setText(*hint);
        setAccessibleName(QStringLiteral("AFK detected, XP cut to 1/10, ") + m_hint->text());
        const bool wanted = hint.has_value();
        // Off screen the change is made at once; on screen it fades.
        if (!window()->isVisible()) {
            m_fade->stop();
            m_opacity->setOpacity(1);
            setVisible(wanted);
            m_wanted = wanted;
            return;
        }
        if (wanted == m_wanted)
            return;
        if (wanted)
            show();
        m_fade->stop();
        m_fade->setStartValue(m_opacity->opacity());
        m_fade->setEndValue(wanted ? 1.0 : 0.0);
        m_fade->start();
        m_wanted = wanted;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(seeThrough(m_theme, Theme::honey, 0.16));
        painter.drawRoundedRect(QRectF(rect()), 11, 11);
    }

private:
    Theme& m_theme;
    ThemedLabel* m_hint;
    QGraphicsOpacityEffect* m_opacity;
    QPropertyAnimation* m_fade;
    bool m_wanted = false;
};

MenuView::MenuView(Services services, Actions actions, QWidget* parent)
    : QWidget(parent), m_services(services), m_actions(std::move(actions))
{
    setFixedWidth(width);
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = column(this, 0);
    m_signedIn = buildSignedIn();
    m_signedOut = buildSignedOut();
    layout->addWidget(m_signedIn);
    layout->addWidget(m_signedOut);

    PetModel& model = m_services.pet.model;
    const auto refreshing = [this] { refresh(); };
    connect(&model, &PetModel::spriteChanged, this, refreshing);
    connect(&model, &PetModel::happinessChanged, this, refreshing);
    connect(&model, &PetModel::moodLabelChanged, this, refreshing);
    connect(&model, &PetModel::importingChanged, this, refreshing);
    connect(&model.store(), &PetStore::petsChanged, this, [this] {
        m_picturesStale = true;
        refresh();
    });
    connect(&model.sensor(), &LightSensor::statusChanged, this, refreshing);
    connect(&m_services.account, &Account::stateChanged, this, refreshing);
    connect(&m_services.sync, &PetSync::petsChanged, this, refreshing);
    connect(&m_services.sync, &PetSync::liveXPChanged, this, refreshing);
    connect(&m_services.xp, &XPReporter::afkChanged, this, refreshing);
    connect(&m_services.updates, &Updates::canCheckChanged, this, refreshing);
    connect(&m_services.pet.defaults, &Platform::Defaults::changed, this, refreshing);
    connect(&m_services.theme, &Theme::appearanceChanged, this, qOverload<>(&QWidget::update));
    refresh();
}

MenuView::~MenuView() = default;

const std::optional<QImage>& MenuView::portrait()
{
    if (!m_portrait)
        m_portrait = DefaultPet::image(portraitPixels);
    return *m_portrait;
}

QWidget* MenuView::buildSignedIn()
{
    auto* panel = new QWidget;
    auto* layout = column(panel, 0);
    layout->addWidget(buildHeader());

    auto* content = new QWidget;
    auto* contentColumn = column(content, 14, {16, 16, 16, 16});
    m_afk = new AfkNotice(m_services.theme, m_services.font);
    m_afk->hide();
    contentColumn->addWidget(m_afk);

    auto* picker = new QScrollArea;
    picker->setFrameShape(QFrame::NoFrame);
    picker->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    picker->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    picker->setWidgetResizable(true);
    picker->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget;
    strip->setAutoFillBackground(false);
    m_pickerRow = row(strip, 10, {0, 2, 0, 2});
    m_add = new AddTile(m_services.theme, m_services.font);
    connect(m_add, &QAbstractButton::clicked, this, [this] { m_services.pet.model.importWithPanel(); });
    m_pickerRow->addWidget(m_add, 0, Qt::AlignVCenter);
    m_pickerRow->addStretch();
    picker->setWidget(strip);
    picker->setFixedHeight(std::max(m_add->height(), Avatar::tileHeight(m_services.font.font(11, QFont::DemiBold))) + 4);
    contentColumn->addWidget(picker);

    auto* switches = new QWidget;
    auto* switchColumn = column(switches, 10);
    switchColumn->addWidget(switchRow(QStringLiteral("eye.fill"), m_showPet, m_showTitle, Preferences::showPetKey));
    switchColumn->addWidget(switchRow(QStringLiteral("waveform"), m_purr, m_soundTitle, Preferences::purrKey));
    m_wandered = new QWidget;
    auto* wandered = row(m_wandered, 10);
    wandered->addWidget(bubble(m_services.theme, QStringLiteral("hand.draw")));
    wandered->addWidget(new ThemedLabel(m_services.theme, QStringLiteral("Wandered off"), m_services.font.font(13, QFont::Medium), Theme::ink));
    wandered->addStretch();
    auto* recenter = new SoftButton(m_services.theme, m_services.font, QStringLiteral("Recenter"));
    // The pet's window follows the preference back home.
    connect(recenter, &QAbstractButton::clicked, this,
            [this] { m_services.pet.defaults.setString(Preferences::petPositionKey, QString()); });
    wandered->addWidget(recenter);
    switchColumn->addWidget(m_wandered);
    contentColumn->addWidget(switches);

    m_warning = new QWidget;
    auto* warning = row(m_warning, 6);
    warning->addWidget(new SymbolIcon(m_services.theme, QStringLiteral("exclamationmark.circle.fill"), {12, QFont::Medium, Theme::alarm},
                                      QSize(14, 14)));
    m_warningText = new ThemedLabel(m_services.theme, QString(), m_services.font.font(12, QFont::Medium), Theme::alarm);
    warning->addWidget(m_warningText);
    warning->addStretch();
    contentColumn->addWidget(m_warning);

    layout->addWidget(content);
    layout->addWidget(buildFooter());
    return panel;
}

QWidget* MenuView::buildHeader()
{
    auto* header = new Backing(m_services.theme, Backing::Kind::fade);
    auto* layout = row(header, 12, {14, 12, 14, 10});
    auto* stage = new PreviewStage(m_services.theme);
    auto* preview = new PetView(m_services.pet, previewPetHeight, PetView::Use::preview, stage);
    preview->setGeometry(stage->rect());
    layout->addWidget(stage, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    texts->addStretch();
    m_name = new ThemedLabel(m_services.theme, QString(), m_services.font.font(18, QFont::Bold), Theme::ink);
    texts->addWidget(m_name);
    m_moodRow = new QWidget;
    auto* mood = row(m_moodRow, 2);
    m_hearts = new Hearts(m_services.theme);
    mood->addWidget(m_hearts, 0, Qt::AlignVCenter);
    mood->addSpacing(5 - 2);   // the label stands 5 further off than the row's spacing
    m_mood = new ThemedLabel(m_services.theme, QString(), m_services.font.font(12, QFont::Medium), Theme::inkSoft);
    mood->addWidget(m_mood, 1, Qt::AlignVCenter);
    texts->addWidget(m_moodRow);
    m_levelHolder = new QWidget;
    column(m_levelHolder, 0, {0, 2, 0, 0});
    m_levelHolder->hide();
    texts->addWidget(m_levelHolder);
    texts->addStretch();
    layout->addLayout(texts, 1);
    return header;
}

QWidget* MenuView::buildFooter()
{
    auto* footer = new Backing(m_services.theme, Backing::Kind::topLine);
    auto* layout = row(footer, 8, {16, 12, 16, 12});
    auto* settings = new SoftButton(m_services.theme, m_services.font, QStringLiteral("Settings"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAbstractButton::clicked, this, [this] {
        closePanel();
        if (m_actions.openSettings)
            m_actions.openSettings();
    });
    layout->addWidget(settings, 0, Qt::AlignVCenter);
    layout->addStretch();
    auto* update = new SymbolButton(m_services.theme, QStringLiteral("arrow.down.circle"));
    update->setToolTip(QStringLiteral("Check for Updates…"));
    update->setAccessibleName(QStringLiteral("Check for Updates"));
    connect(update, &QAbstractButton::clicked, this, [this] {
        closePanel();
        if (m_actions.checkForUpdates)
            m_actions.checkForUpdates();
    });
    m_updateButton = new QWidget;
    auto* updateRow = row(m_updateButton, 0, {0, 0, 6, 0});
    updateRow->addWidget(update);
    layout->addWidget(m_updateButton, 0, Qt::AlignVCenter);
    auto* quit = new TextButton(m_services.theme, QStringLiteral("Quit"), m_services.font.font(13, QFont::DemiBold), Theme::inkSoft);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAbstractButton::clicked, this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
    layout->addWidget(quit, 0, Qt::AlignVCenter);
    return footer;
}

QWidget* MenuView::buildSignedOut()
{
    auto* prompt = new QWidget;
    auto* layout = column(prompt, 12, {0, 22, 0, 22});
    if (const auto& picture = portrait())
        layout->addWidget(new PromptPortrait(*picture), 0, Qt::AlignHCenter);
    auto* title = new ThemedLabel(m_services.theme, QStringLiteral("Sign in to wake your pet"), m_services.font.font(15, QFont::DemiBold), Theme::ink);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto* signIn = new SoftButton(m_services.theme, m_services.font, QStringLiteral("Sign In…"), SoftButtonStyle{true});
    connect(signIn, &QAbstractButton::clicked, this, [this] {
        closePanel();
        if (m_actions.signIn)
            m_actions.signIn();
    });
    layout->addWidget(signIn, 0, Qt::AlignHCenter);
    auto* quit = new TextButton(m_services.theme, QStringLiteral("Quit"), m_services.font.font(12, QFont::DemiBold), Theme::inkSoft);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAbstractButton::clicked, this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
    layout->addWidget(quit, 0, Qt::AlignHCenter);
    return prompt;
}

QWidget* MenuView::switchRow(const QString& symbol, ToggleSwitch*& toggle, ThemedLabel*& title, QLatin1StringView key)
{
    auto* line = new QWidget;
    auto* layout = row(line, 10);
    layout->addWidget(bubble(m_services.theme, symbol));
    title = new ThemedLabel(m_services.theme, QString(), m_services.font.font(13, QFont::Medium), Theme::ink);
    layout->addWidget(title, 1);
    toggle = new ToggleSwitch(m_services.theme, QString());
    // Only the user's flip writes the preference; a preference changed elsewhere only shows.
    connect(toggle, &QAbstractButton::clicked, this, [this, key](bool on) { m_services.pet.defaults.setBoolean(key, on); });
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return line;
}

MenuFacts MenuView::facts() const
{
    const PetModel& model = m_services.pet.model;
    const Platform::Defaults& defaults = m_services.pet.defaults;
    MenuFacts facts;
    facts.account = m_services.account.state().kind;
    facts.petName = model.sprite().name;
    facts.species = model.sprite().species;
    facts.happiness = model.happiness();
    facts.moodLabel = model.moodLabel();
    facts.importing = model.importing();
    facts.sensor = model.sensor().status();
    facts.afk = m_services.xp.afk();
    const std::vector<Pet>& pets = model.store().pets();
    for (const Pet& pet : pets)
        facts.pets.push_back({pet.id, pet.name});
    facts.activePet = menuActivePet(Preferences::activePet(defaults), pets);
    facts.level = m_services.sync.level(facts.activePet);
    facts.showPet = defaults.boolean(Preferences::showPetKey);
    facts.purr = defaults.boolean(Preferences::purrKey);
    facts.petPosition = defaults.string(Preferences::petPositionKey).value_or(QString());
    // Builds without an update feed have no updater to ask.
    facts.hasUpdater = m_services.updates.controller() != nullptr;
    facts.canCheckForUpdates = m_services.updates.canCheck();
    return facts;
}

void MenuView::refresh()
{
    present(menuContent(facts()));
}

void MenuView::present(const MenuContent& content)
{
    m_signedIn->setVisible(content.signedIn);
    m_signedOut->setVisible(!content.signedIn);
    if (content.signedIn) {
        m_name->setText(content.name);
        m_hearts->setFilled(content.filledHearts);
        m_mood->setText(content.moodLabel);
        m_moodRow->setAccessibleName(content.moodAccessibleName);
        if (content.level) {
            if (!m_level) {
                m_level = new LevelBar(m_services.theme, m_services.font, *content.level, LevelBar::Layout::stacked);
                m_levelHolder->layout()->addWidget(m_level);
            }
            m_level->setLevel(*content.level);
        }
        m_levelHolder->setVisible(content.level.has_value());
        m_afk->present(content.afkHint);
        rebuildPicker(content);
        m_add->setBusy(content.importing);
        m_showTitle->setText(content.showTitle);
        m_showPet->setAccessibleName(content.showTitle);
        m_showPet->setChecked(content.showPet);
        m_soundTitle->setText(content.soundTitle);
        m_purr->setAccessibleName(content.soundTitle);
        m_purr->setChecked(content.purr);
        m_wandered->setVisible(content.wanderedOff);
        if (content.sensorWarning)
            m_warningText->setText(*content.sensorWarning);
        m_warning->setVisible(content.sensorWarning.has_value());
        m_updateButton->setVisible(content.updateIcon != MenuContent::UpdateIcon::none);
        m_updateButton->setEnabled(content.updateIcon == MenuContent::UpdateIcon::enabled);
    }
    m_content = content;
    adjustSize();
}

void MenuView::rebuildPicker(const MenuContent& content)
{
    const bool sameList = !m_picturesStale && m_avatars.size() == content.avatars.size()
                          && std::equal(m_avatars.begin(), m_avatars.end(), content.avatars.begin(),
                                        [](const Avatar* shown, const MenuContent::Avatar& wanted) {
                                            return shown->avatar().pet == wanted.pet && shown->avatar().name == wanted.name;
                                        });
    if (sameList) {
        for (std::size_t i = 0; i < m_avatars.size(); ++i)
            m_avatars[i]->setAvatar(content.avatars[i]);
        return;
    }
    for (Avatar* avatar : m_avatars)
        delete avatar;
    m_avatars.clear();
    PetStore& store = m_services.pet.model.store();
    int at = 0;
    for (const MenuContent::Avatar& wanted : content.avatars) {
        std::optional<QImage> image = wanted.pet ? store.image(*wanted.pet) : portrait();
        auto* avatar = new Avatar(m_services.theme, m_services.font, std::move(image), wanted,
                                  [this, pet = wanted.pet] { m_services.pet.model.choose(pet); });
        m_pickerRow->insertWidget(at++, avatar, 0, Qt::AlignVCenter);
        m_avatars.push_back(avatar);
    }
    m_picturesStale = false;
}

void MenuView::closePanel()
{
    QWidget* host = window();
    if (host->isVisible())
        host->hide();
}

void MenuView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), m_services.theme.colour(Theme::paper));
}

QWidget* MenuView::afkNotice() const
{
    return m_afk;
}

QWidget* MenuView::addTile() const
{
    return m_add;
}

std::vector<QWidget*> MenuView::avatars() const
{
    return {m_avatars.begin(), m_avatars.end()};
}
