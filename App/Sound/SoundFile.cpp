/*
 * Reaches the decoder through dlopen and a C callback. decode() looks the function up and hands it
 * keep() with the new sound's vector as context, so samples and rate are filled in before the call
 * returns. The folders are searched again on each decode; dlopen then gives back the library
 * already loaded.
 */
#include "App/Sound/SoundFile.h"

#include "App/SoundDecoder/SoundDecoder.h"
#include "Platform/Plugins/PluginFolders.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace {

constexpr const char* pluginName = "libtessiv-sound-decoder.so";

// Stays loaded for the rest of the run once found: FFmpeg is not made to be unloaded.
decltype(&tessiv_sound_decode) decoder()
{
    for (const QString& folder : Platform::pluginFolders()) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(pluginName);
        if (!QFileInfo(path).isFile())
            continue;
        // A library that does not load or lacks the function is passed over, and the next folder
        // gets its turn.
        if (void* plugin = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL))
            if (void* symbol = dlsym(plugin, TESSIV_SOUND_DECODE))
                return reinterpret_cast<decltype(&tessiv_sound_decode)>(symbol);
    }
    return nullptr;
}

void keep(void* context, const float* samples, size_t count)
{
    // Copied, because the samples belong to the decoder and are gone once its call returns.
    static_cast<std::vector<float>*>(context)->assign(samples, samples + count);
}

}   // namespace

std::optional<SoundFile> SoundFile::decode(const QString& path)
{
    const auto decode = decoder();
    if (!decode)
        return std::nullopt;
    SoundFile sound;
    if (decode(QFile::encodeName(path).constData(), keep, &sound.samples, &sound.rate) != 1)
        return std::nullopt;
    return sound;
}
