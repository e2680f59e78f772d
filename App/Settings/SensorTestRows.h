#pragma once

// The guided light-sensor test in the Account tab's Help card: one row whose symbol, title,
// caption and buttons follow the recorded test's phase and the sensor's state, and while a test
// runs, a live block under it with the current instruction, a progress bar and the seconds left,
// refreshed four times a second while it is on screen. All behaviour lies in the run.

#include "App/Services/SensorTestRun.h"
#include "Kit/Sensor/LightSensor.h"

#include <QString>
#include <QWidget>

#include <optional>

class Clock;
class QProgressBar;
class QTimer;
class RoomRow;
class RoundedFont;
class SoftButton;
class Theme;
class ThemedLabel;

class SensorTestRows : public QWidget {
    Q_OBJECT
public:
    static constexpr int liveIndent = 42;
    static constexpr int liveSpacing = 8;
    static constexpr int buttonSpacing = 8;
    static constexpr int liveIntervalMs = 250;

    // What the row shows for a phase.
    struct Look {
        enum class Control { start, stop, done };
        QString symbol;
        QString title;
        std::optional<QString> caption;
        Control control = Control::start;
        friend bool operator==(const Look&, const Look&) = default;
    };
    [[nodiscard]] static Look look(const SensorTestRun::Phase& phase, const LightSensor::Status& status);
    // Why a test can or cannot start now, as the idle row says it.
    [[nodiscard]] static QString idleCaption(const LightSensor::Status& status);
    // The sensor watches (armed, covered or dark), as the run needs to start.
    [[nodiscard]] static bool canStart(const LightSensor::Status& status);
    // The step's prompt for the seconds since the start, or "Reading it back…" past the last step.
    [[nodiscard]] static QString instruction(double elapsed);
    // The whole seconds left, rounded up, never below 0.
    [[nodiscard]] static int secondsLeft(double elapsed);
    [[nodiscard]] static QString secondsLeftText(double elapsed);

    // The run and the clock outlive the rows; the run's sensor is the one its caption follows.
    SensorTestRows(Theme& theme, const RoundedFont& font, SensorTestRun& run, const Clock& clock, QWidget* parent = nullptr);
    ~SensorTestRows() override;

    // Reads the run, the sensor and the clock and shows them.
    void refresh();

    // For tests.
    [[nodiscard]] RoomRow* row() const { return m_row; }
    [[nodiscard]] const Look& shownLook() const { return m_look; }
    [[nodiscard]] SoftButton* startButton() const { return m_start; }
    [[nodiscard]] SoftButton* stopButton() const { return m_stop; }
    [[nodiscard]] SoftButton* againButton() const { return m_again; }
    [[nodiscard]] SoftButton* saveButton() const { return m_save; }
    [[nodiscard]] QWidget* liveBlock() const { return m_live; }
    [[nodiscard]] ThemedLabel* instructionText() const { return m_instruction; }
    [[nodiscard]] QProgressBar* progress() const { return m_progress; }
    [[nodiscard]] ThemedLabel* secondsText() const { return m_seconds; }
    [[nodiscard]] const QTimer* liveTimer() const { return m_timer; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showRow(const Look& look);
    void showLive();
    void pace();

    Theme& m_theme;
    const RoundedFont& m_font;
    SensorTestRun& m_run;
    const Clock& m_clock;
    Look m_look;
    RoomRow* m_row = nullptr;
    SoftButton* m_start = nullptr;
    SoftButton* m_stop = nullptr;
    SoftButton* m_again = nullptr;
    SoftButton* m_save = nullptr;
    QWidget* m_live = nullptr;
    ThemedLabel* m_instruction = nullptr;
    QProgressBar* m_progress = nullptr;
    ThemedLabel* m_seconds = nullptr;
    QTimer* m_timer = nullptr;
};
