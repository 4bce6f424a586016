// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <utility>

#include <QString>

// Why a station request failed. `message` is shown to the user unchanged.
struct StationFailure {
    enum class Kind {
        Address,    // the host or port cannot form an address; nothing was sent
        Transport,  // no connection, refused, timed out, cancelled
        Answer,     // the station answered, but not with success (or not over HTTP)
        Decode,     // a 200 answer whose body is not the expected record
    };
    Kind kind = Kind::Transport;
    QString message;
    int status = 0;  // the HTTP status of an answer that was not a success; 0 otherwise

    friend bool operator==(const StationFailure&, const StationFailure&) = default;
};

// A value or the failure that prevented it.
// (The value lives on the heap: with an inline optional GCC 12 warns, wrongly, that an empty
// result's value may be read uninitialised.)
template <typename T>
class StationResult {
public:
    StationResult(T value) : m_value(std::make_unique<T>(std::move(value))) {}
    StationResult(StationFailure failure) : m_failure(std::move(failure)) {}
    StationResult(const StationResult& other)
        : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr),
          m_failure(other.m_failure) {}
    StationResult(StationResult&&) noexcept = default;
    StationResult& operator=(StationResult other) noexcept {
        m_value = std::move(other.m_value);
        m_failure = std::move(other.m_failure);
        return *this;
    }

    bool ok() const { return m_value != nullptr; }
    const T& value() const { return *m_value; }
    T& value() { return *m_value; }
    const StationFailure& failure() const { return m_failure; }

private:
    std::unique_ptr<T> m_value;
    StationFailure m_failure;
};
