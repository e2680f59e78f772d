#pragma once

// The stroking hand's pictures made ready to draw: scaled to the pixels they cover and with their
// shadow laid under them, kept so that a frame of the animation only mixes and places them. Holds
// the few pictures of the hand on screen (a painted hand has six); main thread only.

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstddef>
#include <deque>
#include <optional>

class HandFrames {
public:
    static constexpr std::size_t capacity = 8;
    static constexpr double margin = 8;   // points around a picture for its shadow

    // The picture at pixels (the drawn size at scale pixels per point) over its shadow, on a
    // canvas margin points larger on every side, its pixel ratio set to scale; a null image when
    // the size is empty or too large.
    [[nodiscard]] QImage shadowed(const QImage& picture, QSize pixels, double scale);
    // Neighbouring frames of the same size mixed as light adds: (1 − f) of the first plus f of the second.
    [[nodiscard]] static QImage crossFade(const QImage& from, const QImage& to, double f);
    // The same mix, kept: a press that rests between two frames mixes them once, and a moving
    // press writes into the last mix's pixels once nothing else holds them.
    [[nodiscard]] QImage crossFaded(const QImage& from, const QImage& to, double f);

    // The bounds of a picture's pixels that are not transparent, for a picture made here and kept.
    [[nodiscard]] std::optional<QRect> visible(const QImage& picture) const;

    [[nodiscard]] std::size_t keptCount() const { return m_kept.size(); }

private:
    // The second frame's share in 256ths.
    [[nodiscard]] static int weight(double f);
    // Mixes into mixed, reusing its pixels when it is the only holder; false when the frames do
    // not mix (then mixed is left as it was or null).
    static bool mix(const QImage& from, const QImage& to, double f, QImage& mixed);

    struct Mix {
        qint64 from = 0;
        qint64 to = 0;
        int weight = -1;
        QImage image;
        QRect visible;
    };
    struct Entry {
        qint64 source = 0;   // the picture's identity
        QSize pixels;
        double scale = 1;
        QImage image;
        QRect visible;
    };
    std::deque<Entry> m_kept;   // newest first
    Mix m_mix;
};
