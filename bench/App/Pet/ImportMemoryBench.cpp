// Resident memory around one photo import, as the program runs it: the photo at the size imports
// read it (a 12 MP photo at most 2048 pixels on its longest side), cut out off the main thread by
// the picture worker, the allocator trimmed as the application trims it after the last import,
// then 5 s of the event loop. Prints the figure before, the peak and the figure after (goal: after
// within 10 MiB of before), how long the cut-out took, and whether OpenCV was mapped before and
// after the import.

#include "App/Pet/IsolatedPictureWork.h"
#include "App/Pet/PetModel.h"
#include "Kit/Pet/PetCutout.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QtConcurrent/QtConcurrent>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <malloc.h>

namespace {

double statusMiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024;
    return 0;
}

bool mapsOpenCv()
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("libopencv_") != std::string::npos;
}

// The largest shares of resident memory, by mapping: a library, "[heap]", or "[anon]" for the
// rest (thread stacks, other malloc arenas, the libraries' own mappings).
void printLargestShares(int count)
{
    std::ifstream smaps("/proc/self/smaps");
    std::map<std::string, long> kib;
    std::string line, name;
    while (std::getline(smaps, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "Rss:") {
            long value = 0;
            fields >> value;
            kib[name] += value;
        } else if (first.find('-') != std::string::npos && first.back() != ':') {
            std::string permissions, offset, device, inode, path;
            fields >> permissions >> offset >> device >> inode >> path;
            name = path.empty() ? "[anon]" : path.substr(path.rfind('/') + 1);
        }
    }
    std::vector<std::pair<long, std::string>> shares;
    for (const auto& [mapping, size] : kib)
        shares.emplace_back(size, mapping);
    std::sort(shares.rbegin(), shares.rend());
    for (int i = 0; i < count && i < int(shares.size()); ++i)
        std::printf("  %6ld KiB  %s\n", shares[std::size_t(i)].first, shares[std::size_t(i)].second.c_str());
}

}   // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const auto cat = PetCutout::load(std::filesystem::path(TESSIV_FIXTURES) / "Vision" / "cat.jpg", 4096);
    if (!cat) {
        std::fprintf(stderr, "the cat photo is missing\n");
        return 1;
    }
    const QImage photo = cat->scaled(PetModel::maxPhotoPixels, PetModel::maxPhotoPixels * 3 / 4, Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
    const IsolatedPictureWork work;
    const double before = statusMiB("VmRSS:");
    const bool mappedBefore = mapsOpenCv();

    QElapsedTimer cutting;
    cutting.start();
    const bool found = QtConcurrent::run([&] {
                           try {
                               return !work.cutOut(photo).image.isNull();
                           } catch (const std::exception& e) {
                               std::fprintf(stderr, "%s\n", e.what());
                               return false;
                           }
                       }).result();
    const qint64 cutMs = cutting.elapsed();
    malloc_trim(0);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 5000) {
        application.processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(50);
    }
    const double after = statusMiB("VmRSS:");
    std::printf("OpenCV mapped before the import: %s, after it: %s; cut-out found: %s in %lld ms\n",
                mappedBefore ? "yes" : "no", mapsOpenCv() ? "yes" : "no", found ? "yes" : "no", (long long)cutMs);
    std::printf("RSS before %.1f MiB, peak %.1f MiB, 5 s after %.1f MiB (%+.1f MiB; goal within 10)\n", before,
                statusMiB("VmHWM:"), after, after - before);
    std::printf("largest shares 5 s after:\n");
    printLargestShares(16);
    return 0;
}
