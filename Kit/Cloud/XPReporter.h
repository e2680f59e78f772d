#pragma once

// Turns petting time into XP reports. The pet model's tick says whether the user is petting in a
// way that counts; the reporter counts at most half a second a tick, sends whole seconds in
// reports of at most 60, and estimates the XP the service will award so that points show at
// once: 1 XP a second for the first five minutes of a streak, a tenth after. A streak ends once
// 3 seconds not counted as petting have built up between two reports. Used on the main thread
// only; reports may overlap, and only a reply newer than the last one applied is handed on.

#include "Kit/Cloud/Attempt.h"
#include "Kit/Cloud/PettingResult.h"
#include "Kit/Date.h"
#include "Kit/TaskHandle.h"
#include "Kit/Uuid.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

class CloudBackend;

class XPReporter : public QObject {
    Q_OBJECT
public:
    static constexpr double interval = 60.0;   // seconds of a counting stretch before a report
    static constexpr double minGap = 10.0;     // seconds between reports once petting has stopped

    // petIDs names the pets to report for, asked afresh at every estimate and every report; with
    // none, petting is counted but nothing is estimated or sent. The backend outlives the reporter.
    XPReporter(CloudBackend& backend, std::function<std::vector<Uuid>()> petIDs, QObject* parent = nullptr);

    // The results of the newest report whose reply was applied.
    [[nodiscard]] const std::vector<PettingResult>& latest() const { return m_latest; }
    // The whole XP estimated here and not yet confirmed by a reply.
    [[nodiscard]] double liveXP() const { return m_liveXP; }
    // The current streak, with what is not yet reported, is past five minutes.
    [[nodiscard]] bool afk() const { return m_afk; }
    [[nodiscard]] bool isEnabled() const { return m_isEnabled; }
    // Switching off, also when already off, drops every counted second not yet reported; a
    // report already on its way still completes and its results are still handed on.
    void setIsEnabled(bool enabled);
    // The newest report's task.
    [[nodiscard]] const std::optional<TaskHandle>& inFlight() const { return m_inFlight; }

    // About ten times a second.
    void tick(bool petted, Date now);

    // The XP of the part of a streak between positions a and b, in seconds.
    [[nodiscard]] static double xp(double from, double to);

    // With the results of each applied reply.
    std::function<void(const std::vector<PettingResult>&)> onReport;
    // With the number of new whole points of the estimate.
    std::function<void(std::int64_t)> onGain;

Q_SIGNALS:
    // Every applied reply counts, also one with the same results.
    void latestChanged();
    void liveXPChanged();
    void afkChanged();

private:
    // What a report task carries, so that its reply can be settled without the reporter's
    // present state.
    struct Report {
        std::vector<Uuid> petIDs;
        std::int64_t seconds;
        double guessed;                 // the estimate of these seconds
        std::int64_t sequence;
        std::int64_t enabling;          // which switched-on stretch made it
        double streakBefore;            // to roll back on a too-soon refusal
        double idleBefore;
    };

    void estimate(double step);
    void report(Date now, bool petted);
    QCoro::Task<> send(Report report);
    void settle(const Report& report, const Attempt<std::vector<PettingResult>>& reply);
    void reset();
    // The streak so far, as far as it is still unbroken.
    [[nodiscard]] double streakSoFar() const;
    void publishLiveXP(double estimate);

    CloudBackend& m_backend;
    const std::function<std::vector<Uuid>()> m_petIDs;
    std::vector<PettingResult> m_latest;
    double m_liveXP = 0;
    bool m_afk = false;
    bool m_isEnabled = true;
    double m_pettedSeconds = 0;     // counted and not yet sent
    std::optional<Date> m_lastSent;
    std::optional<Date> m_countingSince;
    std::optional<Date> m_lastTick;
    double m_streak = 0;            // seconds of the current streak already sent
    double m_idle = std::numeric_limits<double>::infinity();   // not petted since the last report
    double m_guessed = 0;           // estimate of the seconds not yet sent
    double m_guessedInFlight = 0;   // estimate of the reports not yet answered
    double m_earned = 0;            // every estimated point over the reporter's life
    bool m_guessing = true;
    std::int64_t m_sent = 0;        // sequence number of the last report sent
    std::int64_t m_shown = 0;       // sequence number of the newest reply applied
    std::int64_t m_enabling = 0;    // counts the switch-offs
    std::optional<TaskHandle> m_inFlight;
};
