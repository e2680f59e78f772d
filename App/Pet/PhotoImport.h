#pragma once

// One import of a photo at a time, the same steps for the pet photo and the hand photo: the photo
// read at a bounded size and made into a result off the main thread, then handed back on it with
// what went wrong. Whether one runs is published, for the windows to show.

#include "App/Pet/InBackground.h"
#include "Kit/Pet/PetCutout.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <filesystem>
#include <optional>
#include <type_traits>
#include <utility>

class PhotoImport : public QObject {
    Q_OBJECT
public:
    // What came of a photo: the result, or the message of the refusal the work names (not a cat
    // or a dog, no usable hand); neither when the photo could not be read or the work failed
    // otherwise.
    template <class Result>
    struct Outcome {
        std::optional<Result> result;
        std::optional<QString> refusal;
    };

    // Photos are read at most maxPixels on their longest side.
    explicit PhotoImport(int maxPixels, QObject* parent = nullptr);

    [[nodiscard]] bool isRunning() const { return m_running; }

    // Reads file and calls make(photo) off the main thread, where make throws Refusal (which has
    // message()) for a photo it cannot use; then, running no more, calls done(outcome) on the main
    // thread. False, and nothing done, while another import runs.
    template <class Refusal, class Make, class Done>
    bool start(std::filesystem::path file, Make make, Done done);

Q_SIGNALS:
    void isRunningChanged();

private:
    void setRunning(bool running);

    int m_maxPixels;
    bool m_running = false;
};

template <class Refusal, class Make, class Done>
bool PhotoImport::start(std::filesystem::path file, Make make, Done done)
{
    if (m_running)
        return false;
    setRunning(true);
    using Result = std::invoke_result_t<Make, const QImage&>;
    inBackground(
        *this,
        [file = std::move(file), make = std::move(make), maxPixels = m_maxPixels]() -> Outcome<Result> {
            const std::optional<QImage> photo = PetCutout::load(file, maxPixels);
            if (!photo)
                return {};
            try {
                return {make(*photo), std::nullopt};
            } catch (const Refusal& refusal) {
                return {std::nullopt, refusal.message()};
            } catch (...) {
                Platform::Failures::noteHandled("importing a photo");
                return {};
            }
        },
        [this, done = std::move(done)](const Outcome<Result>& outcome) {
            setRunning(false);
            done(outcome);
        });
    return true;
}
