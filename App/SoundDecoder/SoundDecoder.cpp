/*
 * Decodes a sound file with FFmpeg behind a single C function. Packets of the best audio stream go
 * to the codec, its frames through a resampler that changes only the sample format, and the first
 * channel piles up in FirstChannel. The sink is called once, at the very end, so a failure on the
 * way hands over nothing. The FFmpeg objects are held by unique_ptr, which frees them on an early
 * return or an exception alike.
 */
#include "App/SoundDecoder/SoundDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

// Deleters for unique_ptr. The FFmpeg functions take the pointer's address in order to null it;
// here that is the operator's own copy.
struct FormatClose {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct ResamplerFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

// Converts decoded frames to planar float at the same rate and keeps the first channel.
class FirstChannel {
public:
    FirstChannel(SwrContext* resampler, int channels) : m_resampler(resampler), m_planes(static_cast<size_t>(channels)) {}

    // Appends one frame's samples. A null input with a count of 0 flushes what the resampler still
    // holds. False means that the conversion failed.
    bool add(const uint8_t** input, int count)
    {
        // An upper bound, counting samples still buffered; swr_convert() below tells how many were
        // really written.
        const int room = swr_get_out_samples(m_resampler, count);
        if (room < 0)
            return false;
        if (room == 0)
            return true;
        std::vector<uint8_t*> out(m_planes.size());
        // The resampler writes all channels, so each needs a plane of its own, though only the
        // first is kept. The planes are members so that their memory is reused from frame to
        // frame.
        for (size_t c = 0; c < m_planes.size(); ++c) {
            m_planes[c].resize(static_cast<size_t>(room));
            out[c] = reinterpret_cast<uint8_t*>(m_planes[c].data());
        }
        const int converted = swr_convert(m_resampler, out.data(), room, input, count);
        if (converted < 0)
            return false;
        samples.insert(samples.end(), m_planes[0].begin(), m_planes[0].begin() + converted);
        return true;
    }

    std::vector<float> samples;

private:
    SwrContext* m_resampler;
    std::vector<std::vector<float>> m_planes;
};

bool decode(const char* path, tessiv_sound_sink sink, void* context, double* rate)
{
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path, nullptr, nullptr) < 0)
        return false;
    // Owned only from here on: avformat_open_input() frees the context itself when it fails.
    const std::unique_ptr<AVFormatContext, FormatClose> format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return false;
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0 || !codec)
        return false;
    const std::unique_ptr<AVCodecContext, CodecFree> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0
        || avcodec_open2(decoder.get(), codec, nullptr) < 0 || decoder->sample_rate <= 0 || decoder->ch_layout.nb_channels < 1)
        return false;

    // Layout and rate are the same on both sides, so nothing is mixed or resampled: a stereo file
    // gives its left channel as it is, not the average of both.
    SwrContext* made = nullptr;
    if (swr_alloc_set_opts2(&made, &decoder->ch_layout, AV_SAMPLE_FMT_FLTP, decoder->sample_rate, &decoder->ch_layout,
                            decoder->sample_fmt, decoder->sample_rate, 0, nullptr) < 0)
        return false;
    const std::unique_ptr<SwrContext, ResamplerFree> resampler(made);
    if (swr_init(resampler.get()) < 0)
        return false;

    const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    const std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!packet || !frame)
        return false;
    FirstChannel first(resampler.get(), decoder->ch_layout.nb_channels);
    // Takes out the frames the decoder has ready. EAGAIN means that it wants another packet, EOF
    // that it has been flushed; both are a normal end here.
    auto drain = [&]() -> bool {
        for (;;) {
            const int got = avcodec_receive_frame(decoder.get(), frame.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0 || !first.add(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples))
                return false;
            av_frame_unref(frame.get());
        }
    };
    // The decoder is drained after each packet of our stream, because it may refuse a new one
    // while frames wait, and a refused packet fails the whole decode. Packets of other streams,
    // such as cover art, are skipped.
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        const bool ours = packet->stream_index == stream;
        const bool sent = !ours || avcodec_send_packet(decoder.get(), packet.get()) >= 0;
        // Before the checks, so that the packet is released on each path, skipped ones included.
        av_packet_unref(packet.get());
        if (!sent || (ours && !drain()))
            return false;
    }
    // A null packet tells the decoder that the input is over, so that it gives out the frames it
    // held back.
    avcodec_send_packet(decoder.get(), nullptr);
    if (!drain() || !first.add(nullptr, 0))   // the decoder's and the converter's last samples
        return false;
    if (first.samples.empty() || first.samples.size() > std::numeric_limits<std::uint32_t>::max())
        return false;
    *rate = static_cast<double>(decoder->sample_rate);
    sink(context, first.samples.data(), first.samples.size());
    return true;
}

}   // namespace

extern "C" int tessiv_sound_decode(const char* path, tessiv_sound_sink sink, void* context, double* rate)
{
    if (!path || !sink || !rate)
        return 0;
    // No exception may cross the C boundary, and the vectors here and in the sink can throw.
    try {
        return decode(path, sink, context, rate) ? 1 : 0;
    } catch (...) {
        return 0;   // out of memory
    }
}
