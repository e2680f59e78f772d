#!/usr/bin/python3
"""Evaluates a graph model of the model package op by op with numpy, exactly as its topology says
(no rewriting), on the synthetic input the loader's tests use, and prints sampled output values.

    graph-reference.py MODEL_DIR NAME... > tests/fixtures/Vision/graph-reference.txt

Each output line is "model output index value"; the samples are every output's values at a stride
that gives about 200 of them, in the graph's own order (channels-first where the graph is)."""
import base64
import json
import sys

import numpy as np


def load(directory, name):
    doc = json.load(open(f"{directory}/{name}.json"))
    nodes = {n["name"]: n for n in doc["modelTopology"]["node"]}
    consts = {}
    for group in doc["weightsManifest"]:
        data = b"".join(open(f"{directory}/{p}", "rb").read() for p in group["paths"])
        offset = 0
        for w in group["weights"]:
            shape = [int(s) for s in w["shape"]]
            count = int(np.prod(shape)) if shape else 1
            q = w.get("quantization", {}).get("dtype", w["dtype"])
            if q == "float16":
                v = np.frombuffer(data, np.float16, count, offset).astype(np.float32); offset += 2 * count
            elif q == "float32":
                v = np.frombuffer(data, np.float32, count, offset); offset += 4 * count
            elif q == "int32":
                v = np.frombuffer(data, np.int32, count, offset); offset += 4 * count
            else:
                raise SystemExit(f"unsupported {q}")
            consts[w["name"]] = v.reshape(shape)
    return doc, nodes, consts


