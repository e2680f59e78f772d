// The local service over any bytes a connection sends: the request parser, then the stateful
// service answering as the signed-in user with the right key. Nothing may escape as an
// exception, every reply has a status, and the body limit holds.

#include "Tools/LocalService/LoopbackService.h"
#include "fuzz/Fuzz.h"

#include <QCoreApplication>

#include <memory>

namespace {

constexpr qsizetype maxBody = 1024 * 1024;

struct Fixture {
    // Qt keeps a reference to the count. Nothing here is destroyed: tearing Qt down from an exit
    // handler crashes.
    int argc = 1;
    char name[5] = "fuzz";
    char* argv[2] = {name, nullptr};
    QCoreApplication* app = nullptr;
    std::unique_ptr<LoopbackService> service;
    QByteArray token;
    int runs = 0;

    void signIn()
    {
        const auto call = [&](const QByteArray& route, const QByteArray& body) {
            LoopbackService::Request request;
            request.method = "POST";
            request.path = "/auth/v1/" + route;
            request.headers["apikey"] = service->key().toUtf8();
            request.body = body;
            return service->respond(request);
        };
        call("otp", R"({"email":"fuzz@example.com"})");
        const LoopbackService::Reply verified = call("verify", R"({"email":"fuzz@example.com","token":"123456","type":"email"})");
        token = QByteArray::fromStdString(
            nlohmann::json::parse(verified.body.toStdString(), nullptr, false).value("access_token", std::string()));
        FUZZ_CHECK(!token.isEmpty());
    }
};

Fixture& fixture()
{
    static Fixture* f = new Fixture;
    return *f;
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fixture& f = fixture();
    f.app = new QCoreApplication(f.argc, f.argv);
    f.service = std::make_unique<LoopbackService>();
    LoopbackService::Limits limits;
    limits.log = 1;
    f.service->setLimits(limits);
    f.service->setStateful(true);
    f.service->setDefaultPets(true);
    f.service->setFixedCode(QStringLiteral("123456"));
    f.signIn();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fixture& f = fixture();
    const QByteArray received(reinterpret_cast<const char*>(data), qsizetype(size));
    LoopbackService::Parsed parsed = LoopbackService::parse(received, maxBody);
    if (parsed.status != LoopbackService::Parsed::Status::complete)
        return 0;
    LoopbackService::Request& request = parsed.request;
    FUZZ_CHECK(parsed.consumed <= received.size());
    FUZZ_CHECK(request.body.size() <= maxBody);
    (void)request.queryItems();
    (void)request.json();
    // As the signed-in user with the right key, so that the handlers read the body.
    request.headers["apikey"] = f.service->key().toUtf8();
    if (!request.hasHeader("authorization"))
        request.headers["authorization"] = "Bearer " + f.token;
    const LoopbackService::Reply reply = f.service->respond(request);
    FUZZ_CHECK(reply.status >= 100 && reply.status <= 599);
    // A fresh service now and then, so that what the inputs stored stays small.
    if (++f.runs % 256 == 0) {
        f.service->setData(nlohmann::json());
        f.signIn();
    }
    return 0;
}
