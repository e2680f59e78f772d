#include "App/Panel/NotchWindow.h"

#include "App/Panel/DragView.h"
#include "App/Pet/PetModel.h"
#include "App/Pet/ScreenSpace.h"
#include "Kit/Preferences.h"
#include "Platform/Defaults/Defaults.h"
#include "Platform/PanelWindow/Compositing.h"
#include "Platform/PanelWindow/PanelWindow.h"
#include "Platform/Screens/Screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace {

std::optional<std::size_t> primary()
{
    return Platform::Screens::primaryIndex();
}

}   // namespace

NotchWindow::NotchWindow(PetView::Services services, QObject* parent)
    : QObject(parent), m_services(services), m_panel(new DragView),
      m_petHeight(Preferences::petHeight(services.defaults)), m_position(Preferences::petPosition(services.defaults)),
      m_compositing(new Platform::PanelWindow::Compositing(this))
{
    // A floating tool panel above other windows, never focused, without frame, shadow or
    // background of its own.
    m_panel->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                            | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    m_panel->setAttribute(Qt::WA_TranslucentBackground);
    m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
    m_panel->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    m_panel->setWindowTitle(QStringLiteral("Tessiv"));
    auto* box = new QVBoxLayout(m_panel.get());
    box->setContentsMargins(0, 0, 0, 0);
    m_panel->winId();   // the native window exists before it is first shown, so its states apply at mapping

    QPointer self(this);
    m_panel->onDown = [self](QPointF p) { if (self) self->pressed(p); };
    m_panel->onDrag = [self](QPointF p) { if (self) self->dragMoved(p); };
    m_panel->onUp = [self] { if (self) self->released(); };
    m_panel->onVisible = [self](bool visible) {
        if (!self)
            return;
        self->m_services.model.setWindowVisible(visible);
        self->m_services.model.updateDrawing();
    };
    // Hidden until first shown; the model assumes a visible window until told otherwise.
    m_services.model.setWindowVisible(false);
    m_services.model.updateDrawing();

    rebuild();
    connect(m_compositing, &Platform::PanelWindow::Compositing::activeChanged, this, &NotchWindow::followCompositing);

    for (QScreen* s : QGuiApplication::screens())
        watch(s);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* s) { watch(s); layout(); });
    connect(qApp, &QGuiApplication::screenRemoved, this, &NotchWindow::layout);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &NotchWindow::layout);
    connect(&m_services.defaults, &Platform::Defaults::changed, this, &NotchWindow::applyPreferences);
    // A new picture has a new size; placed once the picture's other observers have seen it.
    connect(&m_services.model, &PetModel::spriteChanged, this, &NotchWindow::layout, Qt::QueuedConnection);
}

NotchWindow::~NotchWindow() = default;

QWidget* NotchWindow::panel() const
{
    return m_panel.get();
}

void NotchWindow::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &NotchWindow::layout);
    connect(screen, &QScreen::availableGeometryChanged, this, &NotchWindow::layout);
}

std::vector<NotchGeometry::Screen> NotchWindow::screens()
{
    std::vector<NotchGeometry::Screen> list;
    for (const Platform::Display& d : Platform::Screens::displays())
        list.push_back({ScreenSpace::fromQt(QRectF(d.geometry)), ScreenSpace::fromQt(QRectF(d.available)), d.isBuiltIn});
    return list;
}

std::optional<NotchGeometry::Screen> NotchWindow::screen()
{
    const std::vector<NotchGeometry::Screen> list = screens();
    if (const std::optional<std::size_t> i = NotchGeometry::homeScreen(list, primary()))
        return list[*i];
    return std::nullopt;
}

QSizeF NotchWindow::petSize() const
{
    return PetDrawing::bodySize(m_services.model.sprite().image, m_petHeight);
}

std::optional<QPointF> NotchWindow::home() const
{
    return NotchGeometry::home(screens(), primary(), m_petHeight);
}

std::optional<QPointF> NotchWindow::place(std::optional<QPointF> point, std::optional<QRectF> within) const
{
    return NotchGeometry::place(point, within, screens(), primary(), petSize(), m_petHeight);
}

void NotchWindow::rebuild()
{
    m_view.reset();
    m_view = std::make_unique<PetView>(m_services, m_petHeight, PetView::Use::panel, m_panel.get());
    m_panel->layout()->addWidget(m_view.get());
    followCompositing();
    layout();
}

