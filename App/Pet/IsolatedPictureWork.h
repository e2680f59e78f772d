#pragma once

// The imports' picture work run by the picture worker, a program of its own started for each
// photo, so that the vision models, OpenCV and the memory they take go back to the system when
// the photo is done. The hand's petting frames need no vision and are painted here.

#include "App/Pet/PictureWork.h"
#include "Kit/PictureJob.h"

#include <QString>

#include <chrono>
#include <stdexcept>

class IsolatedPictureWork final : public PictureWork {
public:
    static constexpr const char* programName = "tessiv-picture-worker";
    static constexpr std::chrono::seconds standardTimeout{60};

    // The worker did not answer: it is missing, crashed, took longer than the timeout or wrote
    // something that is not a reply to the task.
    struct WorkerError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    explicit IsolatedPictureWork(QString program = standardProgram(), std::chrono::milliseconds timeout = standardTimeout);

    // The worker in the first helper folder that has one; empty when none has.
    [[nodiscard]] static QString standardProgram();

    // Throw the task's refusal as the worker reports it, and WorkerError.
    [[nodiscard]] PetCutout::Result cutOut(const QImage& photo) const override;
    [[nodiscard]] PaintedHand paintHand(const QImage& photo) const override;
    [[nodiscard]] std::vector<QImage> pettingFrames(const HandProfile& profile) const override;

private:
    template <class Result, class Refusal>
    [[nodiscard]] Result run(PictureJob::Task task, const QImage& photo) const;

    QString m_program;
    std::chrono::milliseconds m_timeout;
};
