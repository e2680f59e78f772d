#include "App/Pet/LazyVision.h"

#include "Platform/Vision/OpenCvVision.h"

LazyVision::LazyVision(Make make) : m_make(std::move(make)) {}

LazyVision::~LazyVision() = default;

LazyVision::Make LazyVision::standard()
{
    return [] { return std::make_unique<Platform::OpenCvVision>(); };
}

const Platform::Vision& LazyVision::vision() const
{
    std::call_once(m_once, [this] { m_vision = m_make(); });
    return *m_vision;
}

std::optional<std::vector<Platform::Vision::RecognizedObject>> LazyVision::recognizeAnimals(const QImage& picture) const
{
    return vision().recognizeAnimals(picture);
}

std::optional<std::vector<Platform::Vision::InstanceObservation>> LazyVision::foregroundInstances(const QImage& picture,
                                                                                                  const std::optional<QRectF>& around) const
{
    return vision().foregroundInstances(picture, around);
}

std::optional<std::vector<Platform::Vision::HandObservation>> LazyVision::detectHands(const QImage& picture, int maximumHands) const
{
    return vision().detectHands(picture, maximumHands);
}

std::optional<std::vector<QRectF>> LazyVision::detectFaces(const QImage& picture) const
{
    return vision().detectFaces(picture);
}