void NotchWindow::followCompositing()
{
    // Without a compositor the clear pixels of a translucent window are black: the panel is cut
    // to what each frame draws instead.
    QWindow& window = *m_panel->windowHandle();
    if (m_compositing->isActive()) {
        m_view->onFrame = nullptr;
        Platform::PanelWindow::setShape(window, std::nullopt);
    } else {
        m_view->onFrame = [&window](const QImage& frame) { Platform::PanelWindow::setShape(window, frame); };
        Platform::PanelWindow::setShape(window, QImage());   // nothing shows before the first frame
    }
    m_view->update();
}

void NotchWindow::layout()
{
    const std::optional<QPointF> point = m_drag && m_drag->live ? m_drag->live : m_position;
    const std::optional<QPointF> f = place(point, std::nullopt);
    if (!f)
        return;   // no screen at all: the panel keeps its frame
    m_feet = *f;
    const QSizeF size = petSize();
    const QRectF frame = NotchGeometry::panelFrame(m_feet, size);
    // Qt places windows on whole units: the size rounds up and the corner is chosen so that the
    // canvas's feet land on the feet, within half a unit.
    const int width = static_cast<int>(std::ceil(frame.width()));
    const int height = static_cast<int>(std::ceil(frame.height()));
    const PetDrawing::Layout canvas = PetDrawing::layout(m_services.model.sprite().image, QSizeF(width, height), m_petHeight);
    const QPointF qtFeet = ScreenSpace::toQt(m_feet);
    const QRect geometry(static_cast<int>(std::lround(qtFeet.x() - canvas.feet.x())),
                         static_cast<int>(std::lround(qtFeet.y() - canvas.feet.y())), width, height);
    if (m_panel->geometry() != geometry)
        m_panel->setGeometry(geometry);
    m_view->update();
    m_services.model.setPetScreenRect(NotchGeometry::petRect(m_feet, size));
    updateInput();
}

void NotchWindow::updateInput()
{
    // The X server routes the clicks: over the pet while it shows, the whole panel during a
    // press, nowhere otherwise.
    QRect region;
    if (m_drag) {
        region = m_panel->rect();
    } else if (Preferences::showPet(m_services.defaults)) {
        const QRectF pet = ScreenSpace::toQt(m_services.model.petScreenRect());
        region = QRectF(pet.translated(-QPointF(m_panel->geometry().topLeft()))).toAlignedRect();
    }
    if (region == m_inputRegion)
        return;
    m_inputRegion = region;
    Platform::PanelWindow::setInputRegion(*m_panel->windowHandle(), region);
}

void NotchWindow::pressed(QPointF qtPointer)
{
    m_drag = Drag{ScreenSpace::fromQt(qtPointer), m_feet, std::nullopt};
    updateInput();
}

void NotchWindow::dragMoved(QPointF qtPointer)
{
    if (!m_drag)
        return;
    const QPointF m = ScreenSpace::fromQt(qtPointer);
    if (!m_drag->live && !NotchGeometry::isDrag(m_drag->mouse, m))
        return;
    m_services.model.setIsDragging(true);
    const std::optional<QRectF> target = NotchGeometry::dragTarget(m, m_feet, petSize(), screens(), primary());
    m_drag->live = place(m_drag->feet + (m - m_drag->mouse), target);
    layout();
}

void NotchWindow::released()
{
    if (!m_drag)
        return;
    const std::optional<QPointF> live = m_drag->live;
    m_drag.reset();
    m_services.model.setIsDragging(false);
    if (!live) {
        updateInput();
        return;
    }
    Preferences::setPetPosition(m_services.defaults, NotchGeometry::stored(*live, home()));
    m_position = Preferences::petPosition(m_services.defaults);
    layout();
}

void NotchWindow::applyPreferences()
{
    Platform::Defaults& defaults = m_services.defaults;
    if (const double height = Preferences::petHeight(defaults); height != m_petHeight) {
        m_petHeight = height;
        rebuild();
    }
    if (const std::optional<QPointF> position = Preferences::petPosition(defaults); position != m_position) {
        m_position = position;
        layout();
    }
    // The window keeps its opacity in 8 bits.
    if (const double opacity = Preferences::petOpacity(defaults); std::abs(m_panel->windowOpacity() - opacity) > 0.5 / 255)
        m_panel->setWindowOpacity(opacity);
    updateInput();
    if (m_isShown && Preferences::showPet(defaults)) {
        if (!m_panel->isVisible()) {
            // A window manager forgets a window's states when it is hidden: they go with every
            // show, as properties before the mapping and as requests after it.
            Platform::PanelWindow::keepOnAllWorkspaces(*m_panel->windowHandle());
            m_panel->show();
            Platform::PanelWindow::keepOnAllWorkspaces(*m_panel->windowHandle());
        }
    } else if (m_panel->isVisible()) {
        m_panel->hide();
    }
}
