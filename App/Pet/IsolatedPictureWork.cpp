/*
 * Sends a photo to the worker program and turns its reply into a result or an exception. cutOut()
 * and paintHand() differ only in the task and the types they give run(), which encodes the
 * request, runs the program and sorts the reply. pettingFrames() starts no program and paints in
 * this process.
 */
#include "App/Pet/IsolatedPictureWork.h"

#include "Platform/Plugins/PluginFolders.h"
#include "Platform/Processes/ProgramRun.h"

#include <QFileInfo>

namespace {

// Replies carry pictures of at most this side: pet pictures of PetCutout::maxSide, painted hands
// of 512 rows.
constexpr int maxReplySide = 2048;

}   // namespace

IsolatedPictureWork::IsolatedPictureWork(QString program, std::chrono::milliseconds timeout)
    : m_program(std::move(program)), m_timeout(timeout)
{
}

QString IsolatedPictureWork::standardProgram()
{
    for (const QString& folder : Platform::helperFolders()) {
        const QFileInfo program(folder + QLatin1Char('/') + QLatin1String(programName));
        if (program.isFile() && program.isExecutable())
            return program.filePath();
    }
    // Not an error yet: run() throws on the empty path when a photo comes.
    return {};
}

// Result and Refusal must be the types a reply to this task carries; a reply holding neither ends
// in the last WorkerError.
template <class Result, class Refusal>
Result IsolatedPictureWork::run(PictureJob::Task task, const QImage& photo) const
{
    if (m_program.isEmpty())
        throw WorkerError(std::string(programName) + " is not installed");
    const Platform::ProgramRun run = Platform::runProgram(
        m_program, PictureJob::encode(PictureJob::Request{task, photo}),
        PictureJob::maxReplyBytes(maxReplySide), m_timeout);
    if (!run.output)
        throw WorkerError(run.error.toStdString());
    // Uses the side the byte limit above was computed from, so both bounds on the reply change
    // together.
    std::optional<PictureJob::Reply> reply = PictureJob::readReply(*run.output, maxReplySide);
    if (!reply)
        throw WorkerError(std::string(programName) + " wrote no reply");
    if (const auto* refusal = std::get_if<Refusal>(&*reply))
        throw *refusal;
    if (auto* result = std::get_if<Result>(&*reply))
        return std::move(*result);
    throw WorkerError(std::string(programName) + " answered another task");
}

PetCutout::Result IsolatedPictureWork::cutOut(const QImage& photo) const
{
    return run<PetCutout::Result, PetCutout::Failure>(PictureJob::Task::cutOut, photo);
}

PaintedHand IsolatedPictureWork::paintHand(const QImage& photo) const
{
    return run<PaintedHand, HandCutout::Failure>(PictureJob::Task::paintHand, photo);
}

std::vector<QImage> IsolatedPictureWork::pettingFrames(const HandProfile& profile) const
{
    return paintPettingFrames(profile);
}
