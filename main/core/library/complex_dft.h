// SPDX-License-Identifier: MIT
#pragma once

#include <complex>

// An unscaled complex DFT of a fixed length on FFTW (single precision), with its own aligned
// input and output buffers. Making one switches FFTW's planner to its thread-safe mode first, so
// transforms can be made on any thread; each object is used by one thread at a time.
class ComplexDft {
public:
    enum class Direction { forward, inverse };

    // Throws std::bad_alloc when the buffers or the plan cannot be made.
    ComplexDft(int size, Direction direction);
    ~ComplexDft();
    ComplexDft(const ComplexDft&) = delete;
    ComplexDft& operator=(const ComplexDft&) = delete;

    int size() const { return m_size; }
    std::complex<float>* input() { return m_in; }
    const std::complex<float>* output() const { return m_out; }
    // output[k] = sum_j input[j] * e^(-+2 pi i j k / size), no 1/size factor either way.
    void execute();

private:
    int m_size;
    std::complex<float>* m_in = nullptr;
    std::complex<float>* m_out = nullptr;
    void* m_plan = nullptr;
};
