// SPDX-License-Identifier: MIT
#include "core/library/complex_dft.h"

#include <mutex>
#include <new>

#include <fftw3.h>

namespace {

// Plans are made on several threads (thumbnails, the speech worker, the DSP chain); FFTW's
// planner is global state.
std::mutex& plannerMutex() {
    static std::mutex mutex;
    static std::once_flag once;
    // Runs before the mutex is handed out, so no plan is made here before the planner has been
    // switched.
    std::call_once(once, [] { fftwf_make_planner_thread_safe(); });
    return mutex;
}

}  // namespace

ComplexDft::ComplexDft(int size, Direction direction) : m_size(size) {
    m_in = reinterpret_cast<std::complex<float>*>(fftwf_alloc_complex(static_cast<size_t>(size)));
    m_out = reinterpret_cast<std::complex<float>*>(fftwf_alloc_complex(static_cast<size_t>(size)));
    // If either allocation failed, m_plan stays null and the check below handles both cases.
    if (m_in && m_out) {
        std::lock_guard lock(plannerMutex());
        m_plan = fftwf_plan_dft_1d(
            size, reinterpret_cast<fftwf_complex*>(m_in), reinterpret_cast<fftwf_complex*>(m_out),
            direction == Direction::forward ? FFTW_FORWARD : FFTW_BACKWARD, FFTW_ESTIMATE);
    }
    // The destructor does not run for a constructor that throws, so the buffers are released here.
    if (!m_plan) {
        fftwf_free(m_in);
        fftwf_free(m_out);
        throw std::bad_alloc();
    }
}

ComplexDft::~ComplexDft() {
    {
        // Destroying a plan also touches the planner's state, so it takes the same lock as making
        // one.
        std::lock_guard lock(plannerMutex());
        fftwf_destroy_plan(static_cast<fftwf_plan>(m_plan));
    }
    fftwf_free(m_in);
    fftwf_free(m_out);
}

void ComplexDft::execute() {
    fftwf_execute(static_cast<fftwf_plan>(m_plan));
}
