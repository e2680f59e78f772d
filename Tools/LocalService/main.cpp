// tessiv-local-service: a local stand-in of the hosted service on 127.0.0.1, so that the whole
// application can be tried on one machine. It is not the hosted service: sign-in codes are printed
// here instead of being e-mailed, and its data lives in the user's cache folder.
//
// Usage: tessiv-local-service [--port N]   (default 54321; 0 picks a free port)
// Requests must carry the key TESSIV_SUPABASE_KEY; without it a random key is made and printed.
// The loopback address is open to every user of the machine, and another user cannot read this
// process's environment, so the key is what keeps the service to its own user.

#include "Tools/LocalService/LoopbackService.h"

#include "Platform/QuitSignals/QuitSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

namespace {

// Text as the terminal may show it: control and format characters (escape sequences, line breaks,
// direction overrides) become \u{...}, and a backslash is doubled so that nothing reads as one.
QString printable(const QString& text)
{
    QString out;
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (c == U'\\')
            out += QStringLiteral("\\\\");
        else if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line ||
                 category == QChar::Separator_Paragraph || category == QChar::Other_Surrogate)
            out += QStringLiteral("\\u{%1}").arg(quint32(c), 0, 16);
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QString randomKey()
{
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

}   // namespace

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
    const bool keyGiven = !qEnvironmentVariableIsEmpty("TESSIV_SUPABASE_KEY");
    const QString key = keyGiven ? qEnvironmentVariable("TESSIV_SUPABASE_KEY") : randomKey();

    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tessiv-local-service");
    const QString file = folder + QStringLiteral("/data.json");
    LoopbackService service(key, QHostAddress::LocalHost, port);
    if (!service.isListening()) {
        std::fprintf(stderr, "tessiv-local-service: cannot listen on 127.0.0.1 port %u\n", unsigned(port));
        return 1;
    }
    LoopbackService::Limits limits;
    limits.body = 8 * 1024 * 1024;   // pictures are sent at most 2 MiB
    limits.log = 100;
    service.setLimits(limits);
    service.setStateful(true);
    service.setDefaultPets(true);
    if (QFile in(file); in.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = in.readAll();
        service.setData(nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false));
    }
    service.onCode = [](const QString& email, const QString& code) {
        std::printf("Sign-in code for %s: %s\n", qPrintable(printable(email)), qPrintable(code));
        std::fflush(stdout);
    };
    service.onChanged = [folder, file](const QByteArray& data) {
        QDir().mkpath(folder);
        QSaveFile out(file);
        if (out.open(QIODevice::WriteOnly)) {
            out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            out.write(data);
            out.commit();
        }
    };
    // A change still waiting for its write is written when the service is ended.
    const Platform::QuitSignals quitSignals;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &service, &LoopbackService::flushChanges);

    std::printf("Local stand-in of the hosted service (not the hosted service) on %s\n"
                "  TESSIV_SUPABASE_URL=%s TESSIV_SUPABASE_KEY=%s\n  data: %s\n",
                qPrintable(service.url().toString()), qPrintable(service.url().toString()),
                keyGiven ? "(as given)" : qPrintable(key), qPrintable(printable(file)));
    std::fflush(stdout);
    return app.exec();
}
