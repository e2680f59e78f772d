/*
 * Checks that GraphModel reads a graph with its weights, rewrites it and turns it into an OpenCV
 * net that gives the right numbers. Tiny graphs written to a temporary folder are compared with
 * sums worked out by hand or with the importer's own layer, the package's models with sampled
 * values from a reference file. The steps have an order: read, then rewrites such as
 * splitFusedOps, toChannelsLast or ownWideDepthwise, then layerOf to find the layers giving the
 * wanted outputs, and net last.
 */
#include "Platform/Vision/GraphModel.h"
#include "Platform/Vision/NanoDet.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using Platform::GraphModel;
using json = nlohmann::json;

const std::filesystem::path models = TESSIV_MODELS;

// The input scripts/graph-reference.py evaluates the package's models on, as a channels-first blob.
cv::Mat syntheticBlob(int height, int width, int channels)
{
    const int size[] = {1, channels, height, width};
    cv::Mat blob(4, size, CV_32F);
    // The pointer only moves forward, so the loops must run in the blob's memory order: channel,
    // row, column. The remainder lies between 0 and 100 and is mapped onto -1 to 1: at channel 1,
    // row 1, column 2 the sum is 31 + 34 + 7 = 72, which gives 0.44.
    auto* data = blob.ptr<float>();
    for (int c = 0; c < channels; ++c)
        for (int h = 0; h < height; ++h)
            for (int w = 0; w < width; ++w)
                *data++ = float((h * 31 + w * 17 + c * 7) % 101) / 50.0f - 1.0f;
    return blob;
}

// model → output → sampled flat index → value, in the graph's own order.
using Reference = std::map<std::string, std::map<std::string, std::map<std::size_t, float>>>;

// Reads four fields at a time until one does not parse. A file that cannot be opened gives an
// empty map, which the tests notice when they look up their model.
Reference reference()
{
    std::ifstream in(std::filesystem::path(TESSIV_FIXTURES) / "Vision" / "graph-reference.txt");
    Reference values;
    std::string model, output;
    std::size_t index = 0;
    float value = 0;
    while (in >> model >> output >> index >> value)
        values[model][output][index] = value;
    return values;
}

// How far `actual` strays from the reference, relative to the largest reference value.
double worstError(const std::map<std::size_t, float>& expected, const std::function<float(std::size_t)>& actual)
{
    // The floor of 1e-6 avoids a division by zero when the expected values are all zero. Errors
    // are measured against the largest value, so noise on tiny values weighs little: off by 0.001
    // where the largest is 10 counts as 0.0001.
    double largest = 1e-6, worst = 0;
    for (const auto& [index, value] : expected)
        largest = std::max(largest, double(std::abs(value)));
    for (const auto& [index, value] : expected)
        worst = std::max(worst, std::abs(double(actual(index)) - value) / largest);
    return worst;
}

// A small channels-first graph in the package's format, written into a temporary folder: the
// forms the loader rewrites, on numbers worked out by hand.
class TinyGraph : public testing::Test {
protected:
    // One entry of the weights file. An empty shape is a scalar and takes one value; values are
    // held as float here and converted to dtype when written.
    struct Weight {
        std::string name;
        std::vector<std::int64_t> shape;
        std::vector<float> values;
        const char* dtype = "float32";   // or "int32", or "float16" for float32 stored as half
    };

    static json node(const std::string& name, const std::string& op, std::vector<std::string> inputs = {}, json attr = json::object())
    {
        return json{{"name", name}, {"op", op}, {"input", std::move(inputs)}, {"attr", std::move(attr)}};
    }
    // The graph's JSON holds integers as strings and text as base64, so both helpers wrap their
    // values that way.
    static json ints(std::vector<std::string> values) { return json{{"list", json{{"i", std::move(values)}}}}; }
    static json text(const char* value) { return json{{"s", QByteArray(value).toBase64().toStdString()}}; }

