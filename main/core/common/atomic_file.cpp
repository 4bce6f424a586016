// SPDX-License-Identifier: MIT
#include "core/common/atomic_file.h"

#include <atomic>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
std::atomic<int> g_failuresToInject{0};
}  // namespace

namespace AtomicFileTesting {
void failNextWrites(int count) {
    g_failuresToInject.store(count);
}
}  // namespace AtomicFileTesting

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error) {
            *error = file.errorString();
        }
        file.cancelWriting();
        return false;
    }
    int pending = g_failuresToInject.load();
    while (pending > 0 && !g_failuresToInject.compare_exchange_weak(pending, pending - 1)) {
    }
    if (pending > 0) {
        file.cancelWriting();
        if (error) {
            *error = QStringLiteral("Injected write failure");
        }
        return false;
    }
    if (!file.commit()) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

std::optional<QByteArray> readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<QString> setAsideDamaged(const QString& path) {
    if (!QFileInfo::exists(path)) {
        return std::nullopt;
    }
    // Bounded so that a folder that refuses every rename cannot keep this looping.
    constexpr int kMaxCopies = 1000;
    for (int n = 1; n <= kMaxCopies; ++n) {
        QString aside = path + QStringLiteral(".damaged");
        if (n > 1) {
            aside += QLatin1Char('-') + QString::number(n);
        }
        if (QFileInfo::exists(aside)) {
            continue;
        }
        // QFile::rename never replaces an existing file.
        return QFile::rename(path, aside) ? std::optional<QString>(aside) : std::nullopt;
    }
    return std::nullopt;
}
