#pragma once

// Saves a picture a test rendered into the build folder, so that a person can look at it.

#include <QDir>
#include <QImage>
#include <QString>

inline void keepRender(const QImage& image, const QString& name)
{
    QDir().mkpath(QStringLiteral(TESSIV_RENDERS));
    image.save(QStringLiteral(TESSIV_RENDERS "/") + name + QStringLiteral(".png"));
}
