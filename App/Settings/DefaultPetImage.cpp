#include "App/Settings/DefaultPetImage.h"

#include "Kit/Pet/DefaultPet.h"

const std::optional<QImage>& DefaultPetImage::shared()
{
    if (!m_image)
        m_image = DefaultPet::image(pixels);
    return *m_image;
}
