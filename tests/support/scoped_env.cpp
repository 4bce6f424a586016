// SPDX-License-Identifier: MIT
#include "scoped_env.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace testsupport {

// Changes the process environment and the disk for a test and puts both back when the objects go.
// ScopedHome builds on the other two: its TempDir supplies a fresh folder, and one ScopedEnv per
// variable points into it. Each ScopedEnv saves the old value before it writes, so nested objects
// must be undone newest first.
ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : m_name(std::move(name)) {
    if (const char* old = std::getenv(m_name.c_str())) {
        m_previous = old;
    }
    if (value) {
        ::setenv(m_name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(m_name.c_str());
    }
}

ScopedEnv::~ScopedEnv() {
    if (m_previous) {
        ::setenv(m_name.c_str(), m_previous->c_str(), 1);
    } else {
        ::unsetenv(m_name.c_str());
    }
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/sondrelix-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    // mkdtemp has replaced the six X characters in the buffer itself, so the buffer now holds the
    // real name.
    m_path = buffer.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

ScopedHome::ScopedHome() {
    // m_dir was created before this body runs, so it lies under the outer TMPDIR, not the one set
    // below.
    const std::string home = m_dir.path();
    const std::pair<const char*, const char*> folders[] = {
        {"HOME",             ""             },
        {"XDG_CONFIG_HOME",  "/.config"     },
        {"XDG_DATA_HOME",    "/.local/share"},
        {"XDG_CACHE_HOME",   "/.cache"      },
        {"XDG_MUSIC_DIR",    "/Music"       },
        {"XDG_PICTURES_DIR", "/Pictures"    },
        {"XDG_DOWNLOAD_DIR", "/Downloads"   },
        {"TMPDIR",           "/tmp"         },
    };
    for (const auto& [name, folder] : folders) {
        // HOME has an empty suffix and gets the folder itself; XDG_CACHE_HOME gets that folder
        // plus /.cache.
        const std::string path = home + folder;
        std::filesystem::create_directories(path);
        m_env.push_back(std::make_unique<ScopedEnv>(name, path));
    }
}

ScopedHome::~ScopedHome() {
    // Restored in reverse, before the folder goes.
    while (!m_env.empty()) {
        m_env.pop_back();
    }
}

}  // namespace testsupport
