/*
 * Runs a program to its end, feeding it input and collecting its output, and hands back either the
 * output or an error text. One deadline covers starting, writing and reading together, so a
 * program that trickles output can't stretch its time. Going over the time or size limit kills the
 * program. The call blocks its thread meanwhile.
 */
#include "Platform/Processes/ProgramRun.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>
#include <limits>

namespace Platform {

namespace {

ProgramRun failed(QString error)
{
    return {std::nullopt, std::move(error)};
}

// Ends a program that is not wanted any more.
ProgramRun stopped(QProcess& process, QString error)
{
    process.kill();
    // Waits without a limit, so the process is gone before its QProcess is destroyed.
    process.waitForFinished(-1);
    return failed(std::move(error));
}

int remaining(const QDeadlineTimer& deadline)
{
    // QProcess takes its waits as int, so a longer remainder is capped. An unlimited deadline
    // gives -1, which QProcess also reads as no limit.
    return int(std::min<qint64>(deadline.remainingTime(), std::numeric_limits<int>::max()));
}

ProgramRun run(const QString& program, const QByteArray& input, qsizetype maxOutput, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    QProcess process;
    // The program's error output goes to our own and so stays out of the result and the size
    // count.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {});
    if (!process.waitForStarted(remaining(deadline)))
        return failed(program + QStringLiteral(" did not start: ") + process.errorString());
    process.write(input);
    process.closeWriteChannel();   // once everything is written

    QByteArray output;
    const auto tooMuch = [&] { return stopped(process, program + QStringLiteral(" wrote more than %1 bytes").arg(maxOutput)); };
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired())
            return stopped(process, program + QStringLiteral(" took longer than %1 ms").arg(timeout.count()));
        // Also writes what is left of the input while it waits. A program that has closed its
        // output is waited for to its end.
        if (!process.waitForReadyRead(remaining(deadline)) && process.state() != QProcess::NotRunning)
            process.waitForFinished(remaining(deadline));
        output += process.readAllStandardOutput();
        // Checked after each read, so output can't pile up until the end. Exactly maxOutput bytes
        // are still accepted.
        if (output.size() > maxOutput)
            return tooMuch();
    }
    // Picks up what is still buffered, also when the program had ended before the loop could run.
    output += process.readAllStandardOutput();
    if (output.size() > maxOutput)
        return tooMuch();
    // Tested first, because the exit code means something only after a normal exit.
    if (process.exitStatus() != QProcess::NormalExit)
        return failed(program + QStringLiteral(" crashed"));
    if (process.exitCode() != 0)
        return failed(program + QStringLiteral(" exited with status %1").arg(process.exitCode()));
    return {std::move(output), {}};
}

}   // namespace

ProgramRun runProgram(const QString& program, const QByteArray& input, qsizetype maxOutput, std::chrono::milliseconds timeout)
{
    // Turns exceptions, such as running out of memory, into a failed result, so callers have one
    // way to check.
    try {
        return run(program, input, maxOutput, timeout);
    } catch (const std::exception& e) {
        return failed(program + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    } catch (...) {
        return failed(program + QStringLiteral(" could not be run"));
    }
}

}   // namespace Platform
