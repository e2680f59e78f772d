/*
 * Turns a TensorFlow.js graph model, a JSON topology with binary weight files, into a network of
 * OpenCV's DNN module. read() fills nodes and constants, the rewriting methods change them in
 * place, and net() writes the result as a binary GraphDef and hands it to the importer.
 * splitFusedOps() has to run before the other two rewrites, which look for plain convolutions, and
 * ownWideDepthwise() after toChannelsLast(), which does not know its op. Node names tie it all
 * together: a Const node finds its numbers in constants, and m_aliases leads from names that were
 * removed to what replaced them.
 */
#include "Platform/Vision/GraphModel.h"

#include "Platform/Vision/DepthwiseLayer.h"

#include <QByteArray>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <string_view>

namespace Platform {

namespace {

using json = nlohmann::json;

// The shipped models are a few megabytes; a file far larger is no model of ours.
constexpr std::uintmax_t maxFileBytes = std::uintmax_t(256) << 20;

// Reads the whole file or throws. The error_code overloads keep file system failures from leaving
// as another exception type, and the size limit is checked before the memory is taken.
std::string readFile(const std::filesystem::path& path)
{
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(path, error);
    const std::uintmax_t size = regular ? std::filesystem::file_size(path, error) : 0;
    if (!regular || error || size > maxFileBytes)
        throw GraphModel::Error("cannot read " + path.string());
    // In one read of the size the file has: a character at a time took longer than the parse.
    std::ifstream in(path, std::ios::binary);
    std::string data(std::size_t(size), '\0');
    if (!in || !in.read(data.data(), std::streamsize(size)))
        throw GraphModel::Error("cannot read " + path.string());
    return data;
}

float halfToFloat(std::uint16_t h)
{
    // The sign moves from bit 15 to bit 31. The 5-bit exponent has a bias of 15 and a float's has
    // 127, hence the 112 added below; the 10 mantissa bits move up by 13 to the top of the float's
    // 23. So 0x3c00, with exponent 15 and mantissa 0, becomes exponent 127, which is 1.0.
    const std::uint32_t sign = std::uint32_t(h & 0x8000) << 16;
    const int exponent = (h >> 10) & 0x1f;
    const std::uint32_t mantissa = h & 0x3ff;
    // A subnormal has no implied leading one and is worth mantissa * 2^-24. The signed zero in the
    // sum keeps -0 negative.
    if (exponent == 0)   // zero or subnormal
        return std::bit_cast<float>(sign) + (sign ? -1.0f : 1.0f) * std::ldexp(float(mantissa), -24);
    // Infinity when the mantissa is 0, else NaN with its payload kept.
    if (exponent == 31)
        return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
    return std::bit_cast<float>(sign | std::uint32_t(exponent + 112) << 23 | mantissa << 13);
}

// `count` halves from `bytes` (any alignment) as floats, by OpenCV's converter: exact like
// halfToFloat, and with the processor's conversion instructions where it has them.
void decodeHalves(const char* bytes, std::size_t count, std::vector<float>& out)
{
    // Working in chunks keeps the aligned copy at 2 MiB at most, and the column count of each
    // matrix well within an int.
    constexpr std::size_t chunk = std::size_t(1) << 20;
    std::vector<std::uint16_t> halves(std::min(count, chunk));
    out.resize(count);
    for (std::size_t start = 0; start < count; start += chunk) {
        const std::size_t n = std::min(chunk, count - start);
        std::memcpy(halves.data(), bytes + 2 * start, 2 * n);
        // The matrix wraps out's own memory and already has the right size and type, so convertTo
        // writes there directly instead of allocating.
        cv::Mat floats(1, int(n), CV_32F, out.data() + start);
        cv::Mat(1, int(n), CV_16F, halves.data()).convertTo(floats, CV_32F);
    }
}

template <typename T>
T load(const char* bytes)
{
    // Copied byte by byte because a weight may start at an odd offset, after a weight of single
    // bytes, where a direct read through a T pointer would be undefined.
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::int64_t number(const json& value)   // the topology writes 64-bit numbers as strings
{
    // stoll throws invalid_argument or out_of_range for a text that holds no fitting number;
    // read() turns both into its own Error.
    if (value.is_string())
        return std::stoll(value.get<std::string>());
    return value.get<std::int64_t>();
}

std::string nodeOf(const std::string& input)
{
    // An input may be written "name", "name:1" for its second output, or "^name" for a control
    // dependency; all three give "name".
    const std::size_t start = input.starts_with('^') ? 1 : 0;
    const std::size_t colon = input.find(':');
    return input.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
}

std::string decodeBase64(const std::string& text)
{
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(text));
    return bytes.toStdString();
}

std::string encodeBase64(const std::string& text)
{
    return QByteArray::fromStdString(text).toBase64().toStdString();
}

// The few protocol-buffer encodings a GraphDef needs.
class Proto {
public:
    void varint(int field, std::uint64_t value)
    {
        // The second argument of key() is the wire type: 0 for a varint, 5 for four fixed bytes, 2
        // for a length followed by that many bytes.
        key(field, 0);
        raw(value);
    }
    void fixed32(int field, float value)
    {
        key(field, 5);
        const auto bits = std::bit_cast<std::uint32_t>(value);
        // Lowest byte first, whatever the byte order of the machine.
        for (int i = 0; i < 4; ++i)
            m_out.push_back(char(bits >> (8 * i)));
    }
    void bytes(int field, const std::string& value)
    {
        key(field, 2);
        raw(value.size());
        m_out += value;
    }
    void message(int field, const Proto& value) { bytes(field, value.m_out); }
    // The key and length of a field whose `length` bytes the caller appends next: a message
    // holding the weights is written once rather than copied into every message around it.
    void header(int field, std::size_t length)
    {
        key(field, 2);
        raw(length);
    }
    void append(std::string_view data) { m_out += data; }
    void reserve(std::size_t size) { m_out.reserve(size); }
    [[nodiscard]] std::size_t size() const { return m_out.size(); }
    void packed(int field, const std::vector<std::int64_t>& values)
    {
        // The values are encoded on their own first, because their total length has to stand
        // before them.
        Proto inner;
        for (const std::int64_t v : values)
            inner.raw(std::uint64_t(v));
        bytes(field, inner.m_out);
    }
    [[nodiscard]] const std::string& data() const { return m_out; }
    [[nodiscard]] std::string take() { return std::move(m_out); }

private:
    // A field's key is its number shifted by three with the wire type in the low bits: field 5 of
    // type 2 gives 42.
    void key(int field, int wire) { raw(std::uint64_t(field) << 3 | std::uint64_t(wire)); }
    void raw(std::uint64_t value)
    {
        // Seven bits a byte, lowest first, with the top bit set on each byte but the last: 300
        // becomes 0xAC 0x02. The test comes at the end so that 0 still writes one byte. A negative
        // number, cast to unsigned by the callers, takes ten bytes.
        do {
            char byte = char(value & 0x7f);
            value >>= 7;
            if (value)
                byte = char(byte | 0x80);
            m_out.push_back(byte);
        } while (value);
    }
    std::string m_out;
};

int dataType(const std::string& name)
{
    // The numbers are those of TensorFlow's DataType enumeration, which the binary graph uses
    // where the JSON has names.
    static const std::map<std::string, int> types{{"DT_FLOAT", 1},  {"DT_DOUBLE", 2}, {"DT_INT32", 3}, {"DT_UINT8", 4},
                                                  {"DT_INT16", 5},  {"DT_INT8", 6},   {"DT_STRING", 7}, {"DT_INT64", 9},
                                                  {"DT_BOOL", 10}, {"DT_HALF", 19}};
    const auto found = types.find(name);
    if (found == types.end())
        throw GraphModel::Error("unknown data type " + name);
    return found->second;
}

Proto shapeProto(const json& shape)
{
    // Field numbers follow TensorShapeProto: 2 for a dimension, 3 for an unknown rank, and 1 for
    // the size within a dimension. A dimension without a size is written as 0.
    Proto out;
    if (shape.value("unknownRank", false))
        out.varint(3, 1);
    for (const json& dim : shape.value("dim", json::array())) {
        Proto d;
        d.varint(1, std::uint64_t(number(dim.value("size", json("0")))));
        out.message(2, d);
    }
    return out;
}

Proto shapeProto(const std::vector<std::int64_t>& shape)
{
    Proto out;
    for (const std::int64_t size : shape) {
        Proto d;
        d.varint(1, std::uint64_t(size));
        out.message(2, d);
    }
    return out;
}

// A tensor's fields but for the bytes of its float content, which follow them; their count is
// in `content`.
Proto tensorHead(const GraphModel::Tensor& tensor, std::string_view content)
{
    Proto out;
    out.varint(1, tensor.isFloat ? 1 : 3);
    out.message(2, shapeProto(tensor.shape));
    if (tensor.isFloat) {
        // Only the key and length are written here. The caller must put exactly content.size()
        // bytes right after this message, or all that follows is misread.
        out.header(4, content.size());
    } else {
        // As values, not content: the importer reads a concatenation's axis from them.
        out.packed(7, std::vector<std::int64_t>(tensor.ints.begin(), tensor.ints.end()));
    }
    return out;
}

Proto attrProto(const json& value)
{
    // Writes one attribute value; the field numbers are those of TensorFlow's AttrValue. The first
    // key found decides the kind, and a value with none of them becomes an empty message. Strings
    // are Base64 in the JSON and raw bytes in the binary form.
    Proto out;
    if (value.contains("list")) {
        const json& list = value["list"];
        Proto l;
        for (const json& s : list.value("s", json::array()))
            l.bytes(2, decodeBase64(s.get<std::string>()));
        if (list.contains("i")) {
            std::vector<std::int64_t> is;
            for (const json& i : list["i"])
                is.push_back(number(i));
            l.packed(3, is);
        }
        if (list.contains("f")) {
            Proto fs;
            std::string raw;
            for (const json& f : list["f"]) {
                const auto bits = std::bit_cast<std::uint32_t>(f.get<float>());
                for (int k = 0; k < 4; ++k)
                    raw.push_back(char(bits >> (8 * k)));
            }
            l.bytes(4, raw);
        }
        if (list.contains("type")) {
            std::vector<std::int64_t> ts;
            for (const json& t : list["type"])
                ts.push_back(dataType(t.get<std::string>()));
            l.packed(6, ts);
        }
        // Shapes are messages, which cannot be packed, so each is written as a field of its own,
        // like the strings above.
        for (const json& s : list.value("shape", json::array()))
            l.message(7, shapeProto(s));
        out.message(1, l);
    } else if (value.contains("s")) {
        out.bytes(2, decodeBase64(value["s"].get<std::string>()));
    } else if (value.contains("i")) {
        out.varint(3, std::uint64_t(number(value["i"])));
    } else if (value.contains("f")) {
        out.fixed32(4, value["f"].get<float>());
    } else if (value.contains("b")) {
        out.varint(5, value["b"].get<bool>() ? 1 : 0);
    } else if (value.contains("type")) {
        out.varint(6, std::uint64_t(dataType(value["type"].get<std::string>())));
    } else if (value.contains("shape")) {
        out.message(7, shapeProto(value["shape"]));
    }
    return out;
}

json floatType() { return json{{"type", "DT_FLOAT"}}; }

std::vector<std::int32_t> intsOf(const GraphModel& model, const std::string& input)
{
    // Returns a copy, so the caller can change the numbers while other nodes still read the same
    // constant. The input has to be resolved already, as only the node's name is looked up.
    const auto found = model.constants.find(nodeOf(input));
    if (found == model.constants.end() || found->second.isFloat)
        throw GraphModel::Error(input + " is not a constant of whole numbers");
    return found->second.ints;
}

}   // namespace

std::int64_t GraphModel::Tensor::count() const
{
    // Starts at 1, so a scalar, whose shape is empty, counts one number; a size of 0 anywhere
    // makes the count 0.
    std::int64_t n = 1;
    for (const std::int64_t size : shape)
        n *= size;
    return n;
}

std::string GraphModel::resolved(std::string reference) const
{
    // Follows a chain of replacements to its end. The lookup is by the exact text, so "name" and
    // "name:0" need an entry each. An alias must never lead back to itself, or this loop would not
    // end.
    for (auto found = m_aliases.find(reference); found != m_aliases.end(); found = m_aliases.find(reference))
        reference = found->second;
    return reference;
}

std::string GraphModel::layerOf(std::string reference) const
{
    // The importer folds a bias into the convolution before it, under that one's name.
    const auto folded = [&](const Node* node) {
        const Node* before = node->op == "BiasAdd" && !node->inputs.empty() ? find(nodeOf(resolved(node->inputs[0]))) : nullptr;
        return before && (before->op == "Conv2D" || before->op == "DepthwiseConv2dNative");
    };
    reference = resolved(reference);
    // Climbs through identities and folded biases to the node whose layer really produces the
    // value. After splitFusedOps() turned a convolution "x" without activation into "x/Conv" and a
    // BiasAdd "x", both "x" and "x:0" lead to "x/Conv".
    for (const Node* node = find(nodeOf(reference)); node && !node->inputs.empty() && (node->op == "Identity" || folded(node));
         node = find(nodeOf(reference)))
        reference = resolved(node->inputs[0]);
    return reference.ends_with(":0") ? reference.substr(0, reference.size() - 2) : reference;
}

const GraphModel::Node* GraphModel::find(const std::string& name) const
{
    // A linear search by name. The pointer returned is valid only until nodes grows or shrinks, so
    // callers look a node up again after addConstant().
    const auto found = std::find_if(nodes.begin(), nodes.end(), [&](const Node& n) { return n.name == name; });
    return found == nodes.end() ? nullptr : &*found;
}

GraphModel::Node* GraphModel::find(const std::string& name)
{
    return const_cast<Node*>(std::as_const(*this).find(name));
}

std::string GraphModel::addConstant(const std::string& base, Tensor tensor)
{
    // Takes the base name if it is free, else base_1, base_2 and so on. The node and its entry in
    // constants are added together, because graphDef() looks up the numbers of each Const node it
    // writes. Adding to nodes may move them, which ends earlier pointers and references to a node.
    std::string name = base;
    for (int i = 1; find(name); ++i)
        name = base + "_" + std::to_string(i);
    nodes.push_back({name, "Const", {}, json::object()});
    constants[name] = std::move(tensor);
    return name;
}

GraphModel GraphModel::read(const std::filesystem::path& topology)
{
    GraphModel model;
    try {
        const json document = json::parse(readFile(topology));
        for (const json& n : document.at("modelTopology").at("node")) {
            Node node{n.at("name").get<std::string>(), n.at("op").get<std::string>(), {}, n.value("attr", json::object())};
            for (const json& input : n.value("input", json::array()))
                node.inputs.push_back(input.get<std::string>());
            model.nodes.push_back(std::move(node));
        }
        for (const json& group : document.at("weightsManifest")) {
            std::string data;
            // The files of a group form one run of bytes, joined in the order listed, since a
            // weight may begin in one file and end in the next.
            for (const json& path : group.at("paths")) {
                std::string part = readFile(topology.parent_path() / path.get<std::string>());
                if (data.empty())
                    data = std::move(part);   // the usual single file, not copied
                else
                    data += part;
            }
            std::size_t offset = 0;
            for (const json& w : group.at("weights")) {
                Tensor tensor;
                std::int64_t count = 1;
                for (const json& size : w.at("shape")) {
                    tensor.shape.push_back(number(size));
                    // The limit of 2^40 numbers is tested by division before the product is
                    // formed, so count cannot overflow. A size of 0 is allowed and skips the
                    // division.
                    if (tensor.shape.back() < 0 || (tensor.shape.back() > 0 && count > (std::int64_t(1) << 40) / tensor.shape.back()))
                        throw Error("a weight of impossible size in " + topology.string());
                    count *= tensor.shape.back();
                }
                const std::string dtype = w.at("dtype").get<std::string>();
                const json quantization = w.value("quantization", json::object());
                // dtype is the type the weight has in the graph, stored the type its bytes have in
                // the file; they differ when the weight is quantised.
                const std::string stored = quantization.value("dtype", dtype);
                const std::size_t width = stored == "float16" || stored == "uint16" ? 2 : stored == "uint8" ? 1 : 4;
                // Compared by division, so the product cannot overflow: with 10 bytes left and 2
                // bytes a number, 5 fit and 6 are refused. offset never passes the data's end,
                // because each weight accepted has passed this test, so the subtraction cannot
                // wrap.
                if (std::size_t(count) > (data.size() - offset) / width)
                    throw Error("the weights of " + topology.string() + " end early");
                const char* bytes = data.data() + offset;
                tensor.isFloat = dtype == "float32";
                if (!tensor.isFloat && dtype != "int32")
                    throw Error("unsupported weight type " + dtype);
                // A quantised number q stands for q * scale + minimum: with scale 0.5 and minimum
                // -10, a stored 128 is 54. Weights without these entries get 1 and 0.
                const double scale = quantization.value("scale", 1.0), minimum = quantization.value("min", 0.0);
                // The stored type is looked at once per weight, not once per number: the models hold
                // millions of them.
                const auto decode = [&](auto value) {
                    const auto n = std::size_t(count);
                    if (tensor.isFloat) {
                        tensor.floats.resize(n);
                        for (std::size_t i = 0; i < n; ++i)
                            tensor.floats[i] = float(value(i));
                    } else {
                        tensor.ints.resize(n);
                        for (std::size_t i = 0; i < n; ++i)
                            tensor.ints[i] = std::int32_t(value(i));
                    }
                };
                // Halves bound for floats take the bulk converter; halves bound for whole numbers
                // are decoded one at a time.
                if (stored == "float16" && tensor.isFloat)
                    decodeHalves(bytes, std::size_t(count), tensor.floats);
                else if (stored == "float16")
                    decode([&](std::size_t i) { return double(halfToFloat(load<std::uint16_t>(bytes + 2 * i))); });
                else if (stored == "uint16")
                    decode([&](std::size_t i) { return load<std::uint16_t>(bytes + 2 * i) * scale + minimum; });
                else if (stored == "uint8")
                    decode([&](std::size_t i) { return std::uint8_t(bytes[i]) * scale + minimum; });
                else if (stored == "float32")
                    decode([&](std::size_t i) { return double(load<float>(bytes + 4 * i)); });
                else if (stored == "int32")
                    decode([&](std::size_t i) { return double(load<std::int32_t>(bytes + 4 * i)); });
                else
                    throw Error("unsupported quantisation " + stored);
                // Weights follow each other without padding, so the next one starts right where
                // this one ends.
                offset += std::size_t(count) * width;
                model.constants[w.at("name").get<std::string>()] = std::move(tensor);
            }
        }
    } catch (const json::exception& e) {
        // Covers text that is not JSON as well as missing keys and values of the wrong type, so
        // callers meet one exception type for a malformed model.
        throw Error(topology.string() + ": " + e.what());
    } catch (const std::invalid_argument&) {
        throw Error(topology.string() + ": a number that is not one");
    } catch (const std::out_of_range&) {
        throw Error(topology.string() + ": a number out of range");
    }
    // Checked once here, so that toChannelsLast() can follow each input to its node without
    // testing for null. It runs after all nodes are read because an input may name a node that
    // comes later in the file.
    std::set<std::string> names;
    for (const Node& node : model.nodes)
        names.insert(node.name);
    for (const Node& node : model.nodes) {
        if (node.op == "Const" && !model.constants.contains(node.name))
            throw Error("no weights for " + node.name);
        for (const std::string& input : node.inputs)
            if (!names.contains(nodeOf(input)))
                throw Error(node.name + " reads " + input + ", which is no node");
    }
    return model;
}

void GraphModel::splitFusedOps()
{
    // Replaces each fused node by the plain nodes it stands for, writing into a new list. The last
    // of them takes the fused node's name, so nodes that read it need no change. A _FusedConv2D
    // "x" with BiasAdd and Relu becomes "x/Conv", "x/BiasAdd" and a Relu "x"; without an
    // activation the BiasAdd itself is "x".
    std::vector<Node> out;
    for (Node& node : nodes) {
        const bool conv = node.op == "_FusedConv2D", depthwise = node.op == "_FusedDepthwiseConv2dNative";
        const bool matMul = node.op == "_FusedMatMul";
        if (!conv && !depthwise && !matMul) {
            out.push_back(std::move(node));
            continue;
        }
        std::vector<std::string> fused;
        if (node.attr.contains("fused_ops"))
            for (const json& s : node.attr["fused_ops"]["list"].value("s", json::array()))
                fused.push_back(decodeBase64(s.get<std::string>()));
        // Accepted are a bias alone or a bias and one activation. The three inputs needed are the
        // data, the weights and the bias.
        if (fused.empty() || fused.front() != "BiasAdd" || fused.size() > 2 || node.inputs.size() < 3)
            throw Error("unsupported fusion in " + node.name);
        // Kept before the key is erased from the copied attributes; 0.2 stands in when the node
        // does not give a slope.
        const json alpha = node.attr.value("leakyrelu_alpha", json{{"f", 0.2}});
        json attr = node.attr;
        // These keys describe the fusion, not the plain operation, so the convolution or product
        // goes on without them.
        for (const char* key : {"fused_ops", "num_args", "epsilon", "leakyrelu_alpha", "filter_format"})
            attr.erase(key);
        const std::string base = node.name + "/" + (matMul ? "MatMul" : "Conv");
        out.push_back({base, conv ? "Conv2D" : depthwise ? "DepthwiseConv2dNative" : "MatMul", {node.inputs[0], node.inputs[1]}, attr});
        const bool activation = fused.size() == 2;
        const std::string biased = activation ? node.name + "/BiasAdd" : node.name;
        if (matMul) {
            // The importer (4.6) folds a following bias or sum into a product and loses it there;
            // it keeps the difference with the negated bias a layer of its own.
            Tensor negated = constants.at(nodeOf(node.inputs[2]));
            for (float& v : negated.floats)
                v = -v;
            // The constant is negated in a copy, as other nodes may read the original bias: x -
            // (-b) is x + b. Its node goes into out by hand, because addConstant() would add it to
            // nodes, which is replaced at the end.
            const std::string negatedName = node.name + "/negated_bias";
            constants[negatedName] = std::move(negated);
            out.push_back({negatedName, "Const", {}, json::object()});
            out.push_back({biased, "Sub", {base, negatedName}, json{{"T", floatType()}}});
        } else {
            out.push_back({biased, "BiasAdd", {base, node.inputs[2]}, json{{"T", floatType()}}});
        }
        if (activation) {
            json actAttr{{"T", floatType()}};
            if (fused[1] == "LeakyRelu")
                actAttr["alpha"] = alpha;
            else if (fused[1] != "Relu" && fused[1] != "Relu6" && fused[1] != "Elu" && fused[1] != "Sigmoid")
                throw Error("unsupported activation " + fused[1] + " in " + node.name);
            out.push_back({node.name, fused[1], {biased}, actAttr});
        }
    }
    nodes = std::move(out);
}

void GraphModel::toChannelsLast()
{
    // Rewrites a graph that works in N, C, H, W so that its tensors run in N, H, W, C, which makes
    // the transposes around its convolutions needless. After this the caller has to feed a
    // 4-dimensional input channels-last. Old names, such as those of removed transposes, still
    // work through m_aliases.
    std::map<std::string, std::string>& alias = m_aliases;   // input reference → what replaces it
    const auto resolve = [&](const std::string& input) { return resolved(input); };
    // A transpose that goes is read through its input, so layouts belong to the names as written.
    std::set<std::string> channelsFirst;
    const auto permuted = [](const std::vector<std::int32_t>& pads) {   // [N, C, H, W] pairs → [N, H, W, C]
        // Each dimension has a pair, before and after, and the channel's pair moves to the end:
        // {0,0, 0,0, 1,1, 2,2} becomes {0,0, 1,1, 2,2, 0,0}.
        return std::vector<std::int32_t>{pads[0], pads[1], pads[4], pads[5], pads[6], pads[7], pads[2], pads[3]};
    };
    // The channel is axis 1, or -3 counted from the end of four, and becomes axis 3.
    const auto channelAxis = [](std::int32_t axis) { return axis == 1 || axis == -3 ? 3 : axis; };

    // Walk in dependency order, so every input's layout is known when a node is reached.
    std::vector<std::string> order;
    {
        std::set<std::string> seen;
        std::function<void(const std::string&)> visit = [&](const std::string& name) {
            // Marking the name before its inputs are visited makes each node appear once and keeps
            // a loop in the graph from recursing forever. The order holds names rather than
            // pointers, because nodes grows during the walk below.
            if (!seen.insert(name).second)
                return;
            for (const std::string& input : find(name)->inputs)
                visit(nodeOf(input));
            order.push_back(name);
        };
        const std::size_t count = nodes.size();
        for (std::size_t i = 0; i < count; ++i)
            visit(nodes[i].name);
    }
    std::set<std::string> removed;
    for (const std::string& name : order) {
        Node* node = find(name);
        std::vector<bool> first;
        for (std::string& input : node->inputs) {
            // The layout is asked for under the input's written name, before that name is
            // replaced. A removed transpose and the node it now leads to can differ in layout, so
            // asking afterwards would give the wrong answer.
            first.push_back(channelsFirst.contains(nodeOf(input)));
            input = resolve(input);
        }
        // The layout of the first input, which for the operations below is the tensor they work
        // on; false for a node without inputs.
        const auto data = [&] { return !first.empty() && first[0]; };
        const bool anyFirst = std::find(first.begin(), first.end(), true) != first.end();
        if (node->op == "Placeholder") {
            json& dims = node->attr["shape"]["shape"]["dim"];
            if (dims.is_array() && dims.size() == 4) {
                // For 1, 3, 192, 128 the first swap gives 1, 128, 192, 3 and the second 1, 192,
                // 128, 3.
                std::swap(dims[1], dims[3]);   // N C H W → N W H C
                std::swap(dims[1], dims[2]);   // → N H W C
                channelsFirst.insert(name);
            }
        } else if (node->op == "Transpose") {
            // A transpose to channels-last has nothing left to do once its input runs
            // channels-last, and one to channels-first must no longer happen. Both are replaced by
            // their input. Only the second is listed as channels-first, since its readers were
            // written for that layout. Other transposes stay.
            const std::vector<std::int32_t> perm = intsOf(*this, node->inputs[1]);
            const bool toLast = perm == std::vector<std::int32_t>{0, 2, 3, 1} && data();
            const bool toFirst = perm == std::vector<std::int32_t>{0, 3, 1, 2} && !data();
            if (toLast || toFirst) {
                alias[name] = node->inputs[0];
                alias[name + ":0"] = node->inputs[0];
                removed.insert(name);
                if (toFirst)
                    channelsFirst.insert(name);
            }
        } else if (node->op == "Pad" || node->op == "PadV2" || node->op == "MirrorPad") {
            std::vector<std::int32_t> pads = intsOf(*this, node->inputs[1]);
            if (pads.size() != 8 && data())
                throw Error("a pad of a channels-first tensor that is not 4-dimensional in " + name);
            if (data()) {
                pads = permuted(pads);
                // A new constant rather than a change in place, because another node may read the
                // same paddings.
                const std::string paddings = addConstant(name + "/paddings_last", Tensor{false, {4, 2}, {}, pads});
                node = find(name);   // the new constant may have moved the nodes
                node->inputs[1] = paddings;
                channelsFirst.insert(name);
            }
            if (node->op == "PadV2") {
                const auto value = constants.find(nodeOf(node->inputs[2]));
                // -1e30 stands for "as good as minus infinity", so the lowest finite float is
                // accepted as well.
                const bool minusInfinity = value != constants.end() && value->second.isFloat && value->second.floats.size() == 1
                                           && value->second.floats[0] < -1e30f;
                // Mirroring by one repeats the edge pixel's neighbour: a b c becomes b a b c b. A
                // wider pad would bring in pixels from further away, so it is refused.
                const bool thin = std::all_of(pads.begin(), pads.end(), [](std::int32_t p) { return p <= 1; });
                if (!minusInfinity || !thin)
                    throw Error("unsupported constant pad in " + name);
                // Padded with -inf for a max pool: a pixel reflected from the window's own row or
                // column never changes its maximum.
                node->op = "MirrorPad";
                // MirrorPad has no fill value, so the third input goes.
                node->inputs.resize(2);
                node->attr = json{{"T", floatType()}, {"Tpaddings", json{{"type", "DT_INT32"}}},
                                  {"mode", json{{"s", encodeBase64("REFLECT")}}}};
            }
        } else if (node->op == "ConcatV2") {
            if (anyFirst) {
                // The axis is the last input of a ConcatV2. Joining along the channel, written as
                // 1, has to become axis 3, and it gets a constant of its own in case others read
                // the old one.
                const std::vector<std::int32_t> axis = intsOf(*this, node->inputs.back());
                const std::string last = addConstant(name + "/axis_last", Tensor{false, {}, {}, {channelAxis(axis.at(0))}});
                node = find(name);
                node->inputs.back() = last;
                channelsFirst.insert(name);
            }
        } else if (node->op == "SplitV" && data()) {
            // Replaces the split by one smaller convolution for each part. A convolution's outputs
            // are independent of each other, so part i can be computed from just its slice of the
            // weights and the bias.
            const std::vector<std::int32_t> sizes = intsOf(*this, node->inputs[1]);
            const std::vector<std::int32_t> dim = intsOf(*this, node->inputs[2]);
            if (channelAxis(dim.at(0)) != 3)
                throw Error("a split that is not along the channel in " + name);
            // Split the convolution (and its bias) that made the tensor instead.
            const Node* biasAdd = find(nodeOf(node->inputs[0]));
            // The pattern wanted is a sum or BiasAdd with the convolution as first input and a
            // constant bias as second. Both nodes were reached earlier in the walk, so their
            // inputs are already resolved.
            const Node* conv = biasAdd && biasAdd->inputs.size() == 2 ? find(nodeOf(biasAdd->inputs[0])) : nullptr;
            if (!conv || conv->op != "Conv2D" || (biasAdd->op != "Add" && biasAdd->op != "AddV2" && biasAdd->op != "BiasAdd"))
                throw Error("a split of something other than a convolution in " + name);
            const auto weightsFound = constants.find(nodeOf(conv->inputs[1]));
            const auto biasFound = constants.find(nodeOf(biasAdd->inputs[1]));
            if (weightsFound == constants.end() || biasFound == constants.end() || weightsFound->second.shape.size() != 4)
                throw Error("a split of a convolution without constant weights in " + name);
            const Tensor weights = weightsFound->second;
            const Tensor bias = biasFound->second;
            // Weights run rows, columns, inputs, outputs, so the number of outputs is the last
            // size and the split cuts along it.
            const std::int64_t outputs = weights.shape.back();
            std::int64_t total = 0;
            // A negative size means "the rest" and is left out of the sum; it is worked out from
            // the offset below.
            for (const std::int32_t size : sizes)
                total += size < 0 ? 0 : size;
            if (bias.count() != outputs || total > outputs || !weights.isFloat || !bias.isFloat)
                throw Error("a bias or split that does not match its convolution in " + name);
            // A copy, because the nodes added in the loop may move the one conv points to.
            const Node convCopy = *conv;
            std::int64_t offset = 0;
            for (std::size_t part = 0; part < sizes.size(); ++part) {
                const std::int64_t size = sizes[part] < 0 ? outputs - offset : sizes[part];
                Tensor w{true, weights.shape, {}, {}};
                w.shape.back() = size;
                // Each run of `outputs` floats holds one weight for each output, and the part
                // takes its slice from every run. With 6 outputs split 4 and 2, the first part
                // takes floats 0 to 3 of each run and the second 4 and 5.
                for (std::int64_t i = 0; i < weights.count(); i += outputs)
                    w.floats.insert(w.floats.end(), weights.floats.begin() + i + offset, weights.floats.begin() + i + offset + size);
                Tensor b{true, {size}, {bias.floats.begin() + offset, bias.floats.begin() + offset + size}, {}};
                const std::string partName = name + "/part" + std::to_string(part);
                const std::string wName = addConstant(partName + "/weights", std::move(w));
                const std::string bName = addConstant(partName + "/bias", std::move(b));
                // The importer folds a pad into the one convolution after it, so each part gets its own.
                std::string source = convCopy.inputs[0];
                if (const Node* pad = find(nodeOf(source)); pad && pad->op == "Pad") {
                    Node copy = *pad;
                    copy.name = partName + "/pad";
                    nodes.push_back(std::move(copy));
                    source = partName + "/pad";
                }
                nodes.push_back({partName + "/conv", "Conv2D", {source, wName}, convCopy.attr});
                nodes.push_back({partName, "Add", {partName + "/conv", bName}, json{{"T", floatType()}}});
                channelsFirst.insert(partName);
                // Readers of "name:1" are led to the second part and so on; the bare name means
                // output 0.
                alias[name + ":" + std::to_string(part)] = partName;
                if (part == 0)
                    alias[name] = partName;
                offset += size;
            }
            // Later readers ask for the layout under the split's own name, so it is listed
            // although its node goes.
            channelsFirst.insert(name);
            removed.insert(name);
        } else if (node->op == "Conv2D" || node->op == "MaxPool" || node->op == "ResizeBilinear"
                   || node->op == "DepthwiseConv2dNative" || node->op == "Const") {
            // Channels-last by definition.
        } else if (anyFirst) {
            channelsFirst.insert(name);   // elementwise: the layout passes through
        }
    }
    // Done after the walk, which still looks up each node of the order by name.
    std::erase_if(nodes, [&](const Node& n) { return removed.contains(n.name); });
    for (Node& node : nodes)
        for (std::string& input : node.inputs)
            input = resolve(input);
}

// Hands depthwise convolutions with a kernel wider than 3 to DepthwiseLayer, if they have the form
// it supports; others stay as they are for OpenCV's own layer.
void GraphModel::ownWideDepthwise()
{
    const auto ints = [](const json& attr, const char* key) {
        std::vector<std::int64_t> out;
        if (attr.contains(key))
            for (const json& i : attr[key]["list"].value("i", json::array()))
                out.push_back(number(i));
        return out;
    };
    for (std::size_t n = 0; n < nodes.size(); ++n) {   // by index: new constants join the nodes
        const Node& node = nodes[n];
        if (node.op != "DepthwiseConv2dNative" || node.inputs.size() != 2)
            continue;
        const auto weights = constants.find(nodeOf(node.inputs[1]));
        if (weights == constants.end() || !weights->second.isFloat || weights->second.shape.size() != 4)
            continue;
        const Tensor& hwcm = weights->second;   // rows, columns, channels, one multiplier
        const std::int64_t k = hwcm.shape[0], channels = hwcm.shape[2];
        const std::vector<std::int64_t> strides = ints(node.attr, "strides"), dilations = ints(node.attr, "dilations");
        // A missing padding gives an empty text and so rules the node out, while a missing data
        // format counts as NHWC. Missing dilations pass the test below, as an empty list has no
        // entry other than 1.
        const std::string padding = node.attr.contains("padding") ? decodeBase64(node.attr["padding"].value("s", "")) : "";
        const std::string format = node.attr.contains("data_format") ? decodeBase64(node.attr["data_format"].value("s", "")) : "NHWC";
        // DepthwiseLayer takes one square kernel for each channel, so the kernel must be square
        // with a multiplier of 1.
        const bool wide = k > 3 && hwcm.shape[1] == k && hwcm.shape[3] == 1;
        const bool plain = strides.size() == 4 && strides[0] == 1 && strides[3] == 1 && strides[1] == strides[2]
                           && strides[1] >= 1 && padding == "SAME" && format == "NHWC"
                           && std::all_of(dilations.begin(), dilations.end(), [](std::int64_t d) { return d == 1; });
        if (!wide || !plain)
            continue;
        // Reorders the weights from row, column, channel to channel, row, column, as the layer
        // expects them. With k = 5 and 2 channels, row 1, column 2, channel 1 moves from (1 * 5 +
        // 2) * 2 + 1 = 15 to (1 * 5 + 1) * 5 + 2 = 32.
        Tensor chw{true, {channels, k, k}, std::vector<float>(hwcm.floats.size()), {}};
        for (std::int64_t i = 0; i < k; ++i)
            for (std::int64_t j = 0; j < k; ++j)
                for (std::int64_t c = 0; c < channels; ++c)
                    chw.floats[std::size_t((c * k + i) * k + j)] = hwcm.floats[std::size_t((i * k + j) * channels + c)];
        const std::int64_t stride = strides[1];
        const std::string kernel = addConstant(node.name + "/kernel_chw", std::move(chw));
        // Fetched again by index, since addConstant() may have moved the nodes and left the
        // reference above dangling.
        Node& same = nodes[n];
        same.op = DepthwiseLayer::op;
        same.inputs[1] = kernel;
        // Replaces all attributes by the two that the layer's constructor reads. The numbers are
        // texts, as 64-bit numbers are in the topology.
        same.attr = json{{"stride", json{{"i", std::to_string(stride)}}}, {"kernel", json{{"i", std::to_string(k)}}}};
    }
}

std::string GraphModel::graphDef(const std::vector<std::string>& outputs) const
{
    // Collects the nodes the outputs need, inputs before their readers. What the rewrites left
    // without a reader, such as a split convolution or the old weights, is not reached and so not
    // written.
    std::vector<const Node*> order;
    std::set<std::string> seen;
    std::function<void(const std::string&)> visit = [&](const std::string& name) {
        if (!seen.insert(name).second)
            return;
        const Node* node = find(name);
        if (!node)
            throw Error("no node " + name);
        for (const std::string& input : node->inputs)
            visit(nodeOf(input));
        order.push_back(node);
    };
    // Outputs may be asked for by the names of the original graph; an unknown one throws in visit.
    for (const std::string& output : outputs)
        visit(nodeOf(resolved(output)));

    // An estimate that spares most regrowing of a string of many megabytes; 64 bytes a node and
    // the constant are allowances, and a graph that needs more still grows.
    std::size_t weightBytes = 0;
    for (const Node* node : order)
        if (node->op == "Const")
            weightBytes += constants.at(node->name).floats.size() * sizeof(float);
    Proto graph;
    graph.reserve(weightBytes + 64 * order.size() + 4096);
    for (const Node* node : order) {
        Proto n;
        n.bytes(1, node->name);
        n.bytes(2, node->op);
        for (const std::string& input : node->inputs)
            n.bytes(3, input);
        // An attribute is an entry of a protobuf map, written as a message with the key in field 1
        // and the value in field 2. Within a node, 1 is the name, 2 the operation, 3 an input and
        // 5 an attribute.
        const auto entry = [&](const std::string& key, const Proto& value) {
            Proto e;
            e.bytes(1, key);
            e.message(2, value);
            n.message(5, e);
        };
        if (node->op != "Const") {
            for (const auto& [key, value] : node->attr.items())
                entry(key, attrProto(value));
            graph.message(1, n);
            continue;
        }
        // node { ..., attr { key: "value" value { tensor { ..., content } } } }, the content last
        // in every message around it, so that each of those is its own fields before it.
        const Tensor& tensor = constants.at(node->name);
        // A view of the constant's own memory, so the floats are copied only once, into the graph.
        const std::string_view content = tensor.isFloat ? std::string_view(reinterpret_cast<const char*>(tensor.floats.data()),
                                                                           tensor.floats.size() * sizeof(float))
                                                        : std::string_view();
        Proto type;
        type.varint(6, tensor.isFloat ? 1 : 3);
        entry("dtype", type);
        // Lengths are built from the inside out, as each header has to count all that follows
        // within its message. With 20 bytes of tensor fields and 400 of content, value's header
        // announces 420 and is itself 3 bytes long, so the entry announces 423. The entry's fields
        // take 10 bytes, so the node's attribute announces 433.
        Proto tensorFields = tensorHead(tensor, content);
        Proto value;
        value.header(8, tensorFields.size() + content.size());
        Proto valueEntry;
        valueEntry.bytes(1, "value");
        valueEntry.header(2, value.size() + tensorFields.size() + content.size());
        n.header(5, valueEntry.size() + value.size() + tensorFields.size() + content.size());
        // n.size() is read after n has received its last header, so that header is counted too.
        graph.header(1, n.size() + valueEntry.size() + value.size() + tensorFields.size() + content.size());
        // Outermost first, the reverse of the order in which the lengths were found; the content
        // then closes all the messages at once.
        for (const Proto* part : {&n, &valueEntry, &value, &tensorFields})
            graph.append(part->data());
        graph.append(content);
    }
    return graph.take();
}

cv::dnn::Net GraphModel::net(const std::vector<std::string>& outputs) const
{
    const std::string def = graphDef(outputs);
    // The importer creates layers through OpenCV's factory, so the layer has to be registered
    // before the graph is read.
    if (std::any_of(nodes.begin(), nodes.end(), [](const Node& n) { return n.op == DepthwiseLayer::op; }))
        DepthwiseLayer::install();
    try {
        cv::dnn::Net net = cv::dnn::readNetFromTensorflow(def.data(), def.size());
        net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        return net;
    } catch (const cv::Exception& e) {
        // Callers then have to catch only this class's Error for a graph that OpenCV rejects.
        throw Error(std::string("the importer refused the graph: ") + e.what());
    }
}

}   // namespace Platform
