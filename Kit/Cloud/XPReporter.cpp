/*
 * Counts petted time, reports it to the backend and shows an estimate of the XP until the replies
 * come. tick() adds each step to the unsent seconds and, while estimating, to the estimate, then
 * calls report() when one is due. report() moves both in flight, and settle() takes the estimate
 * out again or, after a tooSoon refusal, puts both back. Ticks should come in time order, since
 * each is measured from the one before.
 */
#include "Kit/Cloud/XPReporter.h"

#include "Kit/Cloud/Attempt.h"
#include "Kit/Cloud/CloudBackend.h"
#include "Kit/Cloud/CloudError.h"
#include "Kit/Observable.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double tolerance = 0.000001;   // for rounding doubles to whole numbers
constexpr double maxStep = 0.5;          // petted seconds a tick may count, however long it was
constexpr double streakBreak = 3;        // seconds not petted that end a streak
constexpr double fullRate = 300;         // seconds of a streak earning 1 XP a second; then 0.1
constexpr double slowRate = 0.1;
constexpr std::int64_t maxSeconds = 60;  // in one report
// A report at least this long that gained nothing means the service awards nothing now, so the
// estimate stops until a reply says otherwise.
constexpr std::int64_t telling = 8;

// The tolerance catches sums that fall just short: ten steps of 0.1 add up to slightly less than 1
// and still count as 1.
std::int64_t whole(double value)
{
    return static_cast<std::int64_t>(std::floor(value + tolerance));
}

}   // namespace

XPReporter::XPReporter(CloudBackend& backend, std::function<std::vector<Uuid>()> petIDs, QObject* parent)
    : QObject(parent)
    , m_backend(backend)
    , m_petIDs(std::move(petIDs))
{
}

double XPReporter::xp(double from, double to)
{
    // For the stretch from 299.8 to 300.3 this gives 0.2 at the full rate plus 0.1 times 0.3, so
    // 0.23.
    return std::max(0.0, std::min(to, fullRate) - std::max(from, 0.0))
        + slowRate * std::max(0.0, to - std::max(from, fullRate));
}

void XPReporter::setIsEnabled(bool enabled)
{
    m_isEnabled = enabled;
    if (!enabled)
        reset();
}

void XPReporter::reset()
{
    // m_sent and m_shown are not reset, so a late reply still cannot replace a newer one.
    ++m_enabling;
    m_pettedSeconds = 0;
    m_lastSent.reset();
    m_countingSince.reset();
    m_lastTick.reset();
    m_streak = 0;
    m_idle = std::numeric_limits<double>::infinity();
    m_guessed = 0;
    m_guessedInFlight = 0;
    m_guessing = true;
    // Assignments, announced like every other.
    Observable::announce(this, m_liveXP, 0.0, &XPReporter::liveXPChanged);
    Observable::announce(this, m_afk, false, &XPReporter::afkChanged);
}

double XPReporter::streakSoFar() const
{
    // m_streak is the part already reported; it counts only while fewer than 3 seconds have gone
    // unpetted since the last report.
    return m_pettedSeconds + (m_idle < streakBreak ? m_streak : 0);
}

void XPReporter::publishLiveXP(double estimate)
{
    Observable::publish(this, m_liveXP, std::floor(estimate + tolerance), &XPReporter::liveXPChanged);
}

void XPReporter::tick(bool petted, Date now)
{
    if (!m_isEnabled)
        return;
    if (m_lastTick) {
        const double dt = std::max(0.0, now - *m_lastTick);
        if (!petted) {
            m_idle += dt;
        } else {
            // After a gap of 2 seconds, 0.5 counts as petted and 1.5 as idle.
            const double step = std::min(dt, maxStep);
            if (!m_countingSince)
                m_countingSince = m_lastTick;
            m_pettedSeconds += step;
            m_idle += dt - step;
            estimate(step);
        }
    }
    Observable::publish(this, m_afk, streakSoFar() > fullRate, &XPReporter::afkChanged);
    if (m_pettedSeconds >= 1) {
        const bool open = !m_countingSince || now - *m_countingSince < interval;
        // While petting goes on, a report waits until interval has passed since counting began;
        // once it stops, the rest goes as soon as minGap allows.
        const bool due = petted ? !open : !m_lastSent || now - *m_lastSent >= minGap;
        if (due)
            report(now, petted);
    }
    m_lastTick = now;
}

