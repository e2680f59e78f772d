/*
 * Reads, writes and removes secrets through libsecret without blocking the caller's thread. Each
 * call is entered in m_waiting under a number and handed to the worker thread, whose result is
 * posted back to the keychain's thread and matched by that number. Whoever takes the entry out
 * first, the result, a cancellation or the timeout, decides the answer, so a handler runs at most
 * once. m_waiting is used on the keychain's thread only, m_pending and m_stopping on the worker's,
 * and thus no lock is needed.
 */
#include "Platform/Keychain/Keychain.h"

#include "Platform/Failures/Failures.h"

#include <QByteArray>
#include <QTimer>

#include <libsecret/secret.h>

#include <thread>
#include <utility>

namespace Platform {

namespace {

const SecretSchema* schema()
{
    // Static, so that the address stays valid for calls still running. The two attribute names
    // must match those passed in Worker::start(), which libsecret checks against the schema.
    static const SecretSchema itemSchema = {
        "com.halvane.tessiv.Secret",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &itemSchema;
}

// How long ending the keychain lets the service take the cancellations of calls still waiting.
constexpr guint drainMilliseconds = 250;

}   // namespace

// A thread with a GLib main context of its own, which every libsecret call, its callback and
// its cancellation run on: libsecret answers on the context its call was made on.
class Keychain::Worker {
public:
    // Everything one call needs, kept alive until finished() has run, since libsecret is given
    // pointers into it. The strings are copies, so the caller's may go at once.
    struct Request {
        Worker* worker;
        Keychain* owner;
        Call call;
        Kind kind;
        QByteArray service, account, secret, label;
        std::shared_ptr<void> cancellable;
    };

    // m_thread is declared last and so is initialised last: the loop, the counter and the flag
    // exist before the thread first uses them.
    Worker() : m_context(g_main_context_new()), m_loop(g_main_loop_new(m_context, FALSE)), m_thread([this] { loop(); }) {}

    ~Worker()
    {
        // Stopping is posted as work, not done directly: a quit that came before g_main_loop_run()
        // had begun would be lost, and m_pending may only be read on the worker. With calls
        // pending, the loop ends at the last answer or after drainMilliseconds, whichever comes
        // first.
        run([this] {
            m_stopping = true;
            if (m_pending == 0)
                g_main_loop_quit(m_loop);
            else
                attach(g_timeout_source_new(drainMilliseconds), [this] { g_main_loop_quit(m_loop); });
        });
        // The thread uses the loop and the context until it returns, so both are released only
        // after the join.
        m_thread.join();
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
    }

    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Runs work on the worker thread, soon.
    void run(std::function<void()> work) { attach(g_idle_source_new(), std::move(work)); }

    void start(std::unique_ptr<Request> request)
    {
        // The request is released to a raw pointer because std::function needs a copyable
        // callable. It then travels as libsecret's user data until finished() takes ownership
        // again.
        run([this, request = request.release()] {
            // Balanced by the decrement in finished(); the destructor relies on this count to know
            // whether answers are still due.
            ++m_pending;
            auto* cancellable = static_cast<GCancellable*>(request->cancellable.get());
            const char* service = request->service.constData();
            const char* account = request->account.constData();
            switch (request->kind) {
            case Kind::read:
                secret_password_lookup(schema(), cancellable, finished, request, "service", service, "account", account,
                                       nullptr);
                break;
            case Kind::write:
                secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, request->label.constData(),
                                      request->secret.constData(), cancellable, finished, request, "service", service,
                                      "account", account, nullptr);
                break;
            case Kind::remove:
                secret_password_clear(schema(), cancellable, finished, request, "service", service, "account", account,
                                      nullptr);
                break;
            }
        });
    }

    // On the worker thread: libsecret's cancellation handlers run on the thread that cancels.
    void cancel(std::shared_ptr<void> cancellable)
    {
        // The captured pointer keeps the cancellable alive until this work runs, even if the call
        // has finished and its request is gone.
        run([cancellable = std::move(cancellable)] { g_cancellable_cancel(static_cast<GCancellable*>(cancellable.get())); });
    }

private:
    void loop()
    {
        // Makes this context the thread's default, which is where libsecret's asynchronous calls
        // deliver their callbacks.
        g_main_context_push_thread_default(m_context);
        g_main_loop_run(m_loop);
        g_main_context_pop_thread_default(m_context);
    }

