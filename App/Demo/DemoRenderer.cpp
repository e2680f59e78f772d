#include "App/Demo/DemoRenderer.h"

#include "App/Controls/ShadeMeter.h"
#include "App/Controls/ThemedLabel.h"
#include "App/Demo/ClipRenderer.h"
#include "App/Demo/DemoWorld.h"
#include "App/Demo/Offscreen.h"
#include "App/Demo/WindowStills.h"
#include "App/Look/RoundedFont.h"
#include "App/Look/Theme.h"
#include "App/Pet/LazyVision.h"
#include "App/Pet/PetModel.h"
#include "Kit/Clock.h"
#include "Kit/Hand/HandPainter.h"
#include "Kit/Hand/HandProfile.h"
#include "Kit/Pet/DefaultPet.h"
#include "Kit/Pet/PetCutout.h"
#include "Kit/Pet/PetStore.h"
#include "Kit/Pet/Species.h"
#include "Platform/StandardFolders/StandardFolders.h"

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QImageWriter>
#include <QProcessEnvironment>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

namespace DemoRenderer {

namespace {

constexpr int heroPixels = 1600;
constexpr int handPixels = 1024;
constexpr double handCurl = 0.3;
constexpr QSize meterSize{400, 56};

void say(const QString& line)
{
    std::printf("demo: %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The shade meter beside its label, on paper.
QWidget* meterView(Theme& theme, const RoundedFont& font, double lux, double room)
{
    auto* view = new QWidget;
    auto* row = new QHBoxLayout(view);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(12);
    row->addWidget(new ThemedLabel(theme, QStringLiteral("Light sensor"), font.font(13, QFont::Medium), Theme::ink), 0,
                   Qt::AlignVCenter);
    row->addWidget(new ShadeMeter(theme, ShadeMeter::Reading{lux, room, false}), 0, Qt::AlignVCenter);
    row->addStretch();
    return view;
}

// The photo named by TESSIV_DEMO_DOG, cut out; none, with the reason printed, when there is none.
std::optional<PetSprite> dogSprite(const QProcessEnvironment& environment, const QDir& stills, const Platform::Vision& vision)
{
    const QString named = environment.value(QStringLiteral("TESSIV_DEMO_DOG"));
    if (named.isEmpty()) {
        say(QStringLiteral("TESSIV_DEMO_DOG not set, skipping the dog"));
        return std::nullopt;
    }
    const std::filesystem::path file = named.toStdString();
    const std::optional<QImage> photo = PetCutout::load(file, PetModel::maxPhotoPixels);
    if (!photo) {
        say(QStringLiteral("can't read ") + named + QStringLiteral(", skipping the dog"));
        return std::nullopt;
    }
    if (const std::optional<QImage> shown = PetCutout::load(file, heroPixels))
        write(*shown, stills.filePath(QStringLiteral("dog-photo.png")));
    PetCutout::Result cut;
    try {
        cut = PetCutout::make(*photo, vision);
    } catch (const PetCutout::Failure&) {
        say(QStringLiteral("no cat or dog in ") + named + QStringLiteral(", skipping the dog"));
        return std::nullopt;
    }
    say(QStringLiteral("dog photo -> species ") + QString::fromUtf8(SpeciesText::rawValue(cut.species).data(), qsizetype(SpeciesText::rawValue(cut.species).size())) +
        QStringLiteral(", cut out ") + (cut.isCutout ? QStringLiteral("true") : QStringLiteral("false")));
    write(cut.image, stills.filePath(QStringLiteral("dog-cutout.png")));
    return PetModel::spriteOf(cut.image, cut.isCutout, PetStore::defaultName(cut.species), cut.species);
}

// The first pet of the user's own library with its picture; none, with the line printed, when
// the library has none.
std::optional<OwnPet> ownPet(const QDir& stills, const Clock& clock)
{
    PetStore library(PetStore::defaultDirectory(Platform::StandardFolders()), clock);
    if (!library.pets().empty()) {
        const Pet& first = library.pets().front();
        if (std::optional<QImage> picture = library.image(first.id)) {
            write(*picture, stills.filePath(QStringLiteral("mine-cutout.png")));
            return OwnPet{first, *picture};
        }
    }
    say(QStringLiteral("no pet in ") + QString::fromStdString(library.directory().string()) +
        QStringLiteral(", skipping \"mine\""));
    return std::nullopt;
}

nlohmann::json manifest(double scale, const std::map<std::string, nlohmann::json>& clips)
{
    nlohmann::json members = nlohmann::json::object();
    for (const auto& [name, member] : clips)
        members[name] = member;
    return {
        {"fps", ClipScript::fps},
        {"width", static_cast<std::int64_t>(ClipRenderer::canvasSize.width() * scale)},
        {"height", static_cast<std::int64_t>(ClipRenderer::canvasSize.height() * scale)},
        {"scale", static_cast<std::int64_t>(scale)},
        {"clips", members},
    };
}

}   // namespace

const std::array<Skin, 3>& demoSkins()
{
    static const std::array<Skin, 3> skins{{
        {"fair", {0.95, 0.8, 0.7}},
        {"medium", {0.8, 0.6, 0.47}},
        {"deep", {0.45, 0.3, 0.22}},
    }};
    return skins;
}

const std::array<MeterRow, 3>& meterRows()
{
    static const std::array<MeterRow, 3> rows{{{"ready", 946, 977}, {"half", 480, 977}, {"past", 110, 977}}};
    return rows;
}

int run(const QString& folder)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QDir out(QDir(folder).absolutePath());
    const QDir frames(out.filePath(QStringLiteral("frames")));
    const QDir stills(out.filePath(QStringLiteral("stills")));
    for (const QDir& dir : {frames, stills}) {
        std::error_code error;
        std::filesystem::create_directories(dir.path().toStdString(), error);
        if (error) {
            say(QStringLiteral("can't create ") + folder + QStringLiteral(": ") + QString::fromStdString(error.message()));
            return 1;
        }
    }

    const double pixelsPerPoint = scale(environment.value(QStringLiteral("TESSIV_DEMO_SCALE")).toStdString());
    const SystemClock clock;
    const LazyVision vision;
    const RoundedFont font = RoundedFont::choose();
    ClipRenderer clips(pixelsPerPoint, ClipRenderer::standardHand(), font);

    const PetSprite builtIn = PetModel::builtInSprite();
    write(DefaultPet::image(heroPixels).value_or(QImage()), stills.filePath(QStringLiteral("dedur.png")));
    write(HandPainter::render(HandProfile::standard(), handPixels, handCurl), stills.filePath(QStringLiteral("hand-standard.png")));
    for (const Skin& skin : demoSkins()) {
        HandProfile profile = HandProfile::standard();
        profile.skin = skin.colour;
        write(HandPainter::render(profile.clamped(), handPixels, handCurl),
              stills.filePath(QStringLiteral("hand-%1.png").arg(QLatin1String(skin.name))));
    }
    writeXPStill(clips, builtIn, stills.filePath(QStringLiteral("xp-bursts.png")));
    {
        Theme theme;
        for (const MeterRow& row : meterRows())
            renderOffscreen(theme, [&theme, &font, row] { return meterView(theme, font, row.lux, row.room); }, meterSize,
                            stills.filePath(QStringLiteral("shade-%1.png").arg(QLatin1String(row.name))));
    }

    std::vector<Clip> list = Clip::table(builtIn);
    const std::optional<PetSprite> dog = dogSprite(environment, stills, vision);
    if (dog)
        list.push_back(Clip::petting(QStringLiteral("dog"), *dog));
    const std::optional<OwnPet> mine = ownPet(stills, clock);
    if (mine)
        list.push_back(Clip::petting(QStringLiteral("mine"), PetModel::spriteOf(mine->picture, mine->pet.isCutout, mine->pet.name,
                                                                                mine->pet.species)));

    std::map<std::string, nlohmann::json> members;
    for (const Clip& clip : list) {
        const QString path = frames.filePath(clip.name);
        // Whatever of this is left undone, the frames go into the folder there is.
        std::error_code ignored;
        std::filesystem::remove_all(path.toStdString(), ignored);
        std::filesystem::create_directories(path.toStdString(), ignored);
        members[clip.name.toStdString()] = clips.render(clip, path);
    }
    const QString manifestPath = frames.filePath(QStringLiteral("manifest.json"));
    QSaveFile file(manifestPath);
    const std::string text = manifest(pixelsPerPoint, members).dump(2) + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
        say(QStringLiteral("couldn't write ") + manifestPath);

    renderSettings(dog, mine, stills.path(), vision);
    return 0;
}

void writeXPStill(ClipRenderer& renderer, const PetSprite& sprite, const QString& path)
{
    const QImage picture = renderer.xpStill(sprite);
    if (!picture.isNull())
        write(picture, path);
}

double scale(std::string_view text)
{
    // from_chars takes no leading white space, and reports a value out of range; it knows no
    // "+", which the C syntax allows before the digits.
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);
    double value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    const bool number = !text.empty() && error == std::errc() && stop == end;
    return number && std::isfinite(value) && value > 0 && value <= maxScale ? value : defaultScale;
}

void write(const QImage& image, const QString& path)
{
    QImageWriter writer(path, "png");
    if (!writer.write(image))
        say(QStringLiteral("couldn't write ") + path);
}

}   // namespace DemoRenderer
