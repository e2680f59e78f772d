/*
 * Records the light sensor for a set time into a temporary file, grades the file and publishes
 * each stage as a phase. start() gives the sensor a recorder and sets the timer; its timeout calls
 * finish(), which stops the recording before reading it back. m_timer is set while a run is being
 * timed, and m_recording names the file, which stays after finish() so that save() can copy it.
 * cancel(), reset() and the next accepted start() delete it.
 */
#include "App/Services/SensorTestRun.h"

#include "App/Windows/Dialogs.h"
#include "Kit/Clock.h"
#include "Kit/Observable.h"
#include "Kit/Sensor/LightSensor.h"
#include "Kit/Sensor/SensorRecorder.h"
#include "Kit/Uuid.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

#include <exception>
#include <memory>
#include <system_error>

namespace {

QString describe(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

QString fileName(const std::filesystem::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

// Writes a copy beside the target and renames it into place, so a failed copy never leaves a
// half-written file where an older one was. The error's text, or nothing on success.
std::optional<QString> copyOver(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // With the error_code overload a target that does not exist yet gives false rather than an
    // exception, and the copy goes ahead.
    std::error_code same;
    if (std::filesystem::equivalent(from, to, same))
        return std::nullopt;   // saving onto the recording itself: it is already there
    QFile in(fileName(from));
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    QSaveFile out(fileName(to));
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        // An empty chunk alone is not a failure; it counts as one only when the file also reports
        // an error.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return in.errorString();
        if (out.write(chunk) != chunk.size())
            return out.errorString();
    }
    // Each early return above destroys the QSaveFile uncommitted, which discards its temporary
    // file.
    if (!out.commit())
        return out.errorString();
    return std::nullopt;
}

}   // namespace

SensorTestRun::SensorTestRun(LightSensor& sensor, Services services, QObject* parent)
    : QObject(parent), m_sensor(sensor), m_services(std::move(services))
{
}

SensorTestRun::~SensorTestRun() = default;

QString SensorTestRun::note() const
{
    return QStringLiteral("Tessiv sensor test v1, ") + m_services.model + QStringLiteral(", ") + m_services.system;
}

// The date is the UTC one, so it can differ from the local day. The model "A/B" at 86400 Unix
// seconds, or 86400000 ms, gives "Tessiv sensor test A-B 1970-01-02.wbtrace".
QString SensorTestRun::suggestedName() const
{
    // A product name may hold a slash, which would make the name a path.
    QString model = m_services.model;
    model.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(m_services.clock.now().unixSeconds() * 1000), Qt::UTC);
    return QStringLiteral("Tessiv sensor test ") + model + QLatin1Char(' ') + when.date().toString(Qt::ISODate)
           + QStringLiteral(".wbtrace");
}

void SensorTestRun::start()
{
    using Kind = LightSensor::Status::Kind;
    const Kind kind = m_sensor.status().kind;
    // With the sensor off, unavailable or under a closed lid the call does nothing, and the phase
    // stays as it was.
    if (kind != Kind::armed && kind != Kind::covered && kind != Kind::dark)
        return;
    if (m_timer)
        return;
    // Comes after both checks, so a start that is turned down leaves the earlier recording there
    // to save.
    discardRecording();
    const std::filesystem::path url = m_services.temporaryFolder
                                      / ("tessiv-sensor-test-" + Uuid::random().upperString() + ".wbtrace");
    std::unique_ptr<SensorRecorder> recorder;
    try {
        recorder = std::make_unique<SensorRecorder>(url, note().toStdString());
    } catch (const std::exception& e) {
        // m_recording is still empty here, so save() has nothing to offer after this failure.
        setPhase(Phase::failed(QStringLiteral("Couldn't record: ") + describe(e)));
        return;
    }
    // Ownership of the recorder passes to the sensor, which is told to stop in finish() or
    // cancel().
    m_sensor.startRecording(std::move(recorder));
    m_recording = url;
    setPhase(Phase::running(m_services.clock.now()));
    // A child of the run, so a run released before the end takes its timer with it.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(m_services.length);
    connect(m_timer, &QTimer::timeout, this, &SensorTestRun::finish);
    m_timer->start();
}

void SensorTestRun::finish()
{
    m_timer->deleteLater();   // it is sending this very call
    m_timer = nullptr;
    m_sensor.stopRecording();
    // Empty when reset() dropped the recording during the run; the phase then stays idle.
    if (!m_recording)
        return;
    try {
        const SensorTest::Result result = SensorTest::grade(m_recording->string());
        // Kept apart from the phase, so the summary survives a later reset() or cancel().
        m_lastSummary = QString::fromStdString(result.summary());
        setPhase(Phase::done(result));
    } catch (const std::exception& e) {
        setPhase(Phase::failed(QStringLiteral("Couldn't read the recording back: ") + describe(e)));
    }
}

void SensorTestRun::cancel()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    // Before the file is removed, since the sensor may still be recording into it.
    m_sensor.stopRecording();
    discardRecording();
    setPhase(Phase::idle());
}

void SensorTestRun::reset()
{
    discardRecording();
    setPhase(Phase::idle());
}

void SensorTestRun::discardRecording()
{
    if (!m_recording)
        return;
    std::error_code ignored;   // a recording left behind in the temporary folder harms nobody
    std::filesystem::remove(*m_recording, ignored);
    m_recording.reset();
}

void SensorTestRun::save()
{
    if (!m_recording)
        return;
    const std::optional<std::filesystem::path> target =
        m_services.dialogs.chooseSaveFile(QStringLiteral("Save the sensor test"), suggestedName());
    // A dismissed dialog changes neither the phase nor the recording.
    if (!target)
        return;
    // A failed copy replaces the phase but keeps m_recording, so save() can be called again with
    // another target.
    if (const std::optional<QString> error = copyOver(*m_recording, *target)) {
        setPhase(Phase::failed(QStringLiteral("Couldn't save the recording: ") + *error));
        return;
    }
    m_services.dialogs.reveal(*target);
}

void SensorTestRun::setPhase(Phase phase)
{
    Observable::publish(this, m_phase, std::move(phase), &SensorTestRun::phaseChanged);
}
