/*
 * Stores each item as a folder named by its id, holding a picture and one JSON record whose file
 * name is set at construction. The object keeps only the directory and that name, so every lookup
 * goes to the disk. Reading turns trouble into an absent result, while writing throws. Both look
 * at the item folder itself first, and the writers leave atomic replacement to JsonRecord.
 */
#include "Kit/Pet/LibraryFiles.h"

#include "Kit/JsonRecord.h"
#include "Kit/Pet/LibraryError.h"
#include "Platform/Files/Files.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* imageName = "image.png";

// An item folder is a folder of its own, never a link: a link could lead reads and writes to a
// folder outside the library.
bool isRealFolder(const fs::path& path)
{
    // symlink_status does not follow a link; a missing path or an error gives another type and so
    // false.
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

}   // namespace

LibraryFiles::LibraryFiles(fs::path directory, std::string metadata)
    : m_directory(std::move(directory)), m_metadata(std::move(metadata))
{
}

fs::path LibraryFiles::defaultDirectory(std::string_view name, std::string_view overrideVariable,
                                       const Platform::StandardFolders& folders)
{
    // A relative override is fixed against the working directory of this moment, so a later change
    // of directory does not move the library. If that fails, the path is used as given.
    if (const std::optional<fs::path> given = folders.pathVariable(overrideVariable)) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(*given, ec);
        return ec ? *given : absolute;
    }
    return folders.applicationSupport() / "Tessiv" / name;
}

std::optional<QByteArray> LibraryFiles::pngData(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

fs::path LibraryFiles::folder(const Uuid& id) const
{
    // records() lists a folder only under this upper-case spelling, so the two must agree.
    return m_directory / id.upperString();
}

fs::path LibraryFiles::imagePath(const Uuid& id) const
{
    return folder(id) / imageName;
}

fs::path LibraryFiles::recordPath(const Uuid& id) const
{
    return folder(id) / m_metadata;
}

std::optional<QImage> LibraryFiles::image(const Uuid& id) const
{
    if (!isRealFolder(folder(id)))
        return std::nullopt;
    const std::unique_ptr<QFile> file = Platform::Files::openRegular(imagePath(id));
    if (!file)
        return std::nullopt;
    // The reader only borrows the file, which has to stay open until the picture is decoded.
    QImageReader reader(file.get());
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

void LibraryFiles::remove(const Uuid& id) const
{
    const fs::path path = folder(id);
    std::error_code ec;
    // Asks about the entry itself, so a dangling link still counts as present; remove_all then
    // deletes the link and not its target.
    if (!fs::exists(fs::symlink_status(path, ec)))
        throw LibraryError(LibraryError::notFound);
    fs::remove_all(path);
}

void LibraryFiles::writeRecord(const Uuid& id, const nlohmann::json& record) const
{
    requireRealFolder(id);
    JsonRecord::write(recordPath(id), record);
}

void LibraryFiles::requireRealFolder(const Uuid& id) const
{
    const fs::path path = folder(id);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (status.type() == fs::file_type::directory)
        return;
    // A status that could not be read counts as not existing and gives ENOENT. The exception has
    // the type a failed write throws, so callers can handle both alike.
    const int error = status.type() == fs::file_type::symlink ? ELOOP : !fs::exists(status) ? ENOENT : ENOTDIR;
    throw fs::filesystem_error("not an item folder", path, std::error_code(error, std::generic_category()));
}

void LibraryFiles::writePng(const Uuid& id, const QByteArray& png) const
{
    requireRealFolder(id);
    JsonRecord::writeBytes(imagePath(id), std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
}

void LibraryFiles::writeImage(const Uuid& id, const QImage& image) const
{
    // Encoded before anything is written, so a picture that cannot be encoded leaves the stored
    // one alone.
    const std::optional<QByteArray> png = pngData(image);
    if (!png)
        throw LibraryError(LibraryError::encode);
    writePng(id, *png);
}

std::optional<nlohmann::json> LibraryFiles::record(const Uuid& id) const
{
    if (!isRealFolder(folder(id)))
        return std::nullopt;
    return JsonRecord::read(recordPath(id));
}

void LibraryFiles::addFiles(const Uuid& id, const QImage& image, const nlohmann::json& record, const ExtraFile& extra) const
{
    // Encoding comes first here too, so that its failure leaves no empty folder behind.
    const std::optional<QByteArray> png = pngData(image);
    if (!png)
        throw LibraryError(LibraryError::encode);
    // True only when the item folder itself is new: an existing one holds what was stored before.
    const bool created = fs::create_directories(folder(id));
    // create_directories accepts an existing link to a folder, so the check has to follow it. It
    // stands outside the try block because there is nothing of this call's to clean up when it
    // fails.
    requireRealFolder(id);
    try {
        // Picture, then record, then extras: a new folder is not listed by records() until the
        // first two are there.
        writePng(id, *png);
        writeRecord(id, record);
        if (extra)
            extra(folder(id));
    } catch (...) {
        // In a folder that existed before, whatever was written up to the failure stays. The
        // error_code form keeps a failed cleanup from replacing the exception that is rethrown.
        if (created) {
            std::error_code ec;
            fs::remove_all(folder(id), ec);
        }
        throw;
    }
}

std::vector<std::pair<Uuid, nlohmann::json>> LibraryFiles::records() const
{
    std::vector<std::pair<Uuid, nlohmann::json>> found;
    std::error_code ec;
    // A missing library folder sets ec and gives an empty list; an error midway ends the loop with
    // what was found so far. The order is the file system's own.
    fs::directory_iterator it(m_directory, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code statError;
        const std::optional<Uuid> id = Uuid::parse(name);
        // A copy under another name, braces or lower case would be a second item with the same id.
        if (!id || id->upperString() != name || it->symlink_status(statError).type() != fs::file_type::directory)
            continue;
        // An item without its picture is left out before its record is parsed.
        if (!fs::is_regular_file(imagePath(*id), statError))
            continue;
        if (std::optional<nlohmann::json> record = JsonRecord::read(recordPath(*id)))
            found.emplace_back(*id, std::move(*record));
    }
    return found;
}
