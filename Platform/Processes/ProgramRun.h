#pragma once

// One run of a helper program: bytes in on its standard input, its standard output back.
// Promise: runProgram() starts `program` with no arguments and no shell, writes `input` to its
// standard input and closes it, and answers what it wrote to its standard output once it has
// exited by itself with status 0. Its standard error goes to this process's. It answers no
// output, and `error` says why, when the program cannot be started, writes more than maxOutput
// bytes, is not done within `timeout` (it is then killed and reaped), crashes, or exits with
// another status. Blocks the calling thread, which needs no event loop; never throws.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace Platform {

struct ProgramRun {
    std::optional<QByteArray> output;
    QString error;   // why there is no output
};

[[nodiscard]] ProgramRun runProgram(const QString& program, const QByteArray& input, qsizetype maxOutput,
                                    std::chrono::milliseconds timeout);

}   // namespace Platform
