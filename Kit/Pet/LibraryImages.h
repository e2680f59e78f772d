#pragma once

// The decoded pictures of a library's items, kept until the library reloads, so that list views
// asking on every redraw decode each picture once. A picture that is not found is not kept and is
// looked for again at the next call.

#include "Kit/Pet/LibraryFiles.h"
#include "Kit/Uuid.h"

#include <QImage>

#include <optional>
#include <unordered_map>

class LibraryImages {
public:
    [[nodiscard]] std::optional<QImage> image(const LibraryFiles& files, const Uuid& id);
    void clear() { m_images.clear(); }

private:
    std::unordered_map<Uuid, QImage> m_images;
};
