/*
 * Answers vision requests with models made on first use. Each request goes through vision(), which
 * under the lock makes the models if none are held and returns a shared pointer to them. That
 * pointer and m_vision share ownership, so release() gives up only this object's share and the
 * last holder frees them.
 */
#include "App/Pet/LazyVision.h"

#include "Platform/Vision/VisionLoader.h"
#include "Platform/Vision/VisionModule.h"

#include <malloc.h>

LazyVision::LazyVision(Make make) : m_make(std::move(make)) {}

LazyVision::~LazyVision() = default;

namespace {

// Without the vision module every request fails, as with models that cannot be read.
class UnavailableVision final : public Platform::Vision {
public:
    std::optional<std::vector<RecognizedObject>> recognizeAnimals(const QImage&) const override { return std::nullopt; }
    std::optional<std::vector<InstanceObservation>> foregroundInstances(const QImage&, const std::optional<QRectF>&) const override
    {
        return std::nullopt;
    }
    std::optional<std::vector<HandObservation>> detectHands(const QImage&, int) const override { return std::nullopt; }
    std::optional<std::vector<QRectF>> detectFaces(const QImage&) const override { return std::nullopt; }
};

}   // namespace

LazyVision::Make LazyVision::standard()
{
    return []() -> std::unique_ptr<Platform::Vision> {
        if (const Platform::VisionModule* module = Platform::VisionLoader::shared().module())
            return module->vision();
        // This object is kept like real models, so isLoaded() then reports true and the module is
        // not asked for again until after release().
        return std::make_unique<UnavailableVision>();
    };
}

std::shared_ptr<const Platform::Vision> LazyVision::vision() const
{
    const std::lock_guard guard(m_lock);
    // A maker that throws leaves m_vision empty, so the next request tries again.
    if (!m_vision) {
        // The models are tens of megabytes in many blocks; glibc keeps freed memory mapped
        // unless asked to give it back.
        m_vision = std::shared_ptr<const Platform::Vision>(m_make().release(), [](const Platform::Vision* vision) {
            // Runs on whichever thread drops the last reference, perhaps a request's. The trim
            // must follow the delete, which frees the memory it gives back.
            delete vision;
            malloc_trim(0);
        });
    }
    return m_vision;
}

void LazyVision::release()
{
    std::shared_ptr<const Platform::Vision> dropped;
    {
        const std::lock_guard guard(m_lock);
        dropped = std::move(m_vision);
    }
    // Freed here, outside the lock, unless a request still holds the models.
}

bool LazyVision::isLoaded() const
{
    const std::lock_guard guard(m_lock);
    return m_vision != nullptr;
}

std::optional<std::vector<Platform::Vision::RecognizedObject>> LazyVision::recognizeAnimals(const QImage& picture) const
{
    // The temporary pointer lives until this statement ends, so release() on another thread cannot
    // free the models during the call.
    return vision()->recognizeAnimals(picture);
}

std::optional<std::vector<Platform::Vision::InstanceObservation>> LazyVision::foregroundInstances(const QImage& picture,
                                                                                                  const std::optional<QRectF>& around) const
{
    return vision()->foregroundInstances(picture, around);
}

std::optional<std::vector<Platform::Vision::HandObservation>> LazyVision::detectHands(const QImage& picture, int maximumHands) const
{
    return vision()->detectHands(picture, maximumHands);
}

std::optional<std::vector<QRectF>> LazyVision::detectFaces(const QImage& picture) const
{
    return vision()->detectFaces(picture);
}
