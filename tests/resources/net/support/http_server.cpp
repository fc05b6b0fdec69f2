/*
 * Runs a cpp-httplib server on a thread of its own and answers GET and POST requests with whatever
 * the test's handler returns. The constructor binds a free loopback port, starts the thread and
 * returns once the server is listening, so Url() can be used at once. For each request, the
 * serving lambda records it in the shared State, calls the handler and lets Send turn the Reply
 * into an httplib response. One mutex guards the recorded requests, and the destructor stops the
 * server before joining its thread.
 */
#include "resources/net/support/http_server.h"

#include <httplib.h>

#include "platform/errors.h"
#include "support/waiting.h"

namespace Korvath::Testing {
namespace {

// Subject and issuer are the same name, and the certificate's own key signs it. Signing comes last
// because the signature covers the fields set before it. Validity runs from an hour ago to an hour
// ahead, which tolerates small clock differences.
std::unique_ptr<httplib::Server> MakeSelfSignedServer() {
    const std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    const std::unique_ptr<X509, void (*)(X509*)> certificate(X509_new(), X509_free);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
    auto* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(certificate.get(), name);
    X509_set_pubkey(certificate.get(), key.get());
    X509_sign(certificate.get(), key.get(), EVP_sha256());
    return std::make_unique<httplib::SSLServer>(certificate.get(), key.get());
}

void Send(const HttpServer::Reply& reply, const httplib::Request& request, httplib::Response& response) {
    if (reply.IgnoresRange) {
        // With the ranges gone, httplib sends the whole body and the status below stays 200, as
        // from a server without range support.
        const_cast<httplib::Request&>(request).ranges.clear();
    }
    response.status = reply.Status == 200 && !request.ranges.empty() ? 206 : reply.Status;
    if (!reply.Location.empty()) {
        response.set_header("Location", reply.Location);
    }
    if (reply.HidesLength) {
        response.set_chunked_content_provider("text/plain", [reply](std::size_t, httplib::DataSink& sink) {
            sink.write(reply.Body.data(), reply.Body.size());
            sink.done();
            return true;
        });
    } else if (!reply.Body.empty()) {
        // Captures a copy of the reply, since httplib calls the provider after the handler's
        // temporary is gone. The modulo makes the body repeat: with "abc" sent 3 times, offset 4
        // maps to 1 and yields "bc", and the next call goes on from offset 6. When more than
        // CutAfter bytes are still due, the false result makes httplib drop the connection short
        // of the announced length.
        const auto write = [reply](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            const auto piece =
                std::string_view(reply.Body).substr(offset % reply.Body.size(), std::min(length, reply.CutAfter));
            return sink.write(piece.data(), piece.size()) && reply.CutAfter >= length;
        };
        response.set_content_provider(reply.Body.size() * reply.Repeats, "text/plain", write);
    }
}

}  // namespace

struct HttpServer::State {
    std::unique_ptr<httplib::Server> Server;
    std::string Origin;
    std::mutex Mutex;
    std::vector<Request> Seen;
    std::thread Thread;
};

HttpServer::HttpServer(std::function<Reply(const Request&)> handler, bool isSecure)
    : _state(std::make_unique<State>()) {
    auto& state = *_state;
    state.Server = isSecure ? MakeSelfSignedServer() : std::make_unique<httplib::Server>();
    const auto serve = [&state, handler](const httplib::Request& request, httplib::Response& response) {
        // Held until the reply is set up, which keeps handler calls apart and the reference to the
        // last entry valid. A handler that calls Requests() would therefore deadlock.
        const std::lock_guard lock(state.Mutex);
        state.Seen.push_back({request.path, request.get_header_value("Range"), request.body});
        Send(handler(state.Seen.back()), request, response);
    };
    state.Server->Get(".*", serve).Post(".*", serve).set_keep_alive_max_count(1);
    state.Origin = (isSecure ? "https://127.0.0.1:" : "http://127.0.0.1:") +
                   std::to_string(state.Server->bind_to_any_port("127.0.0.1"));
    state.Thread = std::thread([&state] { state.Server->listen_after_bind(); });
    if (!Eventually([&] { return state.Server->is_running(); })) {
        state.Server->stop();
        // The destructor doesn't run when the constructor throws, and destroying a thread that is
        // still joinable would terminate the process.
        state.Thread.join();
        throw TimeoutException("The test's HTTP server never began to listen on " + state.Origin + ".");
    }
}

HttpServer::~HttpServer() {
    // Makes listen_after_bind return; without it the join would wait forever.
    _state->Server->stop();
    _state->Thread.join();
}

std::string HttpServer::Url(const std::string& path) const {
    return _state->Origin + path;
}

std::vector<HttpServer::Request> HttpServer::Requests() const {
    const std::lock_guard lock(_state->Mutex);
    return _state->Seen;
}

}  // namespace Korvath::Testing
