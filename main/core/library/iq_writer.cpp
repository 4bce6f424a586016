// SPDX-License-Identifier: MIT
#include "core/library/iq_writer.h"

#include "core/library/pcm16.h"
#include "core/library/sigmf_writer.h"

std::unique_ptr<IQWriter> IQWriter::create(const QString& path, double sampleRate, double center,
                                           const QDateTime& started) {
    std::unique_ptr<IQWriter> writer(new IQWriter(path));
    if (!writer->m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return nullptr;
    }
    SigMF::writeMeta(path, sampleRate, center, started);
    return writer;
}

IQWriter::~IQWriter() {
    close();
}

void IQWriter::write(const float* values, std::size_t count) {
    if (!m_file.isOpen() || count == 0) {
        return;
    }
    if (m_scratch.size() < count) {
        m_scratch.resize(count);
    }
    toPcm16(values, count, m_scratch.data());
    m_file.write(reinterpret_cast<const char*>(m_scratch.data()),
                 static_cast<qint64>(count * sizeof(std::int16_t)));
}

void IQWriter::close() {
    if (m_file.isOpen()) {
        m_file.close();
    }
}
