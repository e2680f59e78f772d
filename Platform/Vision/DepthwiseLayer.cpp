/*
 * Runs a depthwise convolution by turning the data to channels-last, adding up whole runs of
 * channels for each kernel position, and turning the result back. install() makes the type known
 * to OpenCV, which then builds it through create(), asks getMemoryShapes() for the output's size
 * and calls forward() with memory of that size. The constructor and getMemoryShapes() check the
 * weights against the kernel and the channel count, and forward() relies on both.
 */
#include "Platform/Vision/DepthwiseLayer.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <mutex>

namespace Platform {

namespace {

// TensorFlow's "SAME" padding before the first pixel along one side.
int padBefore(int input, int output, int kernel, int stride)
{
    // For 224 pixels, output 112, kernel 5 and stride 2, 111 * 2 + 5 - 224 = 3 pixels are missing:
    // 1 goes before and 2 after. The maximum with 0 covers strides wider than the kernel, where
    // nothing is missing.
    return std::max((output - 1) * stride + kernel - input, 0) / 2;
}

// sum += w * p over `count` channels, built twice: for any x86-64 and for AVX2. The build is
// chosen when a layer runs, not by an ifunc at load, whose resolver would run before a
// sanitizer's runtime is up.
[[gnu::always_inline]] inline void multiplyAddLoop(float* sum, const float* w, const float* p, int count)
{
    // Inlined into both callers below, so the same loop is compiled once for each one's
    // instruction set.
    for (int c = 0; c < count; ++c)
        sum[c] += w[c] * p[c];
}

void multiplyAddPlain(float* sum, const float* w, const float* p, int count)
{
    multiplyAddLoop(sum, w, p, count);
}

__attribute__((target("avx2"))) void multiplyAddAvx2(float* sum, const float* w, const float* p, int count)
{
    multiplyAddLoop(sum, w, p, count);
}

using MultiplyAdd = void (*)(float*, const float*, const float*, int);

MultiplyAdd multiplyAddForThisProcessor()
{
    // The AVX2 build may run only where the processor has those instructions; elsewhere it would
    // stop the process with an illegal instruction.
    return __builtin_cpu_supports("avx2") ? multiplyAddAvx2 : multiplyAddPlain;
}

}   // namespace

DepthwiseLayer::DepthwiseLayer(const cv::dnn::LayerParams& params)
    : Layer(params), m_kernel(params.get<int>("kernel", 0)), m_stride(params.get<int>("stride", 1))
{
    // The importer hands a constant over as one flat row.
    if (blobs.size() != 1 || blobs[0].type() != CV_32F || !blobs[0].isContinuous() || m_kernel < 1 || m_stride < 1
        || blobs[0].total() % std::size_t(m_kernel * m_kernel) != 0)
        CV_Error(cv::Error::StsBadArg, "a wide depthwise convolution needs one kernel a channel and a stride");
}

cv::Ptr<cv::dnn::Layer> DepthwiseLayer::create(cv::dnn::LayerParams& params)
{
    return cv::makePtr<DepthwiseLayer>(params);
}

void DepthwiseLayer::install()
{
    // The factory is shared by the whole process, so the flag is static and concurrent callers
    // wait until the registration is done.
    static std::once_flag once;
    std::call_once(once, [] { cv::dnn::LayerFactory::registerLayer(op, create); });
}

bool DepthwiseLayer::getMemoryShapes(const std::vector<cv::dnn::MatShape>& inputs, int, std::vector<cv::dnn::MatShape>& outputs,
                                     std::vector<cv::dnn::MatShape>&) const
{
    if (inputs.size() != 1 || inputs[0].size() != 4
        || std::size_t(inputs[0][1]) * std::size_t(m_kernel * m_kernel) != blobs[0].total())
        CV_Error(cv::Error::StsBadSize, "a wide depthwise convolution takes one input of its channels");
    cv::dnn::MatShape shape = inputs[0];
    // Division rounded up: with stride 2, 10 rows give 11 / 2 = 5 and 11 rows give 12 / 2 = 6.
    shape[2] = (shape[2] + m_stride - 1) / m_stride;
    shape[3] = (shape[3] + m_stride - 1) / m_stride;
    outputs.assign(1, shape);
    // False tells OpenCV not to let the output share the input's memory.
    return false;
}

void DepthwiseLayer::forward(cv::InputArrayOfArrays inputs, cv::OutputArrayOfArrays outputs, cv::OutputArrayOfArrays)
{
    std::vector<cv::Mat> in, out;
    inputs.getMatVector(in);
    outputs.getMatVector(out);
    const cv::Mat& x = in.at(0);
    cv::Mat& y = out.at(0);
    const int channels = x.size[1], height = x.size[2], width = x.size[3];
    const int outHeight = y.size[2], outWidth = y.size[3];
    const int k = m_kernel, s = m_stride;
    const int top = padBefore(height, outHeight, k, s), left = padBefore(width, outWidth, k, s);
    // Channels last, in a zero frame as wide as the padding: every tap is then one long run of
    // channels, which the compiler vectorises, where a channel's rows are as short as 7 pixels.
    const int paddedHeight = (outHeight - 1) * s + k, paddedWidth = (outWidth - 1) * s + k;
    // Zeroed once for all images of the batch: each image overwrites the same inner cells and the
    // border stays zero.
    std::vector<float> padded(std::size_t(paddedHeight) * paddedWidth * channels);
    std::vector<float> result(std::size_t(outHeight) * outWidth * channels);
    const std::size_t plane = std::size_t(height) * width, outPlane = std::size_t(outHeight) * outWidth;
    const float* weights = blobs[0].ptr<float>();
    std::vector<float> taps(std::size_t(k) * k * channels);   // rows, columns, channels
    // Turns the weights from channel, row, column into row, column, channel, so that one tap's
    // weights lie in the same order as a pixel's channels.
    for (int c = 0; c < channels; ++c)
        for (int t = 0; t < k * k; ++t)
            taps[std::size_t(t) * channels + c] = weights[std::size_t(c) * k * k + t];
    for (int n = 0; n < x.size[0]; ++n) {
        const float* source = x.ptr<float>() + std::size_t(n) * channels * plane;
        // The frame can be smaller than the image when the stride exceeds the kernel: 4 rows with
        // kernel 1 and stride 2 need a frame of only 3, so the last row is left out.
        for (int iy = 0; iy < height && iy + top < paddedHeight; ++iy)
            for (int ix = 0; ix < width && ix + left < paddedWidth; ++ix) {
                float* to = padded.data() + (std::size_t(iy + top) * paddedWidth + ix + left) * channels;
                for (int c = 0; c < channels; ++c)
                    to[c] = source[c * plane + std::size_t(iy) * width + ix];
            }
        const MultiplyAdd multiplyAdd = multiplyAddForThisProcessor();
        // Output rows can run in parallel because each writes its own part of result and only
        // reads padded and taps.
        cv::parallel_for_(cv::Range(0, outHeight), [&](const cv::Range& rows) {
            for (int oy = rows.start; oy < rows.end; ++oy)
                for (int ox = 0; ox < outWidth; ++ox) {
                    float* sum = result.data() + (std::size_t(oy) * outWidth + ox) * channels;
                    std::fill(sum, sum + channels, 0.0F);
                    for (int i = 0; i < k; ++i)
                        for (int j = 0; j < k; ++j) {
                            // The furthest row read is (outHeight - 1) * s + k - 1, the last one
                            // of the frame, so no bounds test is needed here.
                            const float* p = padded.data() + (std::size_t(oy * s + i) * paddedWidth + ox * s + j) * channels;
                            const float* w = taps.data() + std::size_t(i * k + j) * channels;
                            multiplyAdd(sum, w, p, channels);
                        }
                }
        });
        float* target = y.ptr<float>() + std::size_t(n) * channels * outPlane;
        for (std::size_t pixel = 0; pixel < outPlane; ++pixel)
            for (int c = 0; c < channels; ++c)
                target[c * outPlane + pixel] = result[pixel * channels + c];
    }
}

}   // namespace Platform