    // Writes tiny.json and tiny.bin and returns the path of the JSON. The weights' bytes follow
    // one another without gaps, and the manifest holds no offsets, so its entries must be in the
    // same order as the bytes. cutBytes takes that many bytes off the end and must not exceed what
    // was written.
    std::filesystem::path write(const json& nodes, const std::vector<Weight>& weights, std::size_t cutBytes = 0)
    {
        std::string bin;
        json manifest = json::array();
        for (const Weight& w : weights) {
            json entry{{"name", w.name}, {"shape", w.shape}, {"dtype", std::string(w.dtype) == "int32" ? "int32" : "float32"}};
            // For half floats, dtype names the type after loading, and the quantization entry
            // tells how the bytes are stored.
            if (std::string(w.dtype) == "float16")
                entry["quantization"] = json{{"dtype", "float16"}, {"original_dtype", "float32"}};
            manifest.push_back(entry);
            for (const float v : w.values) {
                if (std::string(w.dtype) == "int32") {
                    const auto i = std::int32_t(v);
                    bin.append(reinterpret_cast<const char*>(&i), 4);
                } else if (std::string(w.dtype) == "float16") {
                    // 0x3c00 and 0x4000 are the half-precision patterns of 1 and 2; a value other
                    // than 0 and 1 comes out as 2.
                    const auto h = std::uint16_t(v == 0 ? 0 : v == 1 ? 0x3c00 : 0x4000);   // 0, 1 or 2 only
                    bin.append(reinterpret_cast<const char*>(&h), 2);
                } else {
                    bin.append(reinterpret_cast<const char*>(&v), 4);
                }
            }
        }
        bin.resize(bin.size() - cutBytes);
        const json document{{"format", "graph-model"},
                            {"modelTopology", json{{"node", nodes}}},
                            {"weightsManifest", json::array({json{{"paths", {"tiny.bin"}}, {"weights", manifest}}})}};
        const std::filesystem::path dir = folder.path().toStdString();
        // The streams are temporaries that close at the end of their statement, so both files are
        // complete on return.
        std::ofstream(dir / "tiny.json") << document.dump();
        std::ofstream(dir / "tiny.bin", std::ios::binary) << bin;
        return dir / "tiny.json";
    }

    // x (1 × 2 × 3 × 3, channels first) is padded, convolved channels-last (a fused op with float16
    // weights), split back channels-first, padded with -inf and max-pooled, and concatenated.
    json nodes()
    {
        const json nhwc = text("NHWC");
        const json conv{{"T", json{{"type", "DT_FLOAT"}}},
                        {"strides", ints({"1", "1", "1", "1"})},
                        {"padding", text("VALID")},
                        {"data_format", nhwc},
                        {"dilations", ints({"1", "1", "1", "1"})},
                        {"fused_ops", json{{"list", json{{"s", {QByteArray("BiasAdd").toBase64().toStdString()}}}}}},
                        {"num_args", json{{"i", "1"}}}};
        const json pool{{"T", json{{"type", "DT_FLOAT"}}}, {"ksize", ints({"1", "3", "3", "1"})}, {"strides", ints({"1", "2", "2", "1"})},
                        {"padding", text("VALID")}, {"data_format", nhwc}};
        json x = node("x", "Placeholder");
        x["attr"] = json{{"dtype", json{{"type", "DT_FLOAT"}}},
                         {"shape", json{{"shape", json{{"dim", {json{{"size", "1"}}, json{{"size", "2"}}, json{{"size", "3"}}, json{{"size", "3"}}}}}}}}};
        json split = node("split", "SplitV", {"channels", "sizes", "dim"}, json{{"num_split", json{{"i", "2"}}}});
        // The shapes along the way: x grows to 1 × 2 × 5 × 5, is turned to 1 × 5 × 5 × 2,
        // convolved to 1 × 3 × 3 × 2 and turned back. Of the two 1 × 1 × 3 × 3 halves, the second
        // is widened to 5 × 5 and pooled to 2 × 2. A bare name such as "split" means a node's
        // first output, "split:1" its second.
        return json::array({x, node("pads", "Const"), node("padded", "Pad", {"x", "pads"}), node("last", "Const"), node("first", "Const"),
                            node("t1", "Transpose", {"padded", "last"}), node("w", "Const"), node("b", "Const"),
                            node("conv", "_FusedConv2D", {"t1", "w", "b"}, conv), node("channels", "Transpose", {"conv", "first"}),
                            node("sizes", "Const"), node("dim", "Const"), split, node("minus", "Const"),
                            node("widened", "PadV2", {"split:1", "pads", "minus"}), node("t3", "Transpose", {"widened", "last"}),
                            node("pool", "MaxPool", {"t3"}, pool), node("pooled", "Transpose", {"pool", "first"}), node("axis", "Const"),
                            node("joined", "ConcatV2", {"split", "split:1", "axis"}, json{{"N", json{{"i", "2"}}}})});
    }

