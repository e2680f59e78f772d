/*
 * Turns the state of a test run and its sensor into one row of text and buttons, plus a live block
 * while the test runs. Signals from either source lead to refresh(), which rebuilds the row if its
 * look changed, updates the live block and lets pace() start or stop the timer. Timer ticks only
 * call showLive(), which reads the clock afresh. The buttons call the run directly and leave the
 * widgets alone; the display changes when the run signals a new phase.
 */
#include "App/Settings/SensorTestRows.h"

#include "App/Controls/BoxLayout.h"
#include "App/Controls/RoomRow.h"
#include "App/Controls/SoftButton.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "Kit/Clock.h"

#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The progress bar takes whole numbers, so the elapsed share is scaled to thousandths.
constexpr int progressSteps = 1000;

QString text(std::string_view view)
{
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

}   // namespace

// The phase decides the look; the sensor's status matters only when idle, where it picks the
// caption.
SensorTestRows::Look SensorTestRows::look(const SensorTestRun::Phase& phase, const LightSensor::Status& status)
{
    using Kind = SensorTestRun::Phase::Kind;
    const QString sun = QStringLiteral("sun.max.fill"), title = QStringLiteral("Sensor test");
    switch (phase.kind) {
    case Kind::running:
        return {sun, title, std::nullopt, Look::Control::stop};
    case Kind::done: {
        // A finished run without a result gets an empty caption and the exclamation mark, since
        // only a result whose checks all passed earns the checkmark.
        const QString summary = phase.result ? text(phase.result->summary()) : QString();
        if (phase.result && phase.result->allPassed())
            return {QStringLiteral("checkmark.circle.fill"), QStringLiteral("Sensor test passed"), summary, Look::Control::done};
        return {QStringLiteral("exclamationmark.circle.fill"), title, summary, Look::Control::done};
    }
    case Kind::failed:
        // A failed run shows its own message and offers Start again. Whether that button can be
        // pressed is settled separately in refresh().
        return {QStringLiteral("exclamationmark.circle.fill"), title, phase.message, Look::Control::start};
    case Kind::idle:
        break;
    }
    return {sun, title, idleCaption(status), Look::Control::start};
}

// The three watching states share one caption, so an idle row's look stays equal while the sensor
// moves between armed, covered and dark.
QString SensorTestRows::idleCaption(const LightSensor::Status& status)
{
    using Kind = LightSensor::Status::Kind;
    switch (status.kind) {
    case Kind::lidClosed:
        return QStringLiteral("Lid closed");
    case Kind::unavailable:
        return QStringLiteral("No light sensor");
    case Kind::off:
        return QStringLiteral("Turn on Cover the sensor in Petting first");
    case Kind::armed:
    case Kind::covered:
    case Kind::dark:
        break;
    }
    return QStringLiteral("A minute of covering and letting go, to see how this computer's sensor does");
}

bool SensorTestRows::canStart(const LightSensor::Status& status)
{
    using Kind = LightSensor::Status::Kind;
    // Lists the same three states that reach the common caption in idleCaption(); the two must
    // agree, or the row would invite a start that its button refuses.
    return status.kind == Kind::armed || status.kind == Kind::covered || status.kind == Kind::dark;
}

QString SensorTestRows::instruction(double elapsed)
{
    const std::optional<SensorTest::Step> step = SensorTest::step(elapsed);
    return step ? text(step->prompt) : QStringLiteral("Reading it back…");
}

int SensorTestRows::secondsLeft(double elapsed)
{
    // Rounding up shows 13 for 12.3 seconds left, and 0 only once the time is up. An elapsed time
    // that is not a number passes through max() and is caught below, where the full length is
    // shown.
    const double left = std::max(SensorTest::seconds - elapsed, 0.0);
    return std::isfinite(left) ? int(std::ceil(left)) : int(SensorTest::seconds);
}

QString SensorTestRows::secondsLeftText(double elapsed)
{
    return QString::number(secondsLeft(elapsed)) + QStringLiteral(" seconds left");
}

