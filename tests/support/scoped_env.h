// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Sets (or, with std::nullopt, unsets) one environment variable for the life of the object and
// restores the previous value afterwards. Not thread-safe: use it before starting threads.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

// A fresh, empty folder under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A home of the test's own, like the one cmake/run-test.sh gives a whole run: HOME, the XDG base
// folders (config, data, cache), the XDG music, pictures and download folders and TMPDIR point at
// fresh folders inside one TempDir for the life of the object, so a test started by hand never
// writes into the user's Music, Downloads or Trash. Not thread-safe (it sets the environment):
// make it before the test starts threads, e.g. as a static object of the test file.
class ScopedHome {
public:
    ScopedHome();
    ~ScopedHome();
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

    const std::string& path() const { return m_dir.path(); }

private:
    TempDir m_dir;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

}  // namespace testsupport
