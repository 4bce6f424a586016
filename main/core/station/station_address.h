// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QUrl>

// A station's address as the user types it, and the base URL of its HTTP API.
namespace StationAddress {

inline constexpr std::int64_t kDefaultPort = 8457;

struct HostPort {
    QString host;  // IPv6 without brackets
    std::int64_t port = kDefaultPort;
    friend bool operator==(const HostPort&, const HostPort&) = default;
};

// Reads a typed address: trims white space, drops a scheme ("...://") and anything from the
// first "/" on. "[v6]" or "[v6]:port" gives the bracketed host; unbracketed text with two or more
// ":" is an IPv6 address as a whole (port 8457); "host:port" with a decimal port (optional
// sign) gives both; anything else is the whole text as host with port 8457. The port is not
// range-checked here. None when nothing is left.
std::optional<HostPort> parse(const QString& text);

// "That address can't be used. Type a host name or IP address, and a port from 1 to 65535."
QString unusableMessage();

// The base URL "http://host:port" (IPv6 in brackets), built with QUrl's setters; none when the
// host is empty or holds blanks, "@", "/", "?", "#", brackets (hosts are kept without them) or
// anything else a URL host cannot hold, or when the port lies outside 1...65535.
std::optional<QUrl> baseUrl(const QString& host, std::int64_t port);

}  // namespace StationAddress
