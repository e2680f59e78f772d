// The picture worker: reads one request (PictureJob) on its standard input, runs it on the shipped
// vision models and writes the reply on its standard output. Exits 0 with a reply, 1 when the
// work failed otherwise, 2 when the request cannot be read. The program starts one per import, so
// that the models, OpenCV and what they allocated leave with it.

#include "App/Pet/LazyVision.h"
#include "App/Pet/PictureWork.h"
#include "Kit/PictureJob.h"

#include <QByteArray>

#include <cstdio>
#include <exception>

namespace {

// At most `limit` bytes of the standard input; none when there are more or it cannot be read.
std::optional<QByteArray> readInput(qsizetype limit)
{
    QByteArray input;
    char chunk[1 << 16];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, stdin)) {
        if (input.size() + qsizetype(got) > limit)
            return std::nullopt;
        input.append(chunk, qsizetype(got));
    }
    if (std::ferror(stdin))
        return std::nullopt;
    return input;
}

PictureJob::Reply run(const PictureJob::Request& request, const PictureWork& work)
{
    try {
        if (request.task == PictureJob::Task::paintHand)
            return work.paintHand(request.photo);
        return work.cutOut(request.photo);
    } catch (const PetCutout::Failure& refusal) {
        return refusal;
    } catch (const HandCutout::Failure& refusal) {
        return refusal;
    }
}

}   // namespace

int main()
{
    const std::optional<QByteArray> input = readInput(PictureJob::maxRequestBytes());
    const std::optional<PictureJob::Request> request = input ? PictureJob::readRequest(*input) : std::nullopt;
    if (!request) {
        std::fputs("tessiv-picture-worker: the request cannot be read\n", stderr);
        return 2;
    }
    try {
        const LazyVision vision;
        const VisionPictureWork work(vision);
        const QByteArray reply = PictureJob::encode(run(*request, work));
        if (std::fwrite(reply.constData(), 1, std::size_t(reply.size()), stdout) != std::size_t(reply.size()) ||
            std::fflush(stdout) != 0) {
            std::fputs("tessiv-picture-worker: the reply cannot be written\n", stderr);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessiv-picture-worker: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fputs("tessiv-picture-worker: the work failed\n", stderr);
        return 1;
    }
    return 0;
}
