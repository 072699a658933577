// A tiny HTTP/1.1 server for the fetcher's tests: it listens on 127.0.0.1 only, on a port the
// system picks, answers each request by its first path part, records what it was asked and stops
// when destroyed. One request per connection, each on its own thread, so two can be answered at
// once.
//
//   /ok/...        200, the tile file of the same name below the served folder, with
//                  Cache-Control: max-age=3600 and Last-Modified; 304 for If-Modified-Since
//   /stale/...     the same with Cache-Control: no-cache (every later request re-validates)
//   /missing/...   404
//   /error/...     500
//   /slow/...      holds the answer until Release() or the client gives up, then as /ok/
//   /text/...      200 with an HTML page
//   /cut/...       200 with the first half of the tile
//   /moved/...     302 to the same tile below /ok/
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testhttp {

// What a test may check about one request; a header that was not sent is an empty string.
struct Request {
    std::string path;
    std::string userAgent;
    std::string ifModifiedSince;
};

// Sent as Last-Modified with whole tiles, and the value a re-validating request is expected to
// repeat.
constexpr char kLastModified[] = "Tue, 15 Nov 2022 08:12:31 GMT";

// One thread accepts and one more serves each connection. lock_ guards released_, requests_, open_
// and connections_, while the counters and stopping_ are atomic and are changed without it.
class LocalHttpServer {
public:
    // On failure it returns early with port_ still 0 and no acceptor thread, which the destructor
    // can handle. Tests must check Port() before using the server.
    explicit LocalHttpServer(std::wstring servedFolder) : folder_(std::move(servedFolder))
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free one, so test runs side by side do not collide.
        // getsockname below reads back which one it was.
        address.sin_port = 0;
        if (listener_ == INVALID_SOCKET ||
            bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(listener_, 8) != 0)
            return;
        int length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, when the listener and the port are set and the other members have been
        // initialised.
        acceptor_ = std::thread([this] { Accept(); });
    }

    // The order matters: refuse new connections, let held answers go, close the listener so that
    // accept() fails, and join the acceptor. After that connections_ cannot grow and its threads
    // can be ended and joined.
    ~LocalHttpServer()
    {
        stopping_ = true;
        Release();
        if (listener_ != INVALID_SOCKET)
            closesocket(listener_);
        if (acceptor_.joinable())
            acceptor_.join();
        std::vector<std::thread> connections;
        {
            // shutdown() wakes threads blocked in recv(). Serve() removes a socket from open_
            // under this same lock before closing it, so only sockets still in use are touched.
            std::lock_guard<std::mutex> guard(lock_);
            for (SOCKET s : open_)
                shutdown(s, SD_BOTH);
            connections.swap(connections_);
        }
        // Joined without the lock, because Serve() takes lock_ on its way out and would otherwise
        // wait for this thread for good.
        for (std::thread &t : connections)
            t.join();
        WSACleanup();
    }

    int Port() const { return port_; }
    std::wstring Template(const char *kind) const
    {
        const std::string t = "http://127.0.0.1:" + std::to_string(port_) + "/" + kind + "/{z}/{x}/{y}.png";
        return std::wstring(t.begin(), t.end());
    }
    // A copy, so the caller can walk through it while connection threads add more.
    std::vector<Request> Requests() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }
    // The most requests being answered at the same time.
    int MaxConcurrent() const { return maxConcurrent_; }
    // Lets held /slow/ answers go.
    void Release()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            released_ = true;
        }
        wake_.notify_all();
    }
    // Waits until n requests were received; false after the time-out.
    bool WaitForRequests(size_t n, DWORD timeoutMs)
    {
        std::unique_lock<std::mutex> guard(lock_);
        return arrived_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= n; });
    }

