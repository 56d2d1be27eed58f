/*
 * Answers HTTP requests from a table the test fills in beforehand and counts them by path. The
 * constructor is listening before it returns, so a client may connect at once; one thread accepts
 * and hands each connection to a thread of its own, which reads one request, counts it, sends the
 * answer and closes. The answer table is read without a lock and so must be complete before
 * requests arrive, while the counters are shared under a mutex. The destructor raises the stop
 * flag and joins every thread.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for download tests: fixed answers by
// path, a thread per connection, every loop bounded by the stop flag. It
// serves nothing but loopback.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace dede {

struct HttpAnswer {
    int status = 200;
    std::string body;
    std::string extra_headers;                // "Name: value\r\n" lines
    bool content_length = true;               // false: the body ends when the connection closes
    // Zero sends the body in one go. The headers are never delayed, so a 10-byte body at 100 ms
    // keeps the client waiting about one second in the body alone.
    std::chrono::milliseconds byte_delay{0};  // sends the body one byte at a time, this far apart

    // The setters below return the object itself, so an answer can be built in one chained
    // expression.
    HttpAnswer(int status_code, std::string body_bytes) : status(status_code), body(std::move(body_bytes)) {}
    HttpAnswer& header(std::string_view line) {
        extra_headers.append(line).append("\r\n");
        return *this;
    }
    HttpAnswer& without_length() {
        content_length = false;
        return *this;
    }
    HttpAnswer& slowly(std::chrono::milliseconds delay) {
        byte_delay = delay;
        return *this;
    }
};

class HttpTestServer {
public:
    HttpTestServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname then tells which one, for base().
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the test HTTP server cannot listen on 127.0.0.1");
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { accept_loop(); });
    }

    // The acceptor is joined first because it alone adds to connections_; only then can the vector
    // be walked. The listener closes last, when nothing polls it any more.
    ~HttpTestServer() {
        stop_ = true;
        acceptor_.join();
        for (std::thread& connection : connections_) connection.join();
        ::close(listener_);
    }

    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // Set the answers before the first request.
    void answer(const std::string& path, HttpAnswer answer) {
        // A second answer for the same path replaces the first.
        answers_.insert_or_assign(path, std::move(answer));
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Zero for a path never asked for. Paths without an answer are counted too.
    int requests(const std::string& path) const {
        std::lock_guard lock(mutex_);
        const auto it = requests_.find(path);
        return it == requests_.end() ? 0 : it->second;
    }

private:
    void accept_loop() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            // The 50 ms limit lets the loop see stop_ even when no client comes.
            if (::poll(&waiting, 1, 50) <= 0) continue;
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) connections_.emplace_back([this, connection] { serve(connection); });
        }
    }

    // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that
    // hung up into a false result; otherwise SIGPIPE could end the whole test process.
    bool send_all(int connection, std::string_view bytes) const {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    void serve(int connection) {
        std::string request;
        char buffer[4096];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The headers may come in several pieces, so it reads until the blank line, for five
        // seconds at most. A client that closes early or stays silent still goes through the steps
        // below with what was read.
        while (request.find("\r\n\r\n") == std::string::npos && !stop_ &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 50) <= 0) continue;
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        // "GET /path HTTP/1.1"
        const std::size_t path_start = request.find(' ') + 1;
        // For "GET /a.jpg HTTP/1.1" the path starts at 4 and the next blank is at 10, giving the 6
        // characters "/a.jpg". A query string stays part of the path. An empty request gives npos
        // + 1 = 0 and so an empty path.
        const std::string path = request.substr(path_start, request.find(' ', path_start) - path_start);
        {
            std::lock_guard lock(mutex_);
            // Counted before anything is sent, so a client that has its answer also finds its
            // request in requests().
            ++requests_[path];
        }
        const auto it = answers_.find(path);
        const HttpAnswer answer = it != answers_.end() ? it->second : HttpAnswer(404, "not found");
        std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " Answer\r\nConnection: close\r\n";
        // Without this line the client learns the body's end only from the close below.
        if (answer.content_length) head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
        head += answer.extra_headers + "\r\n";
        if (send_all(connection, head)) {
            if (answer.byte_delay.count() == 0) {
                send_all(connection, answer.body);
            } else {
                for (char byte : answer.body) {
                    // Checking stop_ at each byte keeps the destructor from waiting for the rest
                    // of a slow body.
                    if (stop_ || !send_all(connection, std::string_view(&byte, 1))) break;
                    std::this_thread::sleep_for(answer.byte_delay);
                }
            }
        }
        ::shutdown(connection, SHUT_RDWR);
        ::close(connection);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::map<std::string, HttpAnswer> answers_;
    // Guards requests_ alone; mutable so that the const requests() can lock it.
    mutable std::mutex mutex_;
    std::map<std::string, int> requests_;
    std::thread acceptor_;
    std::vector<std::thread> connections_;  // touched by the accepting thread only, until it ends
};

}  // namespace dede
