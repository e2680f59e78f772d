// Our backend and the service's official JavaScript client run the same operations, each against a
// fresh loopback service; their recorded requests are compared (method, path, query, the headers
// that matter, JSON bodies). Runs where scripts/test installed the client (TESSIV_CROSS_CHECK_DIR).

#include "Kit/Cloud/SupabaseBackend.h"

#include "Tools/LocalService/LoopbackService.h"
#include "tests/Kit/Cloud/Started.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Ordered = nlohmann::ordered_json;
using Request = LoopbackService::Request;

// One id serves as the pet, as the other user in the friend, block and unblock calls, and as the
// friend whose pets are listed, so both runs can name the same id without setting up further
// accounts.
const Uuid pet = *Uuid::parse(std::string_view("0F8FAD5B-D9CB-469F-A165-70867728950E"));
const QString email = QStringLiteral("mia@example.com");
const QString code = QStringLiteral("123456");
// Sixteen bytes: the eight of the PNG signature, then the text. It is no decodable picture, which
// is enough here because a body that isn't JSON is compared by its length.
const QByteArray picture("\x89PNG\r\n\x1a\n picture");

// Starts one operation and returns once it has finished, so requests are recorded one operation at
// a time in call order. The result is not looked at: a failing operation shows up only through the
// requests it sent or left out.
template <class T>
void run(QCoro::Task<T> task)
{
    const Started<T> started(std::move(task));
    started.waitDone();
}

// The same operations, in the same order, as operations.mjs.
void runOurs(LoopbackService& service)
{
    // Declared before the backend that is built on it, so it is destroyed after it.
    Platform::MemorySessionStore store;
    SupabaseBackend backend(CloudConfig{service.url(), service.key()}, store);
    run(backend.sendCode(email));
    run(backend.verify(email, code));
    // The session exists only once verify has succeeded, so the user id can't be read earlier. It
    // differs from one service to the other, which is why withoutUser() evens it out later.
    const Uuid uid = backend.savedSession().value().userID;
    // The picture's place is the user's folder and the pet's id, both in lower case. The row and
    // the three picture calls must share it.
    const QString path = uid.lower() + "/" + pet.lower() + ".png";
    const PetRow row{pet, uid, "Miso", Species::cat, true, path};
    run(backend.profile());
    run(backend.claimUsername("mia"));
    run(backend.insertPet(row));
    // Repeats the insert for a row the stateful service already holds, to compare the duplicate
    // case too. It is why the expected list at the end has the same POST line twice.
    run(backend.insertPet(row));
    // Only the name is set. The unset fields must not reach the body, since the other side's plan
    // holds just {"name": "Mochi"}.
    run(backend.updatePet(pet, PetChanges{std::optional<QString>("Mochi"), std::nullopt, std::nullopt, std::nullopt}));
    run(backend.pets());
    run(backend.uploadPicture(picture, path));
    run(backend.downloadPicture(path));
    run(backend.removePicture(path));
    run(backend.deletePet(pet));
    run(backend.reportPetting({pet}, 5));
    run(backend.friends());
    run(backend.sendFriendRequest("rue"));
    run(backend.respondToFriendRequest(pet, true));
    run(backend.removeFriend(pet));
    run(backend.block(pet));
    run(backend.unblock(pet));
    run(backend.setActivePet(pet));
    // Clearing the active pet is a case of its own: no id is given, unlike in the call before.
    run(backend.setActivePet(std::nullopt));
    run(backend.reportUsername("rue"));
    run(backend.friendPets(pet));
    run(backend.leaderboard(Board::topPet, BoardScope::global, 50));
    // Has to be last, as the operations above act for the account that is deleted here.
    run(backend.deleteAccount());
}

