#pragma once
// A TCP proxy on 127.0.0.1 between MySQL clients and their server that loses
// the answer to an INSERT: once for each table named, it forwards the first
// INSERT (or REPLACE) into that table and drops both connections as soon as
// the server answers, without forwarding the answer. The server applied the
// row; the client only sees its connection lost. Withholding, it loses the
// statement itself instead (the server never sees it), once for each time a
// table is named; `then_down` makes it refuse every connection after, as a
// server that went away (or a client killed) at that moment.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace dede::testing {

class DroppingProxy {
public:
    enum class Lose { answer, statement };
    DroppingProxy(int server_port, std::multiset<std::string> tables, Lose lose = Lose::answer,
                  bool then_down = false)
        : server_port_(server_port), tables_(std::move(tables)), lose_(lose), then_down_(then_down) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0)
            throw std::runtime_error("the proxy cannot listen");
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { accept_loop(); });
    }
    ~DroppingProxy() {
        stop_ = true;
        acceptor_.join();
        for (std::thread& relay : relays_) relay.join();
        ::close(listener_);
    }
    DroppingProxy(const DroppingProxy&) = delete;
    DroppingProxy& operator=(const DroppingProxy&) = delete;

    int port() const { return port_; }
    // How many answers it withheld so far.
    int drops() const { return drops_; }

private:
    static sockaddr_in loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        return address;
    }

    void accept_loop() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            if (down_) {
                ::close(client);
                continue;
            }
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in address = loopback(server_port_);
            if (::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                ::close(server);
                ::close(client);
                continue;
            }
            relays_.emplace_back([this, client, server] { relay(client, server); });
        }
    }

    // True when the packet is an INSERT or a REPLACE into a table still to drop once.
    bool drops_after(const std::string& packet) {
        if (packet.size() < 2 || packet[0] != 0x03) return false;  // COM_QUERY
        std::string query;
        for (std::size_t i = 1; i < packet.size() && i < 200; ++i)
            query += static_cast<char>(std::tolower(static_cast<unsigned char>(packet[i])));
        for (const std::string lead : {"insert into ", "replace into "}) {
            if (!query.starts_with(lead)) continue;
            const std::string table =
                query.substr(lead.size(), query.find_first_of(" (", lead.size()) - lead.size());
            const std::lock_guard lock(mutex_);
            const auto named = tables_.find(table);
            if (named == tables_.end()) return false;
            tables_.erase(named);
            return true;
        }
        return false;
    }

    void relay(int client, int server) {
        std::string from_client;  // bytes of packets not yet whole
        bool armed = false;       // the INSERT to lose is on its way
        char buffer[65536];
        while (!stop_) {
            pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(both, 2, 50) <= 0) continue;
            if (both[0].revents != 0) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) break;
                from_client.append(buffer, static_cast<std::size_t>(n));
                // Whole packets only, so that a statement to withhold never reaches the server.
                bool withheld = false, broken = false;
                while (from_client.size() >= 4) {
                    const std::size_t length = static_cast<unsigned char>(from_client[0]) |
                                               static_cast<unsigned char>(from_client[1]) << 8 |
                                               static_cast<unsigned char>(from_client[2]) << 16;
                    if (from_client.size() < 4 + length) break;
                    const bool drop = drops_after(from_client.substr(4, length));
                    if (drop && lose_ == Lose::statement) {
                        withheld = true;
                        break;
                    }
                    armed = drop || armed;
                    const auto sent = ::write(server, from_client.data(), 4 + length);
                    from_client.erase(0, 4 + length);
                    if (sent != static_cast<ssize_t>(4 + length)) {
                        broken = true;
                        break;
                    }
                }
                if (broken) break;
                if (withheld) {
                    ++drops_;
                    down_ = then_down_;
                    break;
                }
            }
            if (both[1].revents != 0) {
                if (armed) {  // the server applied the row: its answer is lost
                    ++drops_;
                    down_ = then_down_;
                    break;
                }
                const ssize_t n = ::read(server, buffer, sizeof buffer);
                if (n <= 0 || ::write(client, buffer, static_cast<std::size_t>(n)) != n) break;
            }
        }
        ::close(client);
        ::close(server);
    }

    int server_port_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::multiset<std::string> tables_;
    Lose lose_;
    bool then_down_;
    std::atomic<bool> down_{false};
    std::atomic<int> drops_{0};
    std::thread acceptor_;
    std::vector<std::thread> relays_;  // only the acceptor adds, before the destructor joins
};

}  // namespace dede::testing
