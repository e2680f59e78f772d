#pragma once

// A graph model as the model package ships it (a JSON topology beside its weight files), rewritten
// into a TensorFlow GraphDef that OpenCV's DNN importer reads, with no TensorFlow on the machine.
// Promise:
// - read() takes the topology and its weights (float32, float16 or affinely quantised bytes, int32);
//   it throws GraphModel::Error for a missing or malformed file, weights that do not add up, or an
//   input that names no node.
// - splitFusedOps() turns the fused convolution and matrix-product ops into their plain ops, the
//   form the importer knows; toChannelsLast() rewrites a graph that works channels-first between
//   transposes (as graphs converted from other frameworks do) into one that works channels-last
//   throughout, which is all the importer can lay out; see there for what it changes.
// - ownWideDepthwise() hands depthwise convolutions with kernels wider than 3 × 3 to
//   DepthwiseLayer, which runs them about four times as fast as the importer's own layer.
// - net() keeps only what the named outputs need and hands the GraphDef to the importer; the
//   network's outputs come in the importer's order (channels-first), one per name asked for.

#include <nlohmann/json.hpp>
#include <opencv2/dnn.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace Platform {

class GraphModel {
public:
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    struct Tensor {
        bool isFloat = true;   // else int32
        std::vector<std::int64_t> shape;
        std::vector<float> floats;
        std::vector<std::int32_t> ints;
        [[nodiscard]] std::int64_t count() const;
    };
    struct Node {
        std::string name;
        std::string op;
        std::vector<std::string> inputs;   // "node" or "node:index"; "^node" orders only
        nlohmann::json attr = nlohmann::json::object();   // as the topology spells attributes
    };

    [[nodiscard]] static GraphModel read(const std::filesystem::path& topology);

    void splitFusedOps();
    // Every 4-dimensional tensor that the graph keeps channels-first is kept channels-last instead:
    // the transposes between the two orders go; the input takes the channels-last shape; pads,
    // concatenations and splits along the channel get their axes permuted; a pad with a constant
    // before a max pool becomes a reflecting pad (the same maxima, and a pad the importer has); a
    // split of a convolution's output becomes one convolution per part.
    void toChannelsLast();
    // A depthwise convolution of a constant kernel wider than 3, "SAME" padding, equal strides
    // and no dilation becomes DepthwiseLayer's op; any other is left to the importer.
    void ownWideDepthwise();

    // The serialised GraphDef of what `outputs` need.
    [[nodiscard]] std::string graphDef(const std::vector<std::string>& outputs) const;
    [[nodiscard]] cv::dnn::Net net(const std::vector<std::string>& outputs) const;

    std::vector<Node> nodes;
    std::map<std::string, Tensor> constants;   // by the name of their Const node

    // What a reference to a node's output reads after the rewrites (a transpose that went reads
    // its input, a split part the convolution that replaced it).
    [[nodiscard]] std::string resolved(std::string reference) const;
    // The importer's name for the layer that gives a node's output: identities are not layers there.
    [[nodiscard]] std::string layerOf(std::string reference) const;

    [[nodiscard]] const Node* find(const std::string& name) const;
    [[nodiscard]] Node* find(const std::string& name);
    // A constant node with a fresh name derived from `base`; returns the name.
    std::string addConstant(const std::string& base, Tensor tensor);

private:
    std::map<std::string, std::string> m_aliases;
};

}   // namespace Platform
