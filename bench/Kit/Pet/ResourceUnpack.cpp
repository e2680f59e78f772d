// Copies every file of Qt resource bundles (.rcc) into a folder, one subfolder per bundle: the
// photo set's script reads the pictures that a packaged program keeps in such bundles.
// Usage: ResourceUnpack OUTPUT BUNDLE...

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QResource>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fputs("usage: ResourceUnpack OUTPUT BUNDLE...\n", stderr);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        const QString bundle = QString::fromLocal8Bit(argv[i]);
        const QString root = QStringLiteral("/bundle%1").arg(i);
        if (!QResource::registerResource(bundle, root)) {
            std::fprintf(stderr, "ResourceUnpack: cannot read %s\n", argv[i]);
            status = 1;
            continue;
        }
        const QString into = output + QLatin1Char('/') + QFileInfo(bundle).completeBaseName();
        for (QDirIterator it(QLatin1Char(':') + root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString file = it.next();
            const QString target = into + file.mid(root.size() + 1);
            QDir().mkpath(QFileInfo(target).path());
            QFile in(file), out(target);
            if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || out.write(in.readAll()) != in.size())
                status = 1;
        }
    }
    return status;
}
