// tessiv-local-service: a local stand-in of the hosted service on 127.0.0.1, so that the whole
// application can be tried on one machine. It is not the hosted service: sign-in codes are printed
// here instead of being e-mailed, and its data lives in the user's cache folder.
//
// Usage: tessiv-local-service [--port N]   (default 54321; 0 picks a free port)
// The publishable key is TESSIV_SUPABASE_KEY when set, else "local-stand-in".

#include "Tools/LocalService/LoopbackService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    quint16 port = 54321;
    const QStringList arguments = app.arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--port")); at >= 0) {
        bool ok = false;
        port = arguments.value(at + 1).toUShort(&ok);
        if (!ok) {
            std::fprintf(stderr, "tessiv-local-service: --port needs a number from 0 to 65535\n");
            return 2;
        }
    }
    const QString key = qEnvironmentVariable("TESSIV_SUPABASE_KEY", QStringLiteral("local-stand-in"));

    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tessiv-local-service");
    const QString file = folder + QStringLiteral("/data.json");
    LoopbackService service(key, QHostAddress::LocalHost, port);
    if (!service.isListening()) {
        std::fprintf(stderr, "tessiv-local-service: cannot listen on 127.0.0.1 port %u\n", unsigned(port));
        return 1;
    }
    service.setStateful(true);
    service.setDefaultPets(true);
    if (QFile in(file); in.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = in.readAll();
        service.setData(nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false));
    }
    service.onCode = [](const QString& email, const QString& code) {
        std::printf("Sign-in code for %s: %s\n", qPrintable(email), qPrintable(code));
        std::fflush(stdout);
    };
    service.onChanged = [&service, folder, file] {
        QDir().mkpath(folder);
        QSaveFile out(file);
        if (out.open(QIODevice::WriteOnly)) {
            out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            out.write(QByteArray::fromStdString(service.data().dump()));
            out.commit();
        }
    };

    std::printf("Local stand-in of the hosted service (not the hosted service) on %s\n"
                "  TESSIV_SUPABASE_URL=%s TESSIV_SUPABASE_KEY=%s\n  data: %s\n",
                qPrintable(service.url().toString()), qPrintable(service.url().toString()), qPrintable(key),
                qPrintable(file));
    std::fflush(stdout);
    return app.exec();
}
