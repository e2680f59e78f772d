// Recognition and cut-outs on a photo set the project has never tuned on (bench/Kit/Pet/photo-set.sh
// builds it from pinned packages): the share of pictures recognised right, the false cats and dogs
// among the other animals, and for pictures with a mask the share of the cut-out outside the animal
// and the share of the animal cut off. The same two shares once more for every picture with a mask,
// cut out around its mask's own box: the cut-out judged apart from the recognition, and on the other
// animals too. The share right is also given for each half of the set ("a" and "b", every variant
// with its photo), as rules are chosen on one half and checked on the other. Each picture's verdict goes to the standard error stream and each cut-out beside the
// set (cutouts/; those around a mask's box as box-*.png), to be looked at next to its photo.
// Run as `TESSIV_PHOTO_SET=build/release/photo-set PhotoSetBench`.

#include "Kit/Pet/PetCutout.h"
#include "Platform/Vision/OpenCvVision.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

namespace {

struct Entry {
    QString picture, expected, mask, kind, half;
};

std::vector<Entry> readManifest(const QString& folder)
{
    std::vector<Entry> entries;
    QFile file(folder + QStringLiteral("/set.tsv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char('\t'));
        if (fields.size() == 5)
            entries.push_back({fields[0], fields[1], fields[2], fields[3], fields[4]});
    }
    return entries;
}

QString speciesName(Species species)
{
    return species == Species::cat ? QStringLiteral("cat") : species == Species::dog ? QStringLiteral("dog") : QStringLiteral("none");
}

// The share of the lifted picture's opaque pixels outside the mask, and of the mask's pixels that the
// lifted picture leaves transparent; the lifted picture is at the photo's size.
std::pair<double, double> maskShares(const QImage& lifted, const QImage& truth)
{
    const QImage mask = truth.convertToFormat(QImage::Format_Grayscale8).scaled(lifted.size());
    const QImage alpha = lifted.convertToFormat(QImage::Format_Alpha8);
    double kept = 0, outside = 0, animal = 0, cut = 0;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* m = mask.constScanLine(y);
        const uchar* a = alpha.constScanLine(y);
        for (int x = 0; x < mask.width(); ++x) {
            const bool isAnimal = m[x] > 127, isKept = a[x] > 127;
            kept += isKept;
            outside += isKept && !isAnimal;
            animal += isAnimal;
            cut += isAnimal && !isKept;
        }
    }
    return {kept > 0 ? outside / kept : 0, animal > 0 ? cut / animal : 1};
}

// The animal's cut-out around `box`: the foreground instances mostly inside it (all of them when
// none is), at the photo's size; none when the request fails.
std::optional<QImage> cutOut(const QImage& photo, const QRectF& box, const Platform::Vision& vision)
{
    const auto observations = vision.foregroundInstances(photo, box);
    if (!observations || observations->empty())
        return std::nullopt;
    const auto& o = observations->front();
    const auto inside = PetCutout::instances(o.instanceMask, box);
    return o.maskedImage(inside && !inside->empty() ? *inside : o.allInstances, Platform::Vision::InstanceObservation::Crop::none);
}

// The bounds of a mask's white pixels in normalised lower-left coordinates; none for an empty mask.
std::optional<QRectF> maskBox(const QImage& truth)
{
    QImage alpha = truth.convertToFormat(QImage::Format_Grayscale8);
    alpha.reinterpretAsFormat(QImage::Format_Alpha8);   // white is opaque
    const auto bounds = PetCutout::opaqueBounds(alpha, 127);
    if (!bounds)
        return std::nullopt;
    const double w = alpha.width(), h = alpha.height();
    return QRectF(bounds->x() / w, 1 - (bounds->bottom() + 1) / h, bounds->width() / w, bounds->height() / h);
}

void PhotoSet(benchmark::State& state)
{
    const char* set = std::getenv("TESSIV_PHOTO_SET");
    const QString folder = QString::fromLocal8Bit(set ? set : "");
    const std::vector<Entry> entries = readManifest(folder);
    if (entries.empty()) {
        state.SkipWithError("no photo set: run bench/Kit/Pet/photo-set.sh and name its folder in TESSIV_PHOTO_SET");
        return;
    }
    const Platform::OpenCvVision vision;
    QDir(folder).mkpath(QStringLiteral("cutouts"));
    for (auto _ : state) {
        int right = 0, others = 0, falseAnimals = 0, masked = 0, boxed = 0;
        std::map<QString, std::pair<int, int>> halves;   // right and all, per half
        double outsideSum = 0, cutSum = 0, boxOutsideSum = 0, boxCutSum = 0;
        for (const Entry& entry : entries) {
            const auto photo = PetCutout::load((folder + QLatin1Char('/') + entry.picture).toStdString(), 2048);
            if (!photo)
                continue;
            const auto animal = PetCutout::detectAnimal(*photo, vision);
            const QString found = speciesName(animal ? animal->species : Species::unknown);
            right += found == entry.expected;
            auto& [halfRight, halfAll] = halves[entry.half];
            halfRight += found == entry.expected;
            ++halfAll;
            if (entry.expected == QLatin1String("none")) {
                ++others;
                falseAnimals += found != entry.expected;
            }
            QString shares;
            const QImage truth = entry.mask != QLatin1String("-") ? QImage(folder + QLatin1Char('/') + entry.mask) : QImage();
            if (animal && !truth.isNull() && found == entry.expected) {
                const std::optional<QImage> lifted = cutOut(*photo, animal->box, vision);
                const auto [outside, cut] = lifted ? maskShares(*lifted, truth) : std::pair{0.0, 1.0};
                ++masked;
                outsideSum += outside;
                cutSum += cut;
                shares = QStringLiteral(" outside %1 %, cut off %2 %").arg(outside * 100, 0, 'f', 1).arg(cut * 100, 0, 'f', 1);
            }
            if (const auto box = truth.isNull() ? std::nullopt : maskBox(truth)) {
                const std::optional<QImage> lifted = cutOut(*photo, *box, vision);
                const auto [outside, cut] = lifted ? maskShares(*lifted, truth) : std::pair{0.0, 1.0};
                if (lifted)
                    lifted->save(folder + QStringLiteral("/cutouts/box-") + QFileInfo(entry.picture).completeBaseName() + QStringLiteral(".png"));
                ++boxed;
                boxOutsideSum += outside;
                boxCutSum += cut;
                shares += QStringLiteral("; its mask's box: outside %1 %, cut off %2 %").arg(outside * 100, 0, 'f', 1).arg(cut * 100, 0, 'f', 1);
            }
            if (animal && found == entry.expected && entry.expected != QLatin1String("none")) {
                const PetCutout::Result result = PetCutout::make(*photo, vision);
                result.image.save(folder + QStringLiteral("/cutouts/") + QFileInfo(entry.picture).completeBaseName() + QStringLiteral(".png"));
            }
            std::fprintf(stderr, "%-8s %s %-44s want %-4s got %-4s%s\n", qPrintable(entry.kind), qPrintable(entry.half), qPrintable(entry.picture),
                         qPrintable(entry.expected), qPrintable(found), qPrintable(shares));
        }
        state.counters["right %"] = 100.0 * right / double(entries.size());
        for (const auto& [half, counts] : halves)
            state.counters[("right % " + half).toStdString()] = 100.0 * counts.first / counts.second;
        state.counters["false cat or dog"] = falseAnimals;
        state.counters["of others"] = others;
        state.counters["outside %"] = masked ? 100 * outsideSum / masked : 0;
        state.counters["cut off %"] = masked ? 100 * cutSum / masked : 0;
        state.counters["box outside %"] = boxed ? 100 * boxOutsideSum / boxed : 0;
        state.counters["box cut off %"] = boxed ? 100 * boxCutSum / boxed : 0;
    }
}

}   // namespace

BENCHMARK(PhotoSet)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
