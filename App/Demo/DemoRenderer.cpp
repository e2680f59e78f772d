#include "App/Demo/DemoRenderer.h"

#include <QDir>
#include <QImage>
#include <QImageWriter>

#include <charconv>
#include <cmath>
#include <cstdio>

int DemoRenderer::run(const QString& folder)
{
    const QString absolute = QDir(folder).absolutePath();
    if (!QDir().mkpath(absolute)) {
        std::printf("demo: cannot create %s\n", qPrintable(absolute));
        return 1;
    }
    std::printf("demo: output in %s\n", qPrintable(absolute));
    std::fflush(stdout);
    return 0;
}

double DemoRenderer::scale(std::string_view text)
{
    // from_chars takes no leading white space, and reports a value out of range; it knows no
    // "+", which the C syntax allows before the digits.
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);
    double value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    const bool number = !text.empty() && error == std::errc() && stop == end;
    return number && std::isfinite(value) && value > 0 && value <= maxScale ? value : defaultScale;
}

void DemoRenderer::write(const QImage& image, const QString& path)
{
    QImageWriter writer(path, "png");
    if (!writer.write(image)) {
        std::printf("demo: couldn't write %s\n", path.toUtf8().constData());
        std::fflush(stdout);
    }
}