void XPReporter::estimate(double step)
{
    if (!m_guessing || m_petIDs().empty())
        return;
    const double total = streakSoFar();
    // tick() has added the step already, so the stretch began at total - step.
    const double gained = xp(total - step, total);
    m_guessed += gained;
    publishLiveXP(m_guessed + m_guessedInFlight);
    const std::int64_t before = whole(m_earned);
    m_earned += gained;
    const std::int64_t after = whole(m_earned);
    if (after > before && onGain)
        onGain(after - before);
}

void XPReporter::report(Date now, bool petted)
{
    // Of 75.4 seconds, 60 are sent and 15.4 stay for the next report.
    const std::int64_t seconds = std::min(maxSeconds, whole(m_pettedSeconds));
    m_pettedSeconds = std::max(0.0, m_pettedSeconds - static_cast<double>(seconds));
    m_lastSent = now;
    m_countingSince = petted ? std::optional(now) : std::nullopt;
    std::vector<Uuid> petIDs = m_petIDs();
    const double guessed = std::exchange(m_guessed, 0.0);
    // Without pets the seconds taken above are dropped, not sent later.
    if (petIDs.empty()) {
        publishLiveXP(m_guessedInFlight);
        return;
    }
    // Keeps the streak and idle time as they were, for settle() to restore if the service refuses
    // the report as too soon.
    Report sending{std::move(petIDs), seconds, guessed, 0, m_enabling, m_streak, m_idle};
    m_streak = (m_idle >= streakBreak ? 0 : m_streak) + static_cast<double>(seconds);
    m_idle = 0;
    m_guessedInFlight += guessed;
    sending.sequence = ++m_sent;
    m_inFlight = TaskHandle::start(this, [this, sending = std::move(sending)]() mutable {
        return send(std::move(sending));
    });
}

QCoro::Task<> XPReporter::send(Report report)
{
    // The reporter may be destroyed during the wait; then settle() must not run.
    QPointer self(this);
    QCoro::Task<Attempt<std::vector<PettingResult>>> sending
        = attempt(m_backend.reportPetting(report.petIDs, report.seconds));
    const Attempt<std::vector<PettingResult>> reply = co_await std::move(sending);
    if (self)
        settle(report, reply);
}

void XPReporter::settle(const Report& report, const Attempt<std::vector<PettingResult>>& reply)
{
    // A report made before the last switch-off belongs to the time before it: its estimate left
    // with the reset, and nothing of it may come back into what is counted now.
    const bool current = report.enabling == m_enabling;
    if (current)
        m_guessedInFlight = std::max(0.0, m_guessedInFlight - report.guessed);
    if (const auto& results = reply.value) {
        m_guessing = report.seconds < telling
            || std::any_of(results->begin(), results->end(), [](const PettingResult& r) { return r.xpGained != 0; });
        // Replies can arrive out of order; an older one must not replace a newer result.
        if (m_shown < report.sequence) {
            m_shown = report.sequence;
            Observable::announce(this, m_latest, *results, &XPReporter::latestChanged);
            if (onReport) {
                QPointer self(this);
                onReport(*results);
                if (!self)
                    return;
            }
        }
    } else if (CloudError::from(reply.failure).kind() == CloudError::Case::tooSoon) {
        if (current) {
            m_pettedSeconds += static_cast<double>(report.seconds);
            m_guessed += report.guessed;
            // A later report has built its streak on this one, so only the latest can be undone.
            if (m_sent == report.sequence) {
                m_streak = report.streakBefore;
                m_idle += report.idleBefore;
            }
        }
    } else {
        m_guessing = false;
    }
    if (!m_guessing)
        m_guessed = 0;
    publishLiveXP(m_guessed + m_guessedInFlight);
}
