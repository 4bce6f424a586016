// SPDX-License-Identifier: MIT
#include "core/library/ffmpeg_api.h"

#include <array>

#include <dlfcn.h>

namespace {

// Opens the FFmpeg libraries at run time and fills a table of function pointers once per process.
// The table and the first problem met are kept together, and load() hands out the table only when
// there was no problem, so callers get every function or none.
struct Loaded {
    FFmpegApi api;
    QString problem;  // empty when every function was found
};

Loaded loadAll() {
    Loaded loaded;
    // Dependencies first, so each library finds the ones it needs already there.
    const std::array<const char*, 4> names = {
        "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
        "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
        "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
        "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    };
    std::array<void*, 4> handles{};
    for (size_t i = 0; i < names.size(); ++i) {
        // RTLD_NOW resolves symbols here, so an unusable library fails at this point and not in a
        // later call.
        handles[i] = dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            loaded.problem =
                QStringLiteral("FFmpeg is not installed (%1)").arg(QString::fromLatin1(names[i]));
            return loaded;
        }
    }
    const auto find = [&](const char* symbol) -> void* {
        for (void* handle : handles) {
            if (void* address = dlsym(handle, symbol)) {
                return address;
            }
        }
        // Only the first missing function is reported; the search still goes on for the rest.
        if (loaded.problem.isEmpty()) {
            loaded.problem = QStringLiteral("FFmpeg has no %1").arg(QString::fromLatin1(symbol));
        }
        return nullptr;
    };
#define SONDRELIX_FFMPEG_FIND(name) \
    loaded.api.name = reinterpret_cast<decltype(&::name)>(find(#name));
    SONDRELIX_FFMPEG_FUNCTIONS(SONDRELIX_FFMPEG_FIND)
#undef SONDRELIX_FFMPEG_FIND
    return loaded;
}

}  // namespace

const FFmpegApi* FFmpegApi::load(QString* why) {
    // Initialised once even when several threads arrive together. A failure is kept too, so later
    // calls do not try again.
    static const Loaded loaded = loadAll();
    if (!loaded.problem.isEmpty()) {
        if (why) {
            *why = loaded.problem;
        }
        return nullptr;
    }
    return &loaded.api;
}
