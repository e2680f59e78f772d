/*
 * Gathers the state of the pet model, the account, the settings and the screens into one
 * DeviceReport value. currentReport() fills the report field by field and sends the sensor's
 * status through sensorWords(), which picks the wording. Where the build number or the chip is not
 * known, a fixed text takes its place.
 */
#include "App/Services/CurrentReport.h"

#include "App/Pet/PetModel.h"
#include "App/Services/SensorTestRun.h"
#include "App/Services/SystemValues.h"
#include "Kit/Cloud/Account.h"
#include "Kit/Preferences.h"
#include "Platform/Bundle/Bundle.h"
#include "Platform/Failures/Failures.h"
#include "Platform/Screens/Screens.h"

#include <QGuiApplication>
#include <QScreen>

SensorWords sensorWords(const LightSensor::Status& status)
{
    using Kind = LightSensor::Status::Kind;
    switch (status.kind) {
    case Kind::off: return {QStringLiteral("Hand petting off"), std::nullopt};
    case Kind::armed: return {QStringLiteral("Cover the sensor to pet"), std::nullopt};
    case Kind::covered: return {QStringLiteral("Being petted"), std::nullopt};
    case Kind::dark: return {QStringLiteral("Petted in the dark"), std::nullopt};
    case Kind::lidClosed: return {QStringLiteral("Lid closed"), std::nullopt};
    // Leaves the switch instead of returning, so that this kind shares the final return, the one
    // that passes on the status's reason.
    case Kind::unavailable: break;
    }
    return {QStringLiteral("No light sensor"), status.reason};
}

DeviceReport currentReport(PetModel& model, const Account& account, const QString& version, const ReportSources& sources)
{
    DeviceReport report;
    const SensorWords words = sensorWords(model.sensor().status());
    report.sensor = words.sensor;
    report.sensorTrouble = words.trouble;
    report.version = version;
    report.build = sources.bundle.text(QString::fromLatin1(Platform::Bundle::versionKey)).value_or(QStringLiteral("none"));
    report.model = sources.system.modelOrUnknown();
    report.chip = sources.system.chip().value_or(QStringLiteral("unknown chip"));
    report.system = sources.system.system();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        // Width and height are in device-independent pixels: a panel 3840 pixels wide at a ratio
        // of 2 is reported as 1920 with the ratio beside it. The last value marks the primary
        // screen, which Qt keeps at the head of the list.
        const QScreen& screen = *screens[i];
        // Linux screens have no camera housing, so no top inset.
        report.screens.push_back({screen.name(), screen.geometry().width(), screen.geometry().height(),
                                  screen.devicePixelRatio(), Platform::Screens::isBuiltInConnector(screen.name()), 0,
                                  i == 0});
    }
    report.lidClosed = model.presence().lidClosed();
    report.failures = Platform::Failures::handledCount();
    report.lux = model.sensor().lux();
    report.room = model.sensor().room();
    report.coverSensor = Preferences::sensorEnabled(sources.defaults);
    report.pointer = Preferences::pointerPetting(sources.defaults);
    report.username = account.username();
    // The summary outlives the recording it was graded from, so it is still reported after that
    // test was reset.
    report.sensorTest = model.sensorTest().lastSummary();
    return report;
}
