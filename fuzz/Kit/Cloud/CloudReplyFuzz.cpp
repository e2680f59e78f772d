// What the service's replies go through, over any bytes: the five record decoders fail only with
// DecodeError and what they decode codes back to itself; the stored session and the sign-in
// reply give only whole sessions with header-safe tokens, and their expiry arithmetic saturates
// (UBSan watches it); a date reads back from its own text; every failing reply classifies as
// exactly one CloudError.

#include "Kit/Cloud/BoardRow.h"
#include "Kit/Cloud/ClientError.h"
#include "Kit/Cloud/CloudJson.h"
#include "Kit/Cloud/FriendEntry.h"
#include "Kit/Cloud/PettingResult.h"
#include "Kit/Cloud/Profile.h"
#include "Kit/Cloud/ServerPet.h"
#include "Platform/HostedClient/HostedSession.h"
#include "Platform/HostedClient/ServiceFailure.h"
#include "Platform/HostedClient/SessionTiming.h"
#include "fuzz/Fuzz.h"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace {

using Json = nlohmann::json;

// Decodes the JSON as one Record and as a list of them. Only DecodeError is caught, so an
// exception of another type leaves the fuzz target and counts as a crash. JSON that is no Record
// ends the check without a failure.
template <class Record>
void codesBack(const Json& json)
{
    std::optional<Record> record;
    try {
        record = Record::fromJson(json);
    } catch (const JsonRecord::DecodeError&) {
    }
    // The list is tried even when the single record failed, since an array can be a valid list
    // without being a record. Its result is dropped: what matters is which exceptions it lets out.
    try {
        static_cast<void>(CloudJson::list<Record>(json));
    } catch (const JsonRecord::DecodeError&) {
    }
    if (!record)
        return;
    // Dates are written to the millisecond: the first round may round, the second must not.
    const Record once = Record::fromJson(Json::parse(record->toJson().dump()));
    FUZZ_CHECK(Record::fromJson(Json::parse(once.toJson().dump())) == once);
}

// True for non-empty text of the characters 0x21 to 0x7e, so a space, a line break or DEL fails.
// Bytes from 0x80 up fail wherever char is signed or not: as negative values they meet the first
// comparison, as positive ones the second.
bool isToken(const std::string& text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (c <= 0x20 || c >= 0x7f)
            return false;
    return true;
}

void checkSession(const std::optional<Platform::HostedSession>& session)
{
    if (!session)
        return;
    FUZZ_CHECK(isToken(session->accessToken) && isToken(session->refreshToken));
    // The lifetime is not carried through the stored form, so it must come back empty even when
    // the session had one.
    const std::optional<Platform::HostedSession> stored = Platform::HostedSession::fromJson(session->toJson());
    FUZZ_CHECK(stored && stored->accessToken == session->accessToken && stored->expiresAt == session->expiresAt
               && stored->userID == session->userID && stored->email == session->email && !stored->lifetime);
    using namespace Platform::SessionTiming;
    // The largest margin would overflow a plain subtraction once the expiry is below -1; the
    // refresh time must saturate and still not pass the expiry.
    for (const std::int64_t margin : {std::int64_t(60), std::numeric_limits<std::int64_t>::max()}) {
        const std::int64_t at = refreshAt(session->expiresAt, session->lifetime, margin);
        FUZZ_CHECK(at <= session->expiresAt);
        // With the smallest `now`, a plain `at - now` overflows for every `at` from 0 up, so the
        // wait has to be clamped to longestWait; with `now` at the expiry it must not turn
        // negative.
        for (const std::int64_t now : {std::numeric_limits<std::int64_t>::min(), std::int64_t(0), session->expiresAt})
            FUZZ_CHECK(wait(at, now) >= 0 && wait(at, now) <= longestWait);
    }
}

void checkDate(std::string_view text)
{
    const std::optional<Date> date = CloudJson::parseDate(text);
    if (!date)
        return;
    FUZZ_CHECK(std::isfinite(date->seconds));
    // Years outside 0000–9999 have no text of this form.
    if (const std::optional<Date> again = CloudJson::parseDate(CloudJson::dateText(*date)))
        FUZZ_CHECK(std::abs(again->seconds - date->seconds) <= 0.0005 + 1e-6 * std::abs(date->seconds));
}

// Throws the same body through each service, status and header set, and turns whatever was thrown
// into a CloudError, which must have a text to show.
void classifies(const QByteArray& body)
{
    using Platform::HostedService;
    const Platform::HeaderList relay{{"X-Relay-Error", "true"}};
    for (const HostedService service :
         {HostedService::auth, HostedService::rest, HostedService::storage, HostedService::functions})
        for (const int status : {400, 401, 409, 502})
            for (const Platform::HeaderList& headers : {Platform::HeaderList(), relay}) {
                try {
                    Platform::throwServiceFailure(service, status, headers, body);
                } catch (...) {
                    const CloudError error = ClientError::cloudError(std::current_exception());
                    FUZZ_CHECK(error.what() != nullptr && *error.what() != '\0');
                    // For functions the relay header decides alone: the error is the same for
                    // every status and body.
                    if (service == HostedService::functions && !headers.isEmpty())
                        FUZZ_CHECK(error == CloudError::server("relay error"));
                    continue;
                }
                // Reached only when nothing was thrown, as the catch block continues the loop. A
                // negated string literal is false, so this fails and prints the sentence.
                FUZZ_CHECK(!"a failing status always throws");
            }
    // A message may map to a more specific case, but one that stays a server error must keep the
    // body's text unaltered.
    const CloudError fromText = CloudError::fromServerMessage(body.toStdString());
    FUZZ_CHECK(fromText.kind() != CloudError::Case::server || fromText.serverText() == body.toStdString());
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // With exceptions off, broken JSON gives a discarded value, and the text checks below still
    // run on it.
    const Json json = Json::parse(text, nullptr, false);
    if (!json.is_discarded()) {
        codesBack<Profile>(json);
        codesBack<ServerPet>(json);
        codesBack<FriendEntry>(json);
        codesBack<BoardRow>(json);
        codesBack<PettingResult>(json);
        // The clock's two extremes push the expiry arithmetic to its limits; the middle value is
        // an ordinary time.
        for (const std::int64_t now : {std::numeric_limits<std::int64_t>::min(), std::int64_t(1'700'000'000),
                                       std::numeric_limits<std::int64_t>::max()})
            checkSession(Platform::HostedSession::fromReply(json, now));
        if (json.is_string())
            checkDate(json.get<std::string>());
    }
    checkSession(Platform::HostedSession::fromJson(std::string(text)));
    checkDate(text);
    classifies(QByteArray(text.data(), qsizetype(text.size())));
    return 0;
}
