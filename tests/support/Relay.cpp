/*
 * Stands between a database client and a server on the loopback address, passing bytes both ways
 * while it delays them and counts round trips. Accept opens a server connection for each client
 * and gives the pair four threads: in each direction Read takes bytes from one socket and queues
 * them in a pipe, and Write sends them on when they fall due. FLinksMutex guards the list of
 * links, and each queue has its pipe's own mutex.
 */
#include "Relay.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Small requests go out at once, as the Firebird client's own socket sends them.
void NoDelay(int socket) {
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// send may take only part of the data, so the rest is offered again; MSG_NOSIGNAL turns a closed
// peer into a false result instead of a SIGPIPE that would end the process.
bool SendAll(int socket, const std::vector<char>& data) {
    for (size_t sent = 0; sent < data.size();) {
        const ssize_t n = send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

// KAVREL_RELAY_TRACE set: each round trip on stderr, with the first operation code of the
// client's chunk and the statement texts it carries, to tell where an action's trips go.
void Trace(size_t connection, long trip, const std::vector<char>& data) {
    static const bool on = std::getenv("KAVREL_RELAY_TRACE") != nullptr;
    if (!on || data.size() < 4) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // The first four bytes are read as a big-endian number: 0, 0, 1, 2 gives 258.
    const unsigned op = unsigned(bytes[0]) << 24 | unsigned(bytes[1]) << 16 |
                        unsigned(bytes[2]) << 8 | unsigned(bytes[3]);
    std::string texts;
    std::string run;
    for (const char c : data) {
        if (c >= ' ' && c < 127) {
            run.push_back(c);
            continue;
        }
        if (run.size() >= 12) texts += " [" + run + "]";
        run.clear();
    }
    if (run.size() >= 12) texts += " [" + run + "]";
    std::fprintf(stderr, "relay %zu #%ld op %u, %zu bytes%s\n", connection, trip, op, data.size(),
                 texts.c_str());
}

} // namespace

TRelay::TRelay(int serverPort) : FServerPort(serverPort) {
    FListen = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system pick a free port, which getsockname then reports.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (FListen < 0 || bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(FListen, 16) != 0 ||
        getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the relay cannot listen on 127.0.0.1");
    FPort = ntohs(address.sin_port);
    FAcceptor = std::thread([this] { Accept(); });
}

TRelay::~TRelay() {
    FStopping = true;
    // Wakes the acceptor and every reader blocked on a socket.
    shutdown(FListen, SHUT_RDWR);
    // Joined before FLinksMutex is taken: Accept locks it too, and once it has ended no link can
    // be added.
    FAcceptor.join();
    close(FListen);
    std::lock_guard lock(FLinksMutex);
    for (auto& link : FLinks) {
        shutdown(link->Client, SHUT_RDWR);
        shutdown(link->Server, SHUT_RDWR);
        for (TPipe* pipe : {&link->Up, &link->Down}) {
            // Taking the pipe's mutex keeps the wake from falling between a writer's check of
            // FStopping and its sleep, where it would be lost.
            std::lock_guard pipeLock(pipe->Mutex);
            pipe->Ready.notify_all();
        }
        for (std::thread& t : link->Threads)
            t.join();
        close(link->Client);
        close(link->Server);
    }
}

void TRelay::Reset() {
    std::lock_guard lock(FLinksMutex);
    FRoundTrips = 0;
    FConnections = 0;
    for (auto& link : FLinks)
        link->RoundTrips = 0;
}

// Links stay in the list until destruction, so this count is the next link's number even after
// Reset.
int TRelay::NextConnection() const {
    std::lock_guard lock(FLinksMutex);
    return int(FLinks.size());
}

long TRelay::RoundTripsOf(int connection) const {
    std::lock_guard lock(FLinksMutex);
    return connection < int(FLinks.size()) ? FLinks[size_t(connection)]->RoundTrips.load() : 0;
}

std::string TRelay::Address(const std::string& path) const {
    return "127.0.0.1/" + std::to_string(FPort) + ":" + path;
}

void TRelay::Accept() {
    for (;;) {
        const int client = accept(FListen, nullptr, nullptr);
        if (client < 0) {
            if (FStopping) return;
            continue;
        }
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = Loopback(FServerPort);
        if (server < 0 ||
            connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            if (server >= 0) close(server);
            close(client);
            continue;
        }
        NoDelay(client);
        NoDelay(server);
        ++FConnections;
        std::lock_guard lock(FLinksMutex);
        if (FStopping) {
            close(client);
            close(server);
            return;
        }
        // Held through a pointer, the link keeps its address as the list grows; its threads refer
        // to it.
        TLink& link = *FLinks.emplace_back(std::make_unique<TLink>());
        link.Number = FLinks.size() - 1;
        link.Client = client;
        link.Server = server;
        for (const bool up : {true, false}) {
            link.Threads.emplace_back([this, &link, up] { Read(link, up); });
            link.Threads.emplace_back([this, &link, up] { Write(link, up); });
        }
    }
}

void TRelay::Read(TLink& link, bool up) {
    TPipe& pipe = up ? link.Up : link.Down;
    const int from = up ? link.Client : link.Server;
    for (;;) {
        std::vector<char> data(65536);
        const ssize_t n = recv(from, data.data(), data.size(), 0);
        // A closed or failed socket leaves an empty chunk, which is queued like the others so that
        // Write first sends the data before it.
        data.resize(n > 0 ? size_t(n) : 0);
        // While holding, bytes are read and dropped, neither queued nor counted; an end of stream
        // still goes through.
        if (n > 0 && FHolding) continue;
        // Chunks the client sends in a row count once: after an answer, three requests with no
        // reply between them add 1, not 3.
        if (up && n > 0 && link.Answered.exchange(false)) {
            ++FRoundTrips;
            Trace(link.Number, ++link.RoundTrips, data);
        }
        // With a delay of 50 ms, chunks read at 0 and 10 ms fall due at 50 and 60: the delay
        // shifts them and does not add up.
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(FDelayMs);
        {
            std::lock_guard lock(pipe.Mutex);
            pipe.Chunks.push_back({due, std::move(data)});
        }
        pipe.Ready.notify_one();
        if (n <= 0) return;
    }
}

void TRelay::Write(TLink& link, bool up) {
    TPipe& pipe = up ? link.Up : link.Down;
    const int to = up ? link.Server : link.Client;
    std::unique_lock lock(pipe.Mutex);
    for (;;) {
        pipe.Ready.wait(lock, [&] { return !pipe.Chunks.empty() || FStopping; });
        if (pipe.Chunks.empty()) return;
        // Chunks keep their order: each waits for its own time after the one before.
        if (pipe.Ready.wait_until(lock, pipe.Chunks.front().Due, [&] { return bool(FStopping); }))
            return;
        TChunk chunk = std::move(pipe.Chunks.front());
        pipe.Chunks.pop_front();
        lock.unlock();
        const bool closed = chunk.Data.empty();
        if (closed || !SendAll(to, chunk.Data)) {
            // Only the sending side is shut, so the opposite direction can still finish.
            shutdown(to, SHUT_WR);
            return;
        }
        if (!up) link.Answered = true;
        lock.lock();
    }
}
