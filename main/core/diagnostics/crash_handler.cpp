// SPDX-License-Identifier: MIT
#include "core/diagnostics/crash_handler.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Written once by install() before the handlers exist; the handler only reads them (and the
// label's two digit bytes, which it writes itself).
char* g_header = nullptr;
char* g_path = nullptr;
// It has to be a writable heap copy, because the handler overwrites bytes 7 and 8 in place and a
// string literal may not be modified.
char* g_label = nullptr;  // "Signal 00\n"
void** g_frames = nullptr;
// Set on the first entry and never cleared, since the process does not outlive the handler.
volatile sig_atomic_t g_handling = 0;

constexpr int kSignals[] = {SIGABRT, SIGILL, SIGSEGV, SIGBUS, SIGTRAP, SIGFPE};
// Seven bytes of "Signal ", two digits and the newline. The terminating NUL is not written.
constexpr std::size_t kLabelLength = 10;
// Room for the handler, backtrace() and the dynamic linker's symbol lookup.
constexpr std::size_t kAltStackBytes = 256 * 1024;

// Returns a malloc'd copy that includes the terminating NUL, or null when memory runs out. Nothing
// frees these copies, because a handler may need them until the process ends.
char* copyOf(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out) {
        std::memcpy(out, text.c_str(), text.size() + 1);
    }
    return out;
}

// Writes the whole buffer even when write() accepts only part of it. An interrupted call is
// repeated; any other error, or a write of zero bytes, abandons the rest, so the loop can't spin
// forever inside a dying process.
void writeAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

void crashSignalHandler(int n) {
    const int savedErrno = errno;
    // If an allocation in install() failed, nothing is recorded, but the default action below
    // still runs. A missing header alone doesn't stop the record.
    if (!g_handling && g_path && g_frames && g_label) {
        g_handling = 1;  // a fault inside the handler goes straight to the default action
        const int fd = ::open(g_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // Seeking to the end yields the current size. The test comes before the record, so a
            // file of 262,143 bytes still gets one whole record and one of 262,144 gets none.
            if (::lseek(fd, 0, SEEK_END) < CrashHandler::kMaxPendingBytes) {
                if (g_header) {
                    writeAll(fd, g_header, std::strlen(g_header));
                }
                // Signal 11 gives '1' and '1', signal 6 gives '0' and '6'. The digits are computed
                // by hand because printf-style formatting is not async-signal-safe.
                g_label[7] = static_cast<char>('0' + (n / 10) % 10);
                g_label[8] = static_cast<char>('0' + n % 10);
                writeAll(fd, g_label, kLabelLength);
                const int frames = ::backtrace(g_frames, CrashHandler::kMaxFrames);
                ::backtrace_symbols_fd(g_frames, frames, fd);
            }
            ::close(fd);
        }
    }
    // End the process as it would have ended without us.
    struct sigaction dfl;
    // The signal is blocked while its own handler runs, so the raise() below stays pending and
    // takes effect on return. By then the default action is in place, and the parent process sees
    // the real signal as the cause of death.
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    ::sigaction(n, &dfl, nullptr);
    errno = savedErrno;
    ::raise(n);
}

// Turns an ABI type name into its C++ spelling, for example "St13runtime_error" into
// "std::runtime_error", and falls back to the raw name when that fails. The demangler returns a
// malloc'd buffer, so it is copied before being freed.
std::string demangled(const char* name) {
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = status == 0 && readable ? readable : name;
    std::free(readable);
    return out;
}

// May allocate: the process is intact when an exception goes uncaught.
[[noreturn]] void onTerminate() {
    std::exception_ptr current = std::current_exception();
    // Null when terminate was called without an exception, as when a joinable std::thread is
    // destroyed. Then this record is skipped and only the signal record from abort() is left.
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (current && type && g_path) {
        std::string reason;
        // Rethrowing is the way to reach what() from an exception_ptr. An exception not derived
        // from std::exception keeps an empty reason, and its type name still tells what it was.
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            reason = e.what();
        } catch (...) {
        }
        void* frames[CrashHandler::kMaxFrames];
        const int count = ::backtrace(frames, CrashHandler::kMaxFrames);
        std::string stack;
        if (char** symbols = ::backtrace_symbols(frames, count)) {
            for (int i = 0; i < count; ++i) {
                if (i > 0) {
                    stack += '\n';
                }
                stack += symbols[i];
            }
            // backtrace_symbols() returns one block holding the array and its strings, so a single
            // free() releases everything.
            std::free(symbols);
        }
        std::string record = g_header ? g_header : "";
        record += CrashHandler::exceptionRecord(demangled(type->name()), reason, stack);
        // Cut to 131,072 bytes, half the cap, so that the file is still below the limit when the
        // SIGABRT handler checks it. The cut takes the end, so the outermost frames go first and
        // the header and type stay.
        record.resize(std::min<std::size_t>(record.size(), CrashHandler::kMaxPendingBytes / 2));
        const int fd = ::open(g_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            writeAll(fd, record.data(), record.size());
            ::close(fd);
        }
    }
    std::abort();  // the SIGABRT handler appends its own record
}

}  // namespace

namespace CrashHandler {

std::string exceptionRecord(const std::string& typeName, const std::string& reason,
                            const std::string& frames) {
    return "Uncaught exception " + typeName + ": " + reason + "\n" + frames + "\n";
}

void install(const std::string& headerLine, const std::string& pendingPath) {
    g_header = copyOf(headerLine);
    g_path = copyOf(pendingPath);
    if (!g_label) {
        g_label = copyOf("Signal 00\n");
    }
    // The frame buffer doubles as the mark of a first call: later calls keep the existing buffer
    // and alternate stack and replace only the header and path.
    if (!g_frames) {
        g_frames = static_cast<void**>(std::calloc(kMaxFrames, sizeof(void*)));
        // The first backtrace() loads the unwinder, which allocates: do it now, not in the
        // handler.
        ::backtrace(g_frames, kMaxFrames);

        // sysconf() returns -1 when it doesn't know the value; that counts as 0 here, so the size
        // becomes 262,144 bytes. A system asking for more gets what it asks for.
        const long minimum = ::sysconf(_SC_SIGSTKSZ);
        stack_t stack;
        stack.ss_size = std::max<std::size_t>(kAltStackBytes, minimum > 0 ? minimum : 0);
        stack.ss_sp = std::malloc(stack.ss_size);
        stack.ss_flags = 0;
        if (stack.ss_sp) {
            ::sigaltstack(&stack, nullptr);
        }
    }

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = crashSignalHandler;
    // Without this flag the handler would run on the stack that just overflowed and fault at once.
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int n : kSignals) {
        ::sigaction(n, &action, nullptr);
    }
    std::set_terminate(onTerminate);
}

}  // namespace CrashHandler
