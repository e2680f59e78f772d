/*
 * Serves pictures by id from memory first, so one replaced on disk shows only after clear().
 */
#include "Kit/Pet/LibraryImages.h"

std::optional<QImage> LibraryImages::image(const LibraryFiles& files, const Uuid& id)
{
    if (const auto it = m_images.find(id); it != m_images.end())
        return it->second;
    std::optional<QImage> image = files.image(id);
    if (image)
        m_images.emplace(id, *image);
    return image;
}
