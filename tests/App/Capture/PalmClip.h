#pragma once

// Two seconds of the test palm photo in a 1920 × 1080 frame, as Theora, which GStreamer's base
// plugins play: what a camera would show, for TESSIV_CAMERA_VIDEO. By default the photo, whose hand
// lies flat pointing right, fills the frame's height. `raised` stands the hand up in the middle of
// the frame at arm's length, the fingers drawn a little together by a perspective, as the self-timer
// wants it. Empty when ffmpeg with Theora is missing.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace PalmClip {

enum class Pose { flat, raised };

inline QString make(const QTemporaryDir& dir, Pose pose = Pose::flat)
{
    const QString frame = pose == Pose::flat ? QStringLiteral("scale=1440:1080,pad=1920:1080:240:0,format=yuv420p")
                                                     : QStringLiteral("transpose=2,perspective=x0=80:y0=0:x1=400:y1=0:x2=0:y2=640:x3=480:y3=640:sense=destination,"
                                                                      "scale=420:560,pad=1920:1080:750:150:0xd4d4d0,format=yuv420p");
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return {};
    const QString clip = dir.filePath(QStringLiteral("palm.ogv"));
    QProcess make;
    make.start(ffmpeg, {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-loop"), QStringLiteral("1"),
                        QStringLiteral("-i"), QStringLiteral(TESSIV_FIXTURES "/Vision/hand-palm.jpg"), QStringLiteral("-t"),
                        QStringLiteral("2"), QStringLiteral("-r"), QStringLiteral("15"), QStringLiteral("-vf"),
                        frame, QStringLiteral("-c:v"),
                        QStringLiteral("libtheora"), QStringLiteral("-q:v"), QStringLiteral("7"), clip});
    if (!make.waitForFinished(60000) || make.exitCode() != 0)
        return {};
    return clip;
}

}   // namespace PalmClip
