#pragma once
// A stand-in for the network between a client and a Firebird server on this machine: a TCP relay
// on 127.0.0.1 that holds every chunk it forwards for a set delay in each direction, and counts
// the round trips the client waits for.
//
// A round trip is a chunk the client sends after the relay has handed it an answer (or the first
// chunk of a connection): the client had to wait for the server before it could go on. Chunks
// sent one after another without an answer between them travel together and count once. At a
// delay of D milliseconds each way, every round trip costs 2 * D of wall time.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TRelay {
public:
    // Listens on a free port of 127.0.0.1 and forwards each connection to 127.0.0.1:`serverPort`.
    explicit TRelay(int serverPort);
    ~TRelay();
    TRelay(const TRelay&) = delete;
    TRelay& operator=(const TRelay&) = delete;

    int Port() const { return FPort; }
    // A Firebird connection string for a database path on the server, through the relay.
    std::string Address(const std::string& path) const;

    // The delay each way, for the chunks read from now on.
    void SetDelay(std::chrono::milliseconds oneWay) { FDelayMs = int(oneWay.count()); }
    // Holding, the relay takes what either side sends and forwards none of it, as a network
    // that went dead under open connections; new connections are still accepted. Released, it
    // forwards what comes from then on (what it held is lost, so the connections it held are of
    // no more use to either side).
    void Hold(bool holding) { FHolding = holding; }
    // Starts counting anew.
    void Reset();
    long RoundTrips() const { return FRoundTrips; }
    // Connections opened through the relay since the last Reset.
    long Connections() const { return FConnections; }
    // Connections are numbered from 0 in the order they were opened: the number the next one
    // gets, and the round trips of one since the last Reset (0 for one not opened yet).
    int NextConnection() const;
    long RoundTripsOf(int connection) const;

private:
    struct TChunk {
        std::chrono::steady_clock::time_point Due;
        // Empty: the sender closed its side.
        std::vector<char> Data;
    };
    // One direction of one connection: chunks wait here until their time comes.
    struct TPipe {
        std::mutex Mutex;
        std::condition_variable Ready;
        std::deque<TChunk> Chunks;
    };
    struct TLink {
        size_t Number = 0;
        int Client = -1;
        int Server = -1;
        TPipe Up;
        TPipe Down;
        // An answer reached the client since it last sent.
        std::atomic<bool> Answered{true};
        std::atomic<long> RoundTrips{0};
        std::vector<std::thread> Threads;
    };

    void Accept();
    void Read(TLink& link, bool up);
    void Write(TLink& link, bool up);

    int FListen = -1;
    int FPort = 0;
    int FServerPort = 0;
    std::atomic<int> FDelayMs{0};
    std::atomic<long> FRoundTrips{0};
    std::atomic<long> FConnections{0};
    std::atomic<bool> FStopping{false};
    std::atomic<bool> FHolding{false};
    mutable std::mutex FLinksMutex;
    std::vector<std::unique_ptr<TLink>> FLinks;
    std::thread FAcceptor;
};