// Hands the script its input in two ways: a JSON plan file for the values and environment
// variables for the service's address and key. `output` receives what node printed, for the
// assertion message; it is left untouched if the plan can't be written.
bool runTheirs(LoopbackService& service, const QString& folder, QString& output)
{
    QTemporaryDir dir;
    // The user id is known only after the script has signed in, so the row goes out with the pet's
    // id as its user and "<path>" as its path. Sent unchanged, both would appear as body
    // differences.
    const PetRow row{pet, pet, "Miso", Species::cat, true, "<path>"};
    // The picture travels as base64 because its first byte, 0x89, is not valid UTF-8 on its own
    // and dump() throws on such strings.
    const Ordered plan{{"email", email.toStdString()},
                       {"code", code.toStdString()},
                       {"username", "mia"},
                       {"petUpper", pet.upperString()},
                       {"petLower", pet.lowerString()},
                       {"row", row.toJson()},
                       {"rowChanges", row.changes().toJson()},
                       {"changes", {{"name", "Mochi"}}},
                       {"picture", picture.toBase64().toStdString()}};
    QFile file(dir.filePath("plan.json"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QByteArray::fromStdString(plan.dump()));
    // Closing writes out the buffered bytes; node must not start reading before that.
    file.close();

    QProcess node;
    // setProcessEnvironment() replaces the whole environment, so it starts from the current one.
    // Without PATH, for one, node might not be found.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESSIV_SUPABASE_URL", service.url().toString());
    environment.insert("TESSIV_SUPABASE_KEY", service.key());
    node.setProcessEnvironment(environment);
    node.setWorkingDirectory(folder);
    // Puts error output into what readAll() returns, so a script's stack trace reaches the test's
    // failure message.
    node.setProcessChannelMode(QProcess::MergedChannels);
    node.start("node", {folder + "/operations.mjs", file.fileName()});
    // The service answers on this thread, so the event loop runs while node does.
    const QDeadlineTimer deadline(60000);
    // QProcess learns of node's exit through the same event loop, so without processEvents() the
    // state would not change here either. The deadline ends the wait after 60 seconds.
    while (node.state() != QProcess::NotRunning && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    output = QString::fromUtf8(node.readAll());
    return node.exitStatus() == QProcess::NormalExit && node.exitCode() == 0;
}

// A request in the form that is compared: the key and the access token become placeholders.
Ordered canonical(const Request& r, const LoopbackService& service)
{
    Ordered headers = Ordered::object();
    // Headers outside this list, such as a user agent, can't cause a difference. A listed one that
    // is absent is left out, which differences() prints as null, while one sent with an empty
    // value prints as "".
    for (const char* name : {"apikey", "authorization", "prefer", "accept", "content-type", "x-upsert", "cache-control",
                             "accept-profile", "content-profile"}) {
        if (!r.hasHeader(name))
            continue;
        std::string value = r.header(name).toStdString();
        // Only what changes the meaning: "*/*" accepts what no Accept header would, and a content
        // type without content describes nothing.
        if (std::string(name) == "accept" && value == "*/*")
            continue;
        if (std::string(name) == "content-type" && r.body.isEmpty())
            continue;
        // Drops parameters: "application/json; charset=utf-8" becomes "application/json". Without
        // a semicolon, find() gives npos and the whole value stays.
        if (std::string(name) == "content-type")
            value = value.substr(0, value.find(';'));
        // The whole value is replaced, so "Bearer " followed by the key also becomes "<key>". What
        // stays comparable is whether a request used the key or a user's token.
        if (std::string(name) == "apikey" || std::string(name) == "authorization")
            value = value.find(service.key().toStdString()) != std::string::npos ? "<key>" : "<session>";
        headers[name] = value;
    }
    // An array of name and value pairs rather than an object, so repeated parameters and their
    // order are kept.
    Ordered query = Ordered::array();
    for (const auto& [name, value] : r.queryItems())
        query.push_back({name.toStdString(), value.toStdString()});
    // A body that doesn't parse is reduced to its length, so 16 bytes of picture become "16
    // bytes"; an empty one becomes null.
    Ordered body = r.json();
    if (body.is_discarded())
        body = r.body.isEmpty() ? Ordered() : Ordered(std::to_string(r.body.size()) + " bytes");
    return Ordered{{"method", r.method.toStdString()}, {"path", r.path.toStdString()}, {"query", query},
                   {"headers", headers}, {"body", body}};
}

// Each run's user id in the requests, made the same placeholder.
std::string withoutUser(std::string text, const std::vector<Request>& requests)
{
    std::set<std::string> ids;
    for (const Request& r : requests) {
        const QList<QByteArray> segments = r.path.split('/');
        if (r.path.startsWith("/storage/v1/object/pets/") && segments.size() > 5)
            ids.insert(QByteArray::fromPercentEncoding(segments[5]).toStdString());
    }
    for (const std::string& id : ids)
        for (std::size_t at = text.find(id); at != std::string::npos; at = text.find(id))
            text.replace(at, id.size(), "<uid>");
    return text;
}

// Returns one line for each differing field or header, and nothing when the runs agree. Requests
// are paired by position, so one extra request shifts all later pairs; the count line, put first,
// points to that.
std::vector<std::string> differences(const std::vector<Request>& ours, const LoopbackService& ourService,
                                     const std::vector<Request>& theirs, const LoopbackService& theirService)
{
    std::vector<std::string> found;
    if (ours.size() != theirs.size())
        found.push_back("request count: ours " + std::to_string(ours.size()) + ", theirs " + std::to_string(theirs.size()));
    for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
        // Replacing the id in the dumped text reaches path, query and body at once. Each side uses
        // its own requests to find its id.
        const Ordered a = Ordered::parse(withoutUser(canonical(ours[i], ourService).dump(), ours));
        const Ordered b = Ordered::parse(withoutUser(canonical(theirs[i], theirService).dump(), theirs));
        const std::string request = a["method"].get<std::string>() + " " + a["path"].get<std::string>();
        for (const char* field : {"method", "path", "query", "body"})
            if (a[field] != b[field])
                found.push_back(request + " " + field + ": ours " + a[field].dump() + ", theirs " + b[field].dump());
        // The union of both sides' names, so a header that only one side sent is reported too. The
        // set also puts the lines in alphabetical order.
        std::set<std::string> names;
        for (const Ordered& headers : {a["headers"], b["headers"]})
            for (const auto& item : headers.items())
                names.insert(item.key());
        for (const std::string& name : names)
            if (a["headers"].value(name, Ordered()) != b["headers"].value(name, Ordered()))
                found.push_back(request + " header " + name + ": ours " + a["headers"].value(name, Ordered()).dump() +
                                ", theirs " + b["headers"].value(name, Ordered()).dump());
    }
    return found;
}

TEST(CrossCheckTest, OurRequestsMatchTheOfficialClientsButForThePrescribedDifferences)
{
    const QString folder = qEnvironmentVariable("TESSIV_CROSS_CHECK_DIR");
    if (folder.isEmpty() || !QFile::exists(folder + "/node_modules/@supabase/supabase-js/package.json"))
        GTEST_SKIP() << "the official JavaScript client is not installed (scripts/test installs it with npm ci "
                        "and sets TESSIV_CROSS_CHECK_DIR)";
    LoopbackService ourService, theirService;
    // Both services get the same setup before the first request, or their answers, and with them
    // the later requests, could differ. The fixed code lets both sides sign in with the same
    // digits.
    for (LoopbackService* s : {&ourService, &theirService}) {
        s->setStateful(true);
        s->setFixedCode(code);
    }
    runOurs(ourService);
    QString output;
    ASSERT_TRUE(runTheirs(theirService, folder, output)) << output.toStdString();

    const std::vector<std::string> found =
        differences(ourService.requests(), ourService, theirService.requests(), theirService);
    std::string all;
    for (const std::string& line : found)
        all += line + "\n";
    // What remains is what this client is told to send: the return preference "minimal" stated
    // (the official client leaves it to the service's default), and no user metadata, captcha
    // token or code challenge with the sign-in requests.
    const std::vector<std::string> prescribed{
        R"(POST /auth/v1/otp body: ours {"create_user":true,"email":"mia@example.com"}, theirs {"email":"mia@example.com","data":{},"create_user":true,"gotrue_meta_security":{},"code_challenge":null,"code_challenge_method":null})",
        R"(POST /auth/v1/verify body: ours {"email":"mia@example.com","token":"123456","type":"email"}, theirs {"email":"mia@example.com","token":"123456","type":"email","gotrue_meta_security":{}})",
        R"(POST /rest/v1/pets header prefer: ours "return=minimal", theirs "")",
        R"(POST /rest/v1/pets header prefer: ours "return=minimal", theirs "")",
        R"(PATCH /rest/v1/pets header prefer: ours "return=minimal", theirs "")",
        R"(DELETE /rest/v1/pets header prefer: ours "return=minimal", theirs "")",
    };
    // Compares the lists in order and in full, so an expected difference that disappears fails the
    // test just as a new one does.
    EXPECT_EQ(found, prescribed) << all;
}

}   // namespace
