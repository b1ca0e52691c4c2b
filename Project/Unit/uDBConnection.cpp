#include "uDBConnection.h"

#include "firebird/Firebird.h"

#include <charconv>

std::string ConnectionString(const TDatabaseLocation& location) {
    if (!location.IsServer()) return {};
    // Appended piece by piece: g++ 12 misreads `"/" + std::to_string(...)` when optimizing
    // and warns of an overlapping copy (-Wrestrict).
    std::string text = location.Host;
    if (location.Port > 0) {
        text += '/';
        text += std::to_string(location.Port);
    }
    text += ':';
    text += location.Path;
    return text;
}

TDatabaseLocation ParseConnectionString(const std::string& database) {
    TDatabaseLocation location;
    if (!fb::IsRemoteDatabase(database)) return location;
    const size_t colon = database.find(':');
    std::string host = database.substr(0, colon);
    location.Path = database.substr(colon + 1);
    if (const size_t slash = host.find('/'); slash != std::string::npos) {
        const std::string port = host.substr(slash + 1);
        int value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // A service name instead of a number stays part of the host as Firebird reads it.
        if (ec == std::errc() && end == port.data() + port.size() && value > 0) {
            location.Port = value;
            host.resize(slash);
        }
    }
    location.Host = host;
    return location;
}