    std::vector<Weight> weights()
    {
        // The flat index is (row * 3 + column) * 4 + in * 2 + out. So i * 4 + 2 is input 1 to
        // output 0 at position i, and 4 * 4 + 1 is input 0 to output 1 at the centre.
        std::vector<float> w(3 * 3 * 2 * 2, 0.0f);   // height, width, in, out
        for (int i = 0; i < 9; ++i) {
            w[std::size_t(i * 4 + 0)] = 1;   // out 0: the sum of both channels over the window
            w[std::size_t(i * 4 + 2)] = 1;
        }
        w[4 * 4 + 1] = 1;   // out 1: channel 0 at the centre
        // The pads are pairs of before and after for each axis: none for batch and channel, one on
        // each side for height and width. "last" moves the channels to the end and "first" moves
        // them back. The bias b adds 1 to output 1.
        return {{"pads", {4, 2}, {0, 0, 0, 0, 1, 1, 1, 1}, "int32"},
                {"last", {4}, {0, 2, 3, 1}, "int32"},
                {"first", {4}, {0, 3, 1, 2}, "int32"},
                {"w", {3, 3, 2, 2}, w, "float16"},
                {"b", {2}, {0, 1}},
                {"sizes", {2}, {1, 1}, "int32"},
                {"dim", {}, {1}, "int32"},
                {"minus", {}, {-std::numeric_limits<float>::infinity()}},
                {"axis", {}, {1}, "int32"}};
    }

    // Every model goes into this folder under the same two names, so a graph must be read before
    // the next one is written.
    QTemporaryDir folder;
};