private:
    void Accept()
    {
        for (;;) {
            // Blocks until a client connects, or fails once the destructor closes the listener,
            // which is how this loop ends.
            SOCKET s = accept(listener_, nullptr, nullptr);
            if (s == INVALID_SOCKET)
                return;
            std::lock_guard<std::mutex> guard(lock_);
            // A client may connect just as the destructor begins; it is turned away here instead
            // of getting a thread.
            if (stopping_) {
                closesocket(s);
                return;
            }
            // Socket and thread are added under one lock. Even a connection that ends at once must
            // wait for it before removing its socket from open_.
            open_.push_back(s);
            connections_.emplace_back([this, s] { Serve(s); });
        }
    }

    // Collects bytes until the blank line that ends the request head, answers once and closes. A
    // body is not read, as the fetcher's requests need none.
    void Serve(SOCKET s)
    {
        std::string buffer;
        char chunk[2048];
        for (;;) {
            const size_t end = buffer.find("\r\n\r\n");
            if (end != std::string::npos) {
                // Keeps the line end of the last header and leaves out the blank line.
                const std::string head = buffer.substr(0, end + 2);
                buffer.erase(0, end + 4);
                const int now = ++concurrent_;
                int seen = maxConcurrent_;
                // Raises the maximum without a lock. If another thread stores a value first, the
                // exchange fails and reloads seen, and the loop goes on only while now is still
                // larger: with now = 2 and a freshly stored 2 it stops.
                while (now > seen && !maxConcurrent_.compare_exchange_weak(seen, now)) {
                }
                Answer(s, head);
                --concurrent_;
                break;
                continue;
            }
            const int got = recv(s, chunk, sizeof chunk, 0);
            // 0 means the client closed its side, and a negative value is an error or the
            // destructor's shutdown(). The size limit ends a request whose head never finishes.
            if (got <= 0 || buffer.size() > 65536)
                break;
            buffer.append(chunk, static_cast<size_t>(got));
        }
        std::lock_guard<std::mutex> guard(lock_);
        // Taken out before closing and under the lock: Windows may give the same handle value to a
        // new socket, which the destructor could then shut down by mistake.
        open_.erase(std::remove(open_.begin(), open_.end(), s), open_.end());
        closesocket(s);
    }

    // Header names match in any letter case, and the colon must follow directly, so "User-Agent-X:
    // 1" is not taken for User-Agent. A header that is missing gives an empty string.
    static std::string HeaderValue(const std::string &head, const std::string &name)
    {
        std::istringstream lines(head);
        std::string line;
        while (std::getline(lines, line)) {
            // getline cuts at the line feed only, so the carriage return before it has to go.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.size() > name.size() + 1 && _strnicmp(line.c_str(), name.c_str(), name.size()) == 0 &&
                line[name.size()] == ':') {
                std::string v = line.substr(name.size() + 1);
                v.erase(0, v.find_first_not_of(' '));
                return v;
            }
        }
        return {};
    }

    // rest starts with a slash, so /3/2/5.png becomes \3\2\5.png below the folder. A missing file
    // gives an empty string, which Answer() turns into a 404.
    std::string Tile(const std::string &rest) const
    {
        std::wstring path = folder_;
        for (char c : rest)
            path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
        std::ifstream in(path.c_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // headers is either empty or complete lines that each end in CR LF. Content-Length is the
    // length of the body given, so a half tile from /cut/ is a valid HTTP message and only the
    // image shows that something is missing.
    static bool Send(SOCKET s, const std::string &status, const std::string &headers, const std::string &body)
    {
        // One request per connection: the fetcher's pooled connections would outlive the test.
        const std::string text = "HTTP/1.1 " + status + "\r\nConnection: close\r\n" + headers +
                                 "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return send(s, text.data(), static_cast<int>(text.size()), 0) == static_cast<int>(text.size());
    }

    // False when the answer could not be sent.
    bool Answer(SOCKET s, const std::string &head)
    {
        const size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
        if (sp1 == std::string::npos || sp2 == std::string::npos)
            return false;
        const std::string path = head.substr(sp1 + 1, sp2 - sp1 - 1);
        Request r{path, HeaderValue(head, "User-Agent"), HeaderValue(head, "If-Modified-Since")};
        {
            // Recorded before the kind is looked at, so a request that ends in a 404 counts too.
            // The lock is released before the waiting test is woken.
            std::lock_guard<std::mutex> guard(lock_);
            requests_.push_back(r);
        }
        arrived_.notify_all();
        // The search starts at 1 to skip the leading slash: /ok/3/2/5.png gives the kind "ok" and
        // the rest /3/2/5.png.
        const size_t slash = path.find('/', 1);
        if (slash == std::string::npos)
            return Send(s, "404 Not Found", "", "");
        const std::string kind = path.substr(1, slash - 1), rest = path.substr(slash);
        // Keeps the path inside the served folder.
        if (rest.find("..") != std::string::npos)
            return Send(s, "404 Not Found", "", "");
        if (kind == "missing")
            return Send(s, "404 Not Found", "Content-Type: text/plain\r\n", "no such tile");
        if (kind == "error")
            return Send(s, "500 Internal Server Error", "Content-Type: text/plain\r\n", "down");
        if (kind == "text")
            return Send(s, "200 OK", "Content-Type: text/html\r\n", "<html><body>Tiles moved</body></html>");
        if (kind == "moved")
            return Send(s, "302 Found", "Location: /ok" + rest + "\r\n", "");
        if (kind == "slow") {
            // The wait gives up the lock while it sleeps, so further requests can still be
            // recorded and Release() can set the flag. After 20 s the answer goes out anyway.
            std::unique_lock<std::mutex> guard(lock_);
            wake_.wait_for(guard, std::chrono::seconds(20), [this] { return released_; });
        }
        const std::string tile = Tile(rest);
        if (tile.empty())
            return Send(s, "404 Not Found", "", "");
        // Sent without cache headers, unlike the whole tile below.
        if (kind == "cut")
            return Send(s, "200 OK", "Content-Type: image/png\r\n", tile.substr(0, tile.size() / 2));
        const std::string cache = kind == "stale" ? "no-cache" : "max-age=3600";
        const std::string headers =
            "Content-Type: image/png\r\nCache-Control: " + cache + "\r\nLast-Modified: " + kLastModified + "\r\n";
        // The date is not compared: any If-Modified-Since gets a 304, so a test has to check the
        // date itself in Requests().
        if (!r.ifModifiedSince.empty())
            return Send(s, "304 Not Modified", "Cache-Control: " + cache + "\r\n", "");
        return Send(s, "200 OK", headers, tile);
    }

    std::wstring folder_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> concurrent_{0};
    std::atomic<int> maxConcurrent_{0};
    // Mutable so that Requests(), which is const, can lock it.
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable arrived_;
    bool released_ = false;
    std::vector<Request> requests_;
    std::vector<SOCKET> open_;
    // Finished threads stay here until the destructor joins them; destroying a thread that is
    // still joinable would end the program.
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace testhttp
