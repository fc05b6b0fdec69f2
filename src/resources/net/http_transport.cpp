/*
 * Drives libcurl's multi interface from one background thread. `Add` queues a transfer under the
 * mutex and wakes that thread, whose loop in `Run` admits queued transfers while their host has
 * room, lets curl move the data, and ends those that are done or cancelled. Receivers are called
 * on that thread with the mutex free, so they may start further requests. The queue and the stop
 * flag are shared between threads, while the running list is touched by the loop alone.
 */
#include "resources/net/http_transport.h"

#include <algorithm>
#include <list>
#include <mutex>

#include <curl/curl.h>
#include <fmt/core.h>

#include "common/uri.h"
#include "platform/numbers.h"
#include "platform/unhandled.h"

namespace Korvath::Resources {
namespace {

// Cancelling does not wake the thread, so this bounds how long a quiet transfer can go on before
// the loop asks its receiver again.
constexpr int PollMilliseconds = 100;

class Transfer {
public:
    Transfer(WebRequest request, std::shared_ptr<IHttpReceiver> receiver)
        : Request(std::move(request)), Receiver(std::move(receiver)) {
        // The key for the connection limit. URLs that do not parse keep an empty host and so share
        // one limit.
        if (const auto uri = Common::Uri::TryParse(Request.Url)) {
            Host = uri->Host + ":" + uri->Port;
        }
    }

    // Runs just before the transfer joins the multi handle, so a queued request owns no curl
    // handle. Curl keeps the pointers to this object, its body and its header list, so the
    // transfer must not move in memory from here on.
    void Open() {
        _easy.reset(curl_easy_init());
        Set(CURLOPT_URL, Request.Url.c_str());
        Set(CURLOPT_PROTOCOLS_STR, "http,https");
        Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        Set(CURLOPT_FOLLOWLOCATION, 1L);
        Set(CURLOPT_MAXREDIRS, 20L);
        Set(CURLOPT_FAILONERROR, 1L);
        Set(CURLOPT_NOSIGNAL, 1L);
        Set(CURLOPT_CONNECTTIMEOUT_MS, long{Request.Timeout});
        Set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Whole seconds, rounded up: 1500 ms gives 2499 / 1000 = 2. Rounding down would turn 500
        // ms into 0, which switches the check off.
        Set(CURLOPT_LOW_SPEED_TIME, (Request.Timeout + 999L) / 1000);
        Set(CURLOPT_HTTPAUTH, Request.PreAuthenticate ? CURLAUTH_BASIC : CURLAUTH_ANY);
        Set(CURLOPT_WRITEFUNCTION, &Transfer::Receive);
        Set(CURLOPT_WRITEDATA, this);
        SetUnlessEmpty(CURLOPT_USERAGENT, Request.UserAgent);
        SetUnlessEmpty(CURLOPT_PROXY, Request.Proxy);
        SetUnlessEmpty(CURLOPT_USERPWD, Request.Credentials);
        SetUnlessEmpty(CURLOPT_RANGE, Request.RangeStart > 0 ? fmt::format("{}-", Request.RangeStart) : "");
        if (Request.Body) {
            Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Request.Body->size()));
            Set(CURLOPT_POSTFIELDS, Request.Body->empty() ? "" : AsText(*Request.Body).data());
        }
        // Set only where the method differs from curl's own choice, because curl repeats a custom
        // method on every redirect.
        SetUnlessEmpty(CURLOPT_CUSTOMREQUEST, Request.Method == (Request.Body ? "POST" : "GET") ? "" : Request.Method);
        for (const auto& [name, value] : Request.Headers) {
            // A line break would let a value write headers of its own.
            const auto line = fmt::format("{}: {}", name, value);
            // Appending to a list returns the same head, so ownership is released first; otherwise
            // `reset` would free the list that it has just been given.
            _headers.reset(curl_slist_append(_headers.release(), line.substr(0, line.find_first_of("\r\n")).c_str()));
        }
        Set(CURLOPT_HTTPHEADER, _headers.get());
    }