TEST_F(TinyGraph, RunsChannelsLastWithTheOriginalNumbers)
{
    GraphModel model = GraphModel::read(write(nodes(), weights()));
    model.splitFusedOps();
    model.toChannelsLast();
    EXPECT_EQ(model.find("t1"), nullptr);   // the transposes are gone
    // Looked up after the rewrites, because "pooled" is itself a transpose and another layer now
    // carries its result.
    const std::vector<std::string> outputs{model.layerOf("pooled"), model.layerOf("joined")};
    cv::dnn::Net net = model.net(outputs);

    const int size[] = {1, 2, 3, 3};
    cv::Mat x(4, size, CV_32F);
    for (int i = 0; i < 9; ++i) {
        x.ptr<float>()[i] = float(i + 1);   // channel 0: 1 to 9, row by row
        x.ptr<float>()[9 + i] = 1;          // channel 1: ones
    }
    net.setInput(x);
    std::vector<cv::Mat> outs;
    net.forward(outs, outputs);
    ASSERT_EQ(outs.size(), 2u);
    // The top left corner by hand: the window sees 1, 2, 4 and 5, which is 12, and four ones,
    // giving 16. The pool there takes the largest of the same four, 5, plus the bias of 1, giving
    // 6; the -inf border cannot win a maximum.
    const auto values = [](const cv::Mat& m) { return std::vector<float>(m.ptr<float>(), m.ptr<float>() + m.total()); };
    // The windows of rows and columns {0, 1} and {1, 2} of channel 0 plus one.
    EXPECT_EQ(values(outs[0]), (std::vector<float>{6, 7, 9, 10}));
    // Channel 0: each window's sum of channel 0 and of the ones inside the picture.
    EXPECT_EQ(values(outs[1]), (std::vector<float>{16, 27, 20, 33, 54, 39, 28, 45, 32, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(TinyGraph, WideDepthwiseConvolutionsGiveTheImportersNumbers)
{
    // A 5 × 5 depthwise convolution of three channels with "SAME" padding, run by the importer's
    // own layer and by ours; odd sides, strides and a picture smaller than the kernel move the padding.
    const struct {
        // "SAME" padding puts the odd cell after the picture. For 9 × 8 by 2 the output is 5 × 4:
        // the height needs 4 * 2 + 5 - 9 = 4 rows, two on each side, but the width 3 * 2 + 5 - 8 =
        // 3 columns, one before and two after.
        int height, width, stride;
    } cases[] = {{7, 7, 1}, {9, 8, 2}, {14, 14, 2}, {2, 3, 1}, {3, 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " x " << c.width << " by " << c.stride);
        const std::string stride = std::to_string(c.stride);
        // This graph declares its input channels-last, while the blob set on the net below is
        // channels-first.
        json x = node("x", "Placeholder");
        x["attr"] = json{{"dtype", json{{"type", "DT_FLOAT"}}},
                         {"shape", json{{"shape", json{{"dim", {json{{"size", "1"}}, json{{"size", std::to_string(c.height)}},
                                                                json{{"size", std::to_string(c.width)}}, json{{"size", "3"}}}}}}}}};
        const json attr{{"T", json{{"type", "DT_FLOAT"}}}, {"strides", ints({"1", stride, stride, "1"})}, {"padding", text("SAME")},
                        {"data_format", text("NHWC")}, {"dilations", ints({"1", "1", "1", "1"})}};
        // The kernel is height, width, input channels and one output for each. Its values jump
        // between -1 and 1 from one entry to the next, so a shifted or swapped weight shows in the
        // result.
        std::vector<float> w(5 * 5 * 3);
        for (std::size_t i = 0; i < w.size(); ++i)
            w[i] = float((i * 37) % 23) / 11.0f - 1.0f;
        const std::filesystem::path file = write(json::array({x, node("w", "Const"), node("conv", "DepthwiseConv2dNative", {"x", "w"}, attr)}),
                                                 {{"w", {5, 5, 3, 1}, w}});
        const auto run = [&](bool own) {
            GraphModel model = GraphModel::read(file);
            if (own)
                model.ownWideDepthwise();
            // The op must change exactly when the rewrite was asked for; otherwise the importer's
            // layer would be compared with itself.
            EXPECT_EQ(model.find("conv")->op != "DepthwiseConv2dNative", own);
            cv::dnn::Net net = model.net({"conv"});
            net.setInput(syntheticBlob(c.height, c.width, 3));
            // The net ends with this lambda, so the result is copied out of its buffers.
            return net.forward("conv").clone();
        };
        const cv::Mat importers = run(false), ours = run(true);
        ASSERT_EQ(ours.size, importers.size);
        EXPECT_LT(cv::norm(ours, importers, cv::NORM_INF), 1e-5);
    }
}

TEST_F(TinyGraph, BrokenModelsAreRefused)
{
    json misnamed = nodes();
    // Node 2 is "padded", whose first input was "x".
    misnamed[2]["input"][0] = "nowhere";
    std::vector<Weight> huge = weights();
    // Weight 4 is "b". The product of the two sides is 2^80, which is 0 modulo 2^64, so a count
    // taken without a check could pass for an empty weight.
    huge[4].shape = {std::int64_t(1) << 40, std::int64_t(1) << 40};   // a count that overflows
    const struct {
        const char* name;
        // A function rather than a path, because the cases reuse the same files: each model has to
        // be written just before it is read.
        std::function<std::filesystem::path()> model;
    } cases[] = {
        {"no file", [&] { return folder.path().toStdString() + "/missing.json"; }},
        {"a folder", [&] { return folder.path().toStdString(); }},
        {"weights cut short", [&] { return write(nodes(), weights(), 2); }},
        {"an input that is no node", [&] { return write(misnamed, weights()); }},
        {"a weight larger than any file", [&] { return write(nodes(), huge); }},
        {"not JSON", [&] {
             const std::filesystem::path path = write(nodes(), weights());
             // Opening the file again empties it, so the JSON breaks off in the middle while the
             // weights stay whole.
             std::ofstream(path) << "{\"modelTopology\": ";
             return path;
         }},
    };
    for (const auto& c : cases)
        EXPECT_THROW((void)GraphModel::read(c.model()), GraphModel::Error) << c.name;
}

TEST(GraphModel, NanoDetGivesTheOriginalGraphsOutputs)
{
    const Reference ref = reference();
    ASSERT_TRUE(ref.contains("nanodet"));
    const Platform::NanoDet detector(models);
    const std::vector<Platform::NanoDet::Level> levels = detector.run(syntheticBlob(416, 416, 3));
    ASSERT_EQ(levels.size(), 3u);
    for (std::size_t l = 0; l < 3; ++l) {
        // A level has one cell for each stride-sized square of the picture, and plane is the
        // number of cells that one channel covers.
        const int side = 416 / Platform::NanoDet::strides[l];
        const std::size_t plane = std::size_t(side * side);
        // The graph flattens each level to cells × channels; ours stay channels × cells.
        const auto channelsLast = [&](const cv::Mat& m, int channels) {
            // Turns an index into cells × channels into one into channels × cells. With 80
            // channels, index 165 is cell 2, channel 5, and is read at 5 * plane + 2.
            return [&m, channels, plane](std::size_t i) { return m.ptr<float>()[(i % std::size_t(channels)) * plane + i / std::size_t(channels)]; };
        };
        // The scores are the outputs Identity, Identity_1 and Identity_2, the distances Identity_3
        // to Identity_5, both in the order of the levels.
        const std::string suffix = l == 0 ? "" : "_" + std::to_string(l);
        SCOPED_TRACE(l);
        EXPECT_LT(worstError(ref.at("nanodet").at("Identity" + suffix), channelsLast(levels[l].scores, 80)), 1e-3);
        EXPECT_LT(worstError(ref.at("nanodet").at("Identity_" + std::to_string(l + 3)), channelsLast(levels[l].distances, 44)), 1e-3);
    }
}

TEST(GraphModel, HandModelsGiveTheOriginalGraphsOutputs)
{
    const Reference ref = reference();
    const struct {
        const char* name;
        int side;
        std::vector<std::string> outputs;
        // Set in the last case, which runs the same model against the same reference with the
        // convolution layer exchanged.
        bool ownDepthwise = false;
    } cases[] = {
        {"handdetect", 256, {"Identity"}},
        {"handlandmark-full", 224, {"Identity", "Identity_1", "Identity_2", "Identity_3"}},
        {"handlandmark-full", 224, {"Identity", "Identity_1", "Identity_2", "Identity_3"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.ownDepthwise ? " with our depthwise layer" : ""));
        GraphModel model = GraphModel::read(models / (std::string(c.name) + ".json"));
        model.splitFusedOps();
        if (c.ownDepthwise)
            model.ownWideDepthwise();
        // Filled in the order of c.outputs; forward returns its results in the order of the layers
        // asked for, so index i below means the same output in both.
        std::vector<std::string> layers;
        for (const std::string& output : c.outputs)
            layers.push_back(model.layerOf(output));
        cv::dnn::Net net = model.net(layers);
        net.setInput(syntheticBlob(c.side, c.side, 3));
        std::vector<cv::Mat> outs;
        net.forward(outs, layers);
        ASSERT_EQ(outs.size(), c.outputs.size());
        for (std::size_t i = 0; i < outs.size(); ++i) {
            const std::map<std::size_t, float>& expected = ref.at(c.name).at(c.outputs[i]);
            // The map is sorted by index, so its last key is the largest one sampled. This must
            // hold before the raw pointer is read below.
            ASSERT_GT(outs[i].total(), expected.rbegin()->first) << c.outputs[i];
            EXPECT_LT(worstError(expected, [&](std::size_t k) { return outs[i].ptr<float>()[k]; }), 1e-3) << c.outputs[i];
        }
    }
}

}   // namespace
