#pragma once

// The bytes the program and its picture worker exchange: one photo and the task to run on it one
// way, what came of it the other. The worker runs the vision models in a process of its own, so
// that their memory goes back to the system when it ends. Both readers take their input as
// untrusted: every size is checked against the bound the reader is given before anything is
// allocated, and anything malformed, cut short or followed by extra bytes reads as nothing.

#include "Kit/Hand/HandCutout.h"
#include "Kit/Hand/PaintedHand.h"
#include "Kit/Pet/PetCutout.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

#include <cstdint>
#include <optional>
#include <variant>

namespace PictureJob {

enum class Task : std::uint8_t { cutOut = 1, paintHand = 2 };

struct Request {
    Task task = Task::cutOut;
    QImage photo;
};

// What came of a request: the task's result, or the refusal it threw.
using Reply = std::variant<PetCutout::Result, PaintedHand, PetCutout::Failure, HandCutout::Failure>;

// The longest side of a picture either reader accepts.
inline constexpr int maxSide = 8192;

// Pictures travel as their 32-bit pixels, with their colour space. Formats with 32-bit pixels
// (premultiplied or not, with or without alpha) are kept; any other is converted to
// Format_ARGB32_Premultiplied first. A null picture is written as no reader accepts it. Throws
// HandProfile::EncodeError for a hand whose profile holds a number that is not finite.
[[nodiscard]] QByteArray encode(const Request& request);
[[nodiscard]] QByteArray encode(const Reply& reply);

[[nodiscard]] std::optional<Request> readRequest(QByteArrayView bytes, int maxSide = PictureJob::maxSide);
[[nodiscard]] std::optional<Reply> readReply(QByteArrayView bytes, int maxSide = PictureJob::maxSide);

// The most bytes a request or a reply with pictures of at most maxSide can take.
[[nodiscard]] qsizetype maxRequestBytes(int maxSide = PictureJob::maxSide);
[[nodiscard]] qsizetype maxReplyBytes(int maxSide = PictureJob::maxSide);

}   // namespace PictureJob