    // An answer without a delivered body, such as a 404, never reaches `Receive`, so it is
    // announced here. An error thrown by the receiver wins over curl's result, which would only
    // report the failed write.
    void Finish(CURLcode result) {
        Guard([this] { AnnounceResponse(); });
        if (!_error && result != CURLE_OK) {
            const auto status = Info<long>(CURLINFO_RESPONSE_CODE);
            _error = std::make_exception_ptr(WebException(
                result == CURLE_HTTP_RETURNED_ERROR ? fmt::format("The server answered with status {}", status)
                                                    : curl_easy_strerror(result)));
        }
        RunGuarded([this] { Receiver->OnFinished(std::move(_error)); });
    }

    [[nodiscard]] CURL* Easy() const { return _easy.get(); }

    const WebRequest Request;
    const std::shared_ptr<IHttpReceiver> Receiver;
    std::string Host;

private:
    // The option call is variadic and converts nothing: a number must already be a `long` or a
    // `curl_off_t`, as the option demands.
    template <typename T>
    void Set(CURLoption option, T value) {
        curl_easy_setopt(Easy(), option, value);
    }

    // Curl copies these strings, so a temporary will do. The request body is not copied.
    void SetUnlessEmpty(CURLoption option, const std::string& text) {
        if (!text.empty()) {
            Set(option, text.c_str());
        }
    }

    // `T` must be exactly the type curl writes for this kind. The value stays zero if curl has
    // none.
    template <typename T>
    [[nodiscard]] T Info(CURLINFO kind) const {
        T value{};
        curl_easy_getinfo(Easy(), kind, &value);
        return value;
    }

    /// Nothing may be thrown through the library.
    template <typename Action>
    bool Guard(Action action) {
        try {
            action();
        } catch (...) {
            // The first error is kept. Once there is one, the result is false even if this action
            // succeeds.
            _error = _error ? _error : std::current_exception();
        }
        return !_error;
    }

    // Curl passes 1 as the second argument, so the third is the byte count. The error value makes
    // curl end the transfer, and `Finish` then reports the stored exception.
    static std::size_t Receive(char* data, std::size_t, std::size_t size, void* context) {
        auto& self = *static_cast<Transfer*>(context);
        const bool isTaken = self.Guard([&] {
            self.AnnounceResponse();
            self.Receiver->OnData(AsBytes({data, size}));
        });
        return isTaken ? size : CURL_WRITEFUNC_ERROR;
    }

    void AnnounceResponse() {
        const auto status = static_cast<int>(Info<long>(CURLINFO_RESPONSE_CODE));
        // The status is tested first, so that a call before any answer does not use up the single
        // announcement.
        if (status == 0 || std::exchange(_hasResponded, true)) {
            return;
        }
        WebResponse response{status, Info<curl_off_t>(CURLINFO_CONTENT_LENGTH_DOWNLOAD_T)};
        if (curl_header* range = nullptr;
            status == 206 && curl_easy_header(Easy(), "Content-Range", 0, CURLH_HEADER, -1, &range) == CURLHE_OK) {
            // "bytes 300-999/1000"
            const std::string_view text = range->value;
            const auto start = text.substr(text.find(' ') + 1);
            response.RangeStart = Numbers::TryParseLong(start.substr(0, start.find('-'))).value_or(-1);
        }
        Receiver->OnResponse(response);
    }

    // Declared before the handle so that it is destroyed after it, since the handle points to this
    // list.
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> _headers{nullptr, curl_slist_free_all};
    std::unique_ptr<CURL, void (*)(CURL*)> _easy{nullptr, curl_easy_cleanup};
    std::exception_ptr _error;
    bool _hasResponded = false;
};

}  // namespace

class HttpTransport::Worker {
public:
    ~Worker() {
        Stop();
        if (_multi) {
            curl_multi_cleanup(_multi);
        }
    }

