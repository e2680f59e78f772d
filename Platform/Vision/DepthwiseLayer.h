#pragma once

// A depthwise convolution with a kernel wider than 3 × 3, as a layer of OpenCV's DNN module.
// OpenCV's own layer has a fast path for 3 × 3 kernels only and runs wider ones as one matrix
// product per channel: the nine 5 × 5 convolutions of a landmark model took 11 ms there, 3 here.
// Promise:
// - install() registers the layer under `op` with OpenCV's layer factory, once per process,
//   before a graph that uses it is imported; GraphModel does so when its graph holds one.
// - The layer reads one channels-first input, its weights in channel, row, column order (one
//   `kernel` × `kernel` square a channel) and `stride`, and pads as TensorFlow's "SAME" does for `stride`:
//   the output is ceil(input / stride) a side, the padding split with the odd pixel after.
// - Its loops follow the calling thread's ThreadCap, as OpenCV's own layers do.

#include <opencv2/dnn.hpp>

namespace Platform {

class DepthwiseLayer final : public cv::dnn::Layer {
public:
    static constexpr const char* op = "DepthwiseWide";

    explicit DepthwiseLayer(const cv::dnn::LayerParams& params);
    static cv::Ptr<cv::dnn::Layer> create(cv::dnn::LayerParams& params);
    static void install();

    bool getMemoryShapes(const std::vector<cv::dnn::MatShape>& inputs, int requiredOutputs,
                         std::vector<cv::dnn::MatShape>& outputs, std::vector<cv::dnn::MatShape>& internals) const override;
    void forward(cv::InputArrayOfArrays inputs, cv::OutputArrayOfArrays outputs, cv::OutputArrayOfArrays internals) override;

private:
    int m_kernel;
    int m_stride;
};

}   // namespace Platform