    void attach(GSource* source, std::function<void()> work)
    {
        // The work is moved to the heap and deleted by the source's destroy notification, so it is
        // freed even if the source is destroyed without having run. Returning G_SOURCE_REMOVE
        // makes it run once.
        g_source_set_callback(
            source,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(work)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        g_source_attach(source, m_context);
        // The context holds its own reference from the attach on, so ours is given up here.
        g_source_unref(source);
    }

    static void finished(GObject*, GAsyncResult* result, gpointer data)
    {
        const std::unique_ptr<Request> request(static_cast<Request*>(data));
        GError* error = nullptr;
        bool succeeded = false;
        std::optional<std::string> secret;
        switch (request->kind) {
        case Kind::read:
            // Null without an error means that no such item exists: the read then succeeds with no
            // secret.
            if (gchar* found = secret_password_lookup_finish(result, &error)) {
                secret = std::string(found);
                secret_password_free(found);
            }
            break;
        case Kind::write:
            succeeded = secret_password_store_finish(result, &error);
            break;
        case Kind::remove:
            // The result is ignored because it is false also when there was nothing to remove;
            // only an error counts as failure.
            secret_password_clear_finish(result, &error);
            break;
        }
        if (error) {
            g_error_free(error);
            succeeded = false;
            secret.reset();
        } else if (request->kind != Kind::write) {
            succeeded = true;
        }
        // The owner ends only after this thread has: it is still there to post to.
        Keychain* owner = request->owner;
        // Queued, so that the answer runs in the owner's event loop and m_waiting is never touched
        // from the worker thread.
        QMetaObject::invokeMethod(
            owner, [owner, call = request->call, succeeded, secret] { owner->answer(call, succeeded, secret); },
            Qt::QueuedConnection);
        Worker& worker = *request->worker;
        // The last answer after stopping began ends the loop at once, without waiting out the
        // drain time.
        if (--worker.m_pending == 0 && worker.m_stopping)
            g_main_loop_quit(worker.m_loop);
    }

    GMainContext* m_context;
    GMainLoop* m_loop;
    int m_pending = 0;   // worker thread only
    bool m_stopping = false;
    std::thread m_thread;
};

Keychain::Keychain(QString service, QObject* parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_worker(std::make_unique<Worker>())
{
}

Keychain::~Keychain()
{
    // These cancellations are posted before the worker's destructor posts its stop, so they run
    // first. The handlers still waiting are then dropped without an answer.
    for (const auto& [call, waiting] : m_waiting)
        m_worker->cancel(waiting.cancellable);
    m_waiting.clear();
    // Joins the thread while this object still exists, because finished() may post to it until
    // then.
    m_worker.reset();
}

Keychain::Call Keychain::read(const QString& account, std::chrono::milliseconds timeout, Found found)
{
    // The success flag is dropped here: a missing item, an error and a timeout all reach the
    // handler as no secret.
    return start(Kind::read, account, {}, timeout, [found = std::move(found)](bool, std::optional<std::string> secret) {
        if (found)
            found(std::move(secret));
    });
}

Keychain::Call Keychain::write(const QString& account, const std::string& secret, std::chrono::milliseconds timeout,
                               Done done)
{
    return start(Kind::write, account, secret, timeout, [done = std::move(done)](bool succeeded, std::optional<std::string>) {
        if (done)
            done(succeeded);
    });
}

Keychain::Call Keychain::remove(const QString& account, std::chrono::milliseconds timeout, Done done)
{
    return start(Kind::remove, account, {}, timeout, [done = std::move(done)](bool succeeded, std::optional<std::string>) {
        if (done)
            done(succeeded);
    });
}

Keychain::Call Keychain::start(Kind kind, const QString& account, const std::string& secret,
                               std::chrono::milliseconds timeout,
                               std::function<void(bool, std::optional<std::string>)> answer)
{
    const Call call = m_next++;
    std::shared_ptr<void> cancellable(g_cancellable_new(), g_object_unref);
    // Entered before the worker gets the request, so that an answer finds its handler.
    m_waiting.emplace(call, Waiting{std::move(answer), cancellable});
    const QByteArray name = account.toUtf8();
    auto request = std::make_unique<Worker::Request>(Worker::Request{
        m_worker.get(), this, call, kind, m_service.toUtf8(), name, QByteArray::fromStdString(secret),
        m_service.toUtf8() + " (" + name + ")", std::move(cancellable)});
    m_worker->start(std::move(request));
    // The timer is not stopped when the answer comes first; cancel() then finds no entry and does
    // nothing. Numbers count up, so a late timer does not hit a newer call.
    QTimer::singleShot(timeout, this, [this, call] { cancel(call); });
    return call;
}

void Keychain::cancel(Call call)
{
    const auto it = m_waiting.find(call);
    if (it == m_waiting.end())
        return;
    m_worker->cancel(it->second.cancellable);
    // Answered on a later turn, as every call is; the cancelled call's own answer finds nothing.
    auto reply = std::move(it->second.answer);
    m_waiting.erase(it);
    // The handler is called from the event loop and not from inside cancel(), so a caller is not
    // re-entered while it is still cancelling.
    QMetaObject::invokeMethod(
        this,
        [reply = std::move(reply)] {
            try {
                reply(false, std::nullopt);
            } catch (...) {
                Failures::noteHandled("answering a cancelled keychain call");
            }
        },
        Qt::QueuedConnection);
}

void Keychain::answer(Call call, bool succeeded, std::optional<std::string> secret)
{
    const auto it = m_waiting.find(call);
    if (it == m_waiting.end())
        return;
    // The handler is moved out and its entry erased before it is called, because it may start or
    // cancel other calls and so change m_waiting. KeychainSessionStore does this: its handler
    // starts the next queued change.
    const std::function<void(bool, std::optional<std::string>)> reply = std::move(it->second.answer);
    m_waiting.erase(it);
    // An exception of the caller's handler must not unwind through the event loop.
    try {
        reply(succeeded, std::move(secret));
    } catch (...) {
        Failures::noteHandled("answering a keychain call");
    }
}

}   // namespace Platform
