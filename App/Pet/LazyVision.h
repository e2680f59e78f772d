#pragma once

// The shipped vision models, loaded on the first request rather than at start: most runs never
// import a photo, and the models are most of what the program would otherwise hold in memory.
// Safe to call from any thread at once; the first callers wait while the models load. release()
// lets them go again (the next request loads them anew); a request under way keeps them until it
// returns.

#include "Platform/Vision/Vision.h"

#include <functional>
#include <memory>
#include <mutex>

class LazyVision final : public Platform::Vision {
public:
    using Make = std::function<std::unique_ptr<Platform::Vision>()>;

    // By default the models of the installation or the build tree, run by the vision module,
    // which the first load maps; without the module every request answers std::nullopt.
    explicit LazyVision(Make make = standard());
    ~LazyVision() override;

    [[nodiscard]] static Make standard();

    [[nodiscard]] std::optional<std::vector<RecognizedObject>> recognizeAnimals(const QImage& picture) const override;
    [[nodiscard]] std::optional<std::vector<InstanceObservation>> foregroundInstances(const QImage& picture,
                                                                                      const std::optional<QRectF>& around) const override;
    [[nodiscard]] std::optional<std::vector<HandObservation>> detectHands(const QImage& picture, int maximumHands) const override;
    [[nodiscard]] std::optional<std::vector<QRectF>> detectFaces(const QImage& picture) const override;

    // Drops the models, and returns the freed memory to the system once the last request holding
    // them has returned.
    void release();
    [[nodiscard]] bool isLoaded() const;

private:
    [[nodiscard]] std::shared_ptr<const Platform::Vision> vision() const;

    Make m_make;
    mutable std::mutex m_lock;   // guards m_vision; held while the models load
    mutable std::shared_ptr<const Platform::Vision> m_vision;
};
