// SPDX-License-Identifier: MIT
#include "core/signal/rds_decoder.h"

#include <cstring>
#include <new>

#include "msid.h"

namespace {

// Feeds multiplex samples to a C kernel and republishes its state as an RDSInfo. Each process()
// call applies a waiting reset, runs the kernel, copies its snapshot into a fresh RDSInfo and
// moves that in under the lock, so current() sees either the old set of fields or the new one. The
// kernel's text fields are read up to the first NUL or the end of the array.
QString text(const char* bytes, size_t capacity) {
    return QString::fromUtf8(bytes, static_cast<qsizetype>(strnlen(bytes, capacity)));
}

}  // namespace

std::optional<QString> RDSInfo::programTypeName() const {
    if (!programType || *programType < 1 || *programType > 31) {
        return std::nullopt;
    }
    return RDSDecoder::ptyNames()[static_cast<size_t>(*programType)];
}

const std::array<QString, 32>& RDSDecoder::ptyNames() {
    // Built once on first use; C++ makes that initialisation thread-safe.
    static const std::array<QString, 32> kNames = [] {
        std::array<QString, 32> names;
        for (unsigned pty = 0; pty < names.size(); ++pty) {
            const char* name = msid_rds_pty_name(pty);
            names[pty] = name ? QString::fromUtf8(name) : QString();
        }
        return names;
    }();
    return kNames;
}

RDSDecoder::RDSDecoder() : m_kernel(msid_rds_new()) {
    if (!m_kernel) {
        throw std::bad_alloc();
    }
}

RDSDecoder::~RDSDecoder() {
    msid_rds_free(m_kernel);
}

void RDSDecoder::process(std::span<const float> mpx) {
    bool reset = false;
    {
        // Taking and clearing the flag under one lock means a request arriving later is kept for
        // the next call.
        std::lock_guard lock(m_lock);
        reset = m_resetPending;
        m_resetPending = false;
    }
    if (reset) {
        msid_rds_reset(m_kernel);
    }
    if (!mpx.empty()) {
        msid_rds_process(m_kernel, mpx.data(), mpx.size());
    }
    // Runs for an empty block too, so a pending reset still reaches the kernel and the published
    // values.
    msid_rds_info_t snapshot;
    msid_rds_info(m_kernel, &snapshot);
    RDSInfo info;
    if (snapshot.pi_valid) {
        info.pi = static_cast<uint16_t>(snapshot.pi & 0xFFFF);
    }
    if (snapshot.ps_valid) {
        info.stationName = text(snapshot.ps, sizeof snapshot.ps);
    }
    if (snapshot.rt_valid) {
        info.radioText = text(snapshot.rt, sizeof snapshot.rt);
    }
    if (snapshot.pty >= 0) {
        info.programType = snapshot.pty;
    }
    info.trafficProgram = snapshot.tp != 0;
    info.groups = static_cast<int>(snapshot.groups);
    info.errors = static_cast<int>(snapshot.block_errors);
    std::lock_guard lock(m_lock);
    m_info = std::move(info);
}

RDSInfo RDSDecoder::current() const {
    std::lock_guard lock(m_lock);
    return m_info;
}

void RDSDecoder::requestReset() {
    std::lock_guard lock(m_lock);
    m_resetPending = true;
    m_info = RDSInfo();
}