    void Add(WebRequest request, std::shared_ptr<IHttpReceiver> receiver) {
        const std::lock_guard lock(_mutex);
        if (_isStopped) {
            return;
        }
        _waiting.emplace_back(std::move(request), std::move(receiver));
        // A game that downloads nothing pays for neither the thread nor the library's start.
        if (!_multi) {
            curl_global_init(CURL_GLOBAL_DEFAULT);
            _multi = curl_multi_init();
            _thread = std::thread(&Worker::Run, this);
        }
        // Ends a poll that may have no time limit. If the thread is not polling yet, its next poll
        // returns at once.
        curl_multi_wakeup(_multi);
    }

    void Stop() {
        std::unique_lock lock(_mutex);
        _isStopped = true;
        // The dropped transfers die at the end of the function, after the unlock, so no receiver
        // is destroyed under the mutex. Taking the thread out as well leaves a second call nothing
        // to join.
        const auto dropped = std::exchange(_waiting, {});
        auto thread = std::move(_thread);
        lock.unlock();
        if (thread.joinable()) {
            curl_multi_wakeup(_multi);
            thread.join();
        }
    }

private:
    using Transfers = std::list<Transfer>;

    void Run() {
        while (Admit()) {
            int count = 0;
            curl_multi_perform(_multi, &count);
            const auto running = _running.size();
            while (const auto* message = curl_multi_info_read(_multi, &count)) {
                // The message becomes invalid once its handle is removed, so the result is passed
                // by value.
                End(std::ranges::find(_running, message->easy_handle, &Transfer::Easy), message->data.result);
            }
            const auto isCancelled = [](const Transfer& transfer) { return transfer.Receiver->IsCancelled(); };
            if (const auto cancelled = std::ranges::find_if(_running, isCancelled); cancelled != _running.end()) {
                End(cancelled, CURLE_ABORTED_BY_CALLBACK);
            }
            // If a transfer has ended, the wait is skipped: its place can be filled at once, and
            // the next cancelled one is found without delay.
            if (_running.size() == running) {
                curl_multi_poll(_multi, nullptr, 0,
                                _running.empty() ? std::numeric_limits<int>::max() : PollMilliseconds, nullptr);
            }
        }
        for (; !_running.empty(); _running.pop_front()) {
            curl_multi_remove_handle(_multi, _running.front().Easy());
        }
    }

    /// Starts the waiting requests whose hosts have room. False once it is stopped.
    bool Admit() {
        const std::lock_guard lock(_mutex);
        for (auto next = _waiting.begin(); next != _waiting.end();) {
            // The iterator moves on before the splice, which carries its node into the other list.
            // Splicing leaves the object where it is, as curl's pointers need, and raises the
            // count for the next check. With a limit of 2, a third request to one host waits while
            // a later one to another host starts.
            const auto transfer = next++;
            if (std::ranges::count(_running, transfer->Host, &Transfer::Host) < transfer->Request.ConnectionLimit) {
                transfer->Open();
                curl_multi_add_handle(_multi, transfer->Easy());
                _running.splice(_running.end(), _waiting, transfer);
            }
        }
        return !_isStopped;
    }

    // The handle leaves the multi handle first but lives until the erase, because `Finish` still
    // reads the status from it.
    void End(Transfers::iterator transfer, CURLcode result) {
        curl_multi_remove_handle(_multi, transfer->Easy());
        transfer->Finish(result);
        _running.erase(transfer);
    }

    std::mutex _mutex;
    Transfers _waiting;
    bool _isStopped = false;
    CURLM* _multi = nullptr;
    std::thread _thread;
    /// The thread's own.
    Transfers _running;
};

HttpTransport::HttpTransport() : _worker(std::make_unique<Worker>()) {}

// Defined here because the unique pointer needs the complete `Worker`, whose destructor joins the
// thread.
HttpTransport::~HttpTransport() = default;

void HttpTransport::Start(WebRequest request, std::shared_ptr<IHttpReceiver> receiver) {
    _worker->Add(std::move(request), std::move(receiver));
}

void HttpTransport::Stop() {
    _worker->Stop();
}

}  // namespace Korvath::Resources