def same_pads(size, k, s):
    out = -(-size // s)
    total = max((out - 1) * s + k - size, 0)
    return total // 2, total - total // 2


def conv(x, w, strides, padding, depthwise=False):
    kh, kw = w.shape[0], w.shape[1]
    sh, sw = strides[1], strides[2]
    if padding == "SAME":
        ph, pw = same_pads(x.shape[1], kh, sh), same_pads(x.shape[2], kw, sw)
        x = np.pad(x, ((0, 0), ph, pw, (0, 0)))
    oh = (x.shape[1] - kh) // sh + 1
    ow = (x.shape[2] - kw) // sw + 1
    out = None
    for i in range(kh):
        for j in range(kw):
            patch = x[:, i:i + sh * (oh - 1) + 1:sh, j:j + sw * (ow - 1) + 1:sw, :]
            term = patch * w[i, j, :, 0] if depthwise else patch @ w[i, j]
            out = term if out is None else out + term
    return out.astype(np.float32)


def resize_bilinear(x, size):
    h, w = x.shape[1], x.shape[2]
    oh, ow = size

    def axis(n, o):
        src = (np.arange(o) + 0.5) * n / o - 0.5
        src = np.clip(src, 0, None)
        lo = np.floor(src).astype(int)
        hi = np.minimum(lo + 1, n - 1)
        lo = np.minimum(lo, n - 1)
        return lo, hi, (src - lo).astype(np.float32)

    y0, y1, fy = axis(h, oh)
    x0, x1, fx = axis(w, ow)
    top = x[:, y0] * (1 - fy)[None, :, None, None] + x[:, y1] * fy[None, :, None, None]
    return top[:, :, x0] * (1 - fx)[None, None, :, None] + top[:, :, x1] * fx[None, None, :, None]


def maxpool(x, k, s, padding):
    if padding == "SAME":
        ph, pw = same_pads(x.shape[1], k[1], s[1]), same_pads(x.shape[2], k[2], s[2])
        x = np.pad(x, ((0, 0), ph, pw, (0, 0)), constant_values=-np.inf)
    oh = (x.shape[1] - k[1]) // s[1] + 1
    ow = (x.shape[2] - k[2]) // s[2] + 1
    out = np.full((x.shape[0], oh, ow, x.shape[3]), -np.inf, np.float32)
    for i in range(k[1]):
        for j in range(k[2]):
            out = np.maximum(out, x[:, i:i + s[1] * (oh - 1) + 1:s[1], j:j + s[2] * (ow - 1) + 1:s[2], :])
    return out


def ints(attr, key):
    return [int(i) for i in attr[key]["list"]["i"]]


def text(attr, key):
    return base64.b64decode(attr[key]["s"]).decode()


def evaluate(nodes, consts, inputs, wanted):
    values = {}

    def get(ref):
        name, _, index = ref.partition(":")
        v = value(name)
        return v[int(index or 0)] if isinstance(v, list) else v

    def value(name):
        if name in values:
            return values[name]
        n = nodes[name]
        op, attr = n["op"], n.get("attr", {})
        args = [get(i) for i in n.get("input", []) if not i.startswith("^")]
        if op == "Const":
            r = consts[name]
        elif op == "Placeholder":
            r = inputs[name]
        elif op in ("Identity",):
            r = args[0]
        elif op in ("Add", "AddV2", "BiasAdd"):
            r = args[0] + args[1]
        elif op == "AddN":
            r = sum(args)
        elif op == "Mul":
            r = args[0] * args[1]
        elif op == "Relu":
            r = np.maximum(args[0], 0)
        elif op == "Relu6":
            r = np.clip(args[0], 0, 6)
        elif op == "LeakyRelu":
            r = np.where(args[0] > 0, args[0], args[0] * attr["alpha"]["f"])
        elif op == "Sigmoid":
            r = 1 / (1 + np.exp(-args[0]))
        elif op == "Transpose":
            r = np.transpose(args[0], args[1])
        elif op == "Pad":
            r = np.pad(args[0], args[1])
        elif op == "PadV2":
            r = np.pad(args[0], args[1], constant_values=args[2])
        elif op == "Reshape":
            r = args[0].reshape([int(s) for s in args[1]])
        elif op == "ConcatV2":
            r = np.concatenate(args[:-1], axis=int(args[-1]))
        elif op == "SplitV":
            cuts = np.cumsum(args[1])[:-1]
            r = np.split(args[0], cuts, axis=int(args[2]))
        elif op == "SparseToDense":
            r = np.full([int(s) for s in args[1]], args[3], args[2].dtype)
            idx = np.asarray(args[0]).reshape(-1)
            r[idx] = np.asarray(args[2]).reshape(-1) if np.ndim(args[2]) else args[2]
        elif op == "Conv2D":
            r = conv(args[0], args[1], ints(attr, "strides"), text(attr, "padding"))
        elif op == "DepthwiseConv2dNative":
            r = conv(args[0], args[1], ints(attr, "strides"), text(attr, "padding"), depthwise=True)
        elif op == "_FusedConv2D":
            r = conv(args[0], args[1], ints(attr, "strides"), text(attr, "padding")) + args[2]
            fused = [base64.b64decode(s).decode() for s in attr["fused_ops"]["list"]["s"]]
            if "Relu" in fused:
                r = np.maximum(r, 0)
        elif op == "_FusedMatMul":
            r = args[0] @ args[1] + args[2]
        elif op == "MaxPool":
            r = maxpool(args[0], ints(attr, "ksize"), ints(attr, "strides"), text(attr, "padding"))
        elif op == "ResizeBilinear":
            r = resize_bilinear(args[0], [int(s) for s in args[1]])
        elif op == "Mean":
            r = np.mean(args[0], axis=tuple(int(a) for a in np.atleast_1d(args[1])), keepdims=attr.get("keep_dims", {}).get("b", False))
        elif op == "Conv2DBackpropInput":
            # A transposed convolution of the third input, sized by the first, weights HWOI.
            shape, w, x = [int(s) for s in args[0]], args[1], args[2]
            s = ints(attr, "strides")
            kh, kw = w.shape[0], w.shape[1]
            full = np.zeros((x.shape[0], (x.shape[1] - 1) * s[1] + kh, (x.shape[2] - 1) * s[2] + kw, w.shape[2]), np.float32)
            for i in range(kh):
                for j in range(kw):
                    full[:, i:i + s[1] * (x.shape[1] - 1) + 1:s[1], j:j + s[2] * (x.shape[2] - 1) + 1:s[2], :] += x @ w[i, j].T
            ph = max((x.shape[1] - 1) * s[1] + kh - shape[1], 0) // 2
            pw = max((x.shape[2] - 1) * s[2] + kw - shape[2], 0) // 2
            r = full[:, ph:ph + shape[1], pw:pw + shape[2], :]
        else:
            raise SystemExit(f"no reference for {op} ({name})")
        values[name] = r
        return r

    return {w: get(w) for w in wanted}


def synthetic(shape):
    """The loader tests' input: channels-last position (h, w, c) of a 4-dimensional tensor."""
    n, h, w, c = shape
    hh, ww, cc = np.meshgrid(np.arange(h), np.arange(w), np.arange(c), indexing="ij")
    return (((hh * 31 + ww * 17 + cc * 7) % 101) / 50.0 - 1.0).astype(np.float32)[None]


def main():
    directory, names = sys.argv[1], sys.argv[2:]
    for name in names:
        doc, nodes, consts = load(directory, name)
        placeholder = next(n for n in nodes.values() if n["op"] == "Placeholder")
        dims = [int(d["size"]) for d in placeholder["attr"]["shape"]["shape"]["dim"]]
        channels_first = dims[1] == 3
        if channels_first:
            x = synthetic([dims[0], dims[2], dims[3], dims[1]]).transpose(0, 3, 1, 2)
        else:
            x = synthetic(dims)
        outputs = sorted(o.split(":")[0] for o in doc["signature"]["outputs"])
        results = evaluate(nodes, consts, {placeholder["name"]: x}, outputs)
        for output in outputs:
            flat = np.asarray(results[output], np.float32).reshape(-1)
            stride = max(1, flat.size // 200)
            for i in range(0, flat.size, stride):
                print(f"{name} {output} {i} {flat[i]:.6g}")


if __name__ == "__main__":
    main()
