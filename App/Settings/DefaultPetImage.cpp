/*
 * Asks for the built-in pet's drawing on the first call and hands out that stored result
 * afterwards, even when it is empty.
 */
#include "App/Settings/DefaultPetImage.h"

#include "Kit/Pet/DefaultPet.h"

const std::optional<QImage>& DefaultPetImage::shared()
{
    // The outer optional says whether drawing was tried, the inner one whether it gave a picture,
    // so a failed try also counts as done.
    if (!m_image)
        m_image = DefaultPet::image(m_side);
    return *m_image;
}
