// The picture worker: reads one request (PictureJob) on its standard input, runs it on the shipped
// vision models and writes the reply on its standard output. Exits 0 with a reply, 1 when the
// work failed otherwise or the vision plugin cannot be loaded, 2 when the request cannot be read.
// The program starts one per import, so that the models, OpenCV and what they allocated leave
// with it.

#include "App/Pet/PictureWork.h"
#include "Kit/PictureJob.h"
#include "Platform/Vision/VisionLoader.h"
#include "Platform/Vision/VisionModule.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>

#include <unistd.h>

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

// Writes all of bytes to the file descriptor.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

}   // namespace

int main()
{
    // The reply gets the standard output to itself: whatever the libraries print there (OpenCV
    // logs to it) goes to the standard error instead.
    const int replyFd = ::dup(STDOUT_FILENO);
    if (replyFd < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::fputs("tessiv-picture-worker: the standard output cannot be kept for the reply\n", stderr);
        return 1;
    }
    const std::optional<QByteArray> input = readInput(PictureJob::maxRequestBytes());
    const std::optional<PictureJob::Request> request = input ? PictureJob::readRequest(*input) : std::nullopt;
    if (!request) {
        std::fputs("tessiv-picture-worker: the request cannot be read\n", stderr);
        return 2;
    }
    // Without the plugin every photo would be refused as showing no animal or no hand.
    const Platform::VisionModule* module = Platform::VisionLoader::shared().module();
    if (!module) {
        std::fprintf(stderr, "tessiv-picture-worker: %s\n", qPrintable(Platform::VisionLoader::shared().error()));
        return 1;
    }
    try {
        const std::unique_ptr<Platform::Vision> vision = module->vision();
        const VisionPictureWork work(*vision);
        const QByteArray reply = PictureJob::encode(run(*request, work));
        if (!writeAll(replyFd, reply)) {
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