SensorTestRows::SensorTestRows(Theme& theme, const RoundedFont& font, SensorTestRun& run, const Clock& clock, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_font(font), m_run(run), m_clock(clock)
{
    auto* column = BoxLayout::column(this, RoomRow::spacing);

    m_live = new QWidget;
    auto* live = BoxLayout::column(m_live, liveSpacing, {liveIndent, 0, 0, 0});
    m_instruction = new ThemedLabel(theme, QString(), font.font(16, QFont::DemiBold), Theme::ink, ThemedLabel::Wrap::words);
    live->addWidget(m_instruction);
    m_progress = new QProgressBar;
    m_progress->setRange(0, progressSteps);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    live->addWidget(m_progress);
    m_seconds = new ThemedLabel(theme, QString(), font.font(12, QFont::Normal), Theme::inkSoft);
    live->addWidget(m_seconds);
    column->addWidget(m_live);

    m_timer = new QTimer(this);
    m_timer->setInterval(liveIntervalMs);
    connect(m_timer, &QTimer::timeout, this, [this] { showLive(); });
    connect(&m_run, &SensorTestRun::phaseChanged, this, [this] { refresh(); });
    connect(&m_run.sensor(), &LightSensor::statusChanged, this, [this] { refresh(); });
    // showLive() sets the progress bar's colours by hand, so a change of appearance has to run it
    // again.
    connect(&m_theme, &Theme::appearanceChanged, this, [this] { showLive(); });
    // Comes last because refresh() uses the live block, its labels and the timer, and builds the
    // first row.
    refresh();
}

SensorTestRows::~SensorTestRows() = default;

void SensorTestRows::refresh()
{
    const Look wanted = look(m_run.phase(), m_run.sensor().status());
    // Rebuilding only on a difference keeps the same button in place while the sensor's status
    // changes without altering the look. The null check forces the first build.
    if (!m_row || wanted != m_look)
        showRow(wanted);
    // The enabled state is not part of the look. After a failed test, for instance, closing the
    // lid leaves the look equal, yet Start must be disabled.
    if (m_start)
        m_start->setEnabled(canStart(m_run.sensor().status()));
    m_live->setVisible(m_run.phase().kind == SensorTestRun::Phase::Kind::running);
    showLive();
    pace();
}

void SensorTestRows::showRow(const Look& look)
{
    m_look = look;
    delete m_row;
    // Buttons the new look does not have must read as null: refresh() tests m_start before using
    // it, and the accessors hand these pointers out.
    m_start = m_stop = m_again = m_save = nullptr;
    QWidget* control = nullptr;
    switch (look.control) {
    case Look::Control::start:
        control = m_start = new SoftButton(m_theme, m_font, QStringLiteral("Start"));
        connect(m_start, &QAbstractButton::clicked, &m_run, &SensorTestRun::start);
        break;
    case Look::Control::stop:
        control = m_stop = new SoftButton(m_theme, m_font, QStringLiteral("Stop"));
        connect(m_stop, &QAbstractButton::clicked, &m_run, &SensorTestRun::cancel);
        break;
    case Look::Control::done: {
        // The row takes a single control, so the two buttons share a plain container.
        control = new QWidget;
        auto* buttons = BoxLayout::row(control, buttonSpacing);
        m_again = new SoftButton(m_theme, m_font, QStringLiteral("Again"));
        connect(m_again, &QAbstractButton::clicked, &m_run, &SensorTestRun::reset);
        buttons->addWidget(m_again, 0, Qt::AlignVCenter);
        m_save = new SoftButton(m_theme, m_font, QStringLiteral("Save…"), {true});
        connect(m_save, &QAbstractButton::clicked, &m_run, &SensorTestRun::save);
        buttons->addWidget(m_save, 0, Qt::AlignVCenter);
        break;
    }
    }
    m_row = new RoomRow(m_theme, m_font, look.symbol, look.title, look.caption, control);
    // The live block was added to the column first, so the row is inserted at 0 to stand above it,
    // also after a rebuild. The cast relies on the layout being the box column made in the
    // constructor.
    static_cast<QBoxLayout*>(layout())->insertWidget(0, m_row);
}

void SensorTestRows::showLive()
{
    const SensorTestRun::Phase& phase = m_run.phase();
    // The start time is read only for a running test; in other phases the hidden block keeps its
    // last contents.
    if (phase.kind != SensorTestRun::Phase::Kind::running)
        return;
    // Time comes from the clock rather than from counting ticks, so late ticks or a spell off
    // screen cause no drift.
    const double elapsed = m_clock.now() - phase.since;
    m_instruction->setText(instruction(elapsed));
    // A quarter of the test's length gives 0.25 * 1000 = 250; the clamp holds the bar full while
    // the run continues past the last step.
    m_progress->setValue(int(std::lround(std::clamp(elapsed / SensorTest::seconds, 0.0, 1.0) * progressSteps)));
    QPalette palette = m_progress->palette();
    palette.setColor(QPalette::Highlight, m_theme.colour(Theme::berry));
    palette.setColor(QPalette::Base, m_theme.colour(Theme::line));
    m_progress->setPalette(palette);
    m_seconds->setText(secondsLeftText(elapsed));
}

// The live block ticks only while a test runs and the rows are on screen.
void SensorTestRows::pace()
{
    const bool wanted = isVisible() && m_run.phase().kind == SensorTestRun::Phase::Kind::running;
    // Starting an active QTimer restarts its interval, so repeated refreshes could keep putting
    // off the next tick without this check.
    if (wanted && !m_timer->isActive())
        m_timer->start();
    else if (!wanted)
        m_timer->stop();
}

void SensorTestRows::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Brings the block up to date at once, since the timer was stopped while hidden and its first
    // tick is a full interval away.
    showLive();
    pace();
}

void SensorTestRows::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // When this widget or a parent is hidden, isVisible() is already false here, so pace() stops
    // the timer.
    pace();
}
